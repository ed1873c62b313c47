// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine object: the game position and the search's working copy, the
// game record, the repetition stack and the search's own make and unmake,
// with the draw tests that read the repetition stack.
#include "engine/engine.h"

#include <algorithm>
#include <cassert>
#include <cstring>

Engine::Engine()
    : maxDepth(MAX_PLY),
      searchTime(1000),
      minSearchTime(1000),
      maxSearchTime(1000),
      postMode(false),
      xboardMode(false),
      engineLog(nullptr),
      nodeCount(0),
      isOutOfTime(false),
      ply(0),
      easyMove(false),
      hardMove(false),
      nullMoveCount(0),
      repStackSize(0),
      repStack(MAX_GAME_MOVES + MAX_PLY),
      hashAge(0),
      hashTableSize(0),
      pawnTableSize(0),
      callbackFunction(nullptr),
      callbackData(nullptr),
      numGameMoves(0),
      analyzing(false),
      rootDepth(0),
      rootMoveIndex(0),
      rootMoveCount(0),
      searchTable(nullptr),
      numThreads(1),
      threadIndex(0),
      stopHelpers(false),
      stopSignal(nullptr),
      publishedNodes(0),
      finishedDepth(0),
      finishedScore(0) {
    std::memset(&finishedPV, 0, sizeof(finishedPV));
    std::memset(inCheck, 0, sizeof(inCheck));
    std::memset(pv, 0, sizeof(pv));
    std::memset(killerMove, 0, sizeof(killerMove));
    for (auto& slots : killerMove) slots[0].From = slots[1].From = NO_SQUARE;
    std::memset(history, 0, sizeof(history));
    std::memset(&rootMove, 0, sizeof(rootMove));
    std::memset(&heldBack, 0, sizeof(heldBack));
    gameMoves.reserve(MAX_GAME_MOVES);
    SetHashTableKilobytes(32);
    SetPawnTableKilobytes(1);
    gamePos.StdStart();
    searchPos.StdStart();
    pv[0].length = 0;
}

Engine::~Engine() { StopHelpers(); }

// Starts a new game record from the given position (the standard start when
// none is given). Earlier moves cannot be taken back past this point.
void Engine::SetPosition(const Position* pos) {
    gameMoves.clear();
    numGameMoves = 0;
    if (pos == nullptr) {
        gamePos.StdStart();
        searchPos.StdStart();
    } else {
        if (pos != &gamePos) gamePos.CopyFrom(*pos);
        searchPos.CopyFrom(gamePos);
    }
    assert(gamePos.FindInconsistency() == nullptr);
    assert(searchPos.FindInconsistency() == nullptr);
    hashAge++;
    repStackSize = 0;
    pv[0].length = 0;
}

// Plays a legal move of the game on both positions and records it. The
// repetition stack grows with the game and always keeps room for a full
// search path above the game's entries, so the search never allocates.
void Engine::PlayMove(const SimpleMove& m) {
    const size_t needed = size_t(repStackSize) + 1 + MAX_PLY;
    if (repStack.size() < needed) repStack.resize(std::max(needed, 2 * repStack.size()));
    gameMoves.push_back(m);  // allocation first: a failure leaves the game untouched

    RepeatEntry& entry = repStack[repStackSize++];
    entry.hash = gamePos.HashKey;
    entry.pawnHash = gamePos.PawnHashKey;
    entry.pieceCount = gamePos.SideCount[WHITE] + gamePos.SideCount[BLACK];
    entry.toMove = gamePos.SideToMove;

    // Both positions are equal, so the saved undo state is the same for both.
    SimpleMove& record = gameMoves.back();
    gamePos.DoSimpleMove(record);
    searchPos.DoSimpleMove(record);
    numGameMoves++;
    hashAge++;
}

// Takes back the last move of the game record on both positions.
void Engine::RetractMove() {
    if (numGameMoves == 0) return;
    PopRepeat();
    SimpleMove& record = gameMoves.back();
    gamePos.UndoSimpleMove(record);
    searchPos.UndoSimpleMove(record);
    gameMoves.pop_back();
    numGameMoves--;
    hashAge--;
}

// Only the main thread prints: a helper's lines are dropped.
void Engine::Output(const char* format, ...) {
    if (threadIndex != 0) return;
    va_list args;
    va_start(args, format);
    if (engineLog != nullptr) {
        va_list copy;
        va_copy(copy, args);
        vprintf(format, args);
        vfprintf(engineLog, format, copy);
        va_end(copy);
        fflush(engineLog);
    } else {
        vprintf(format, args);
    }
    va_end(args);
}

// ---- Search moves ---------------------------------------------------------

// Makes a search move on the working position, remembering the position
// before it for the repetition and fifty-move tests.
void Engine::DoMove(SimpleMove& m) {
    assert(repStackSize < repStack.size());
    RepeatEntry& entry = repStack[repStackSize++];
    entry.hash = searchPos.HashKey;
    entry.pawnHash = searchPos.PawnHashKey;
    entry.pieceCount = searchPos.SideCount[WHITE] + searchPos.SideCount[BLACK];
    entry.toMove = searchPos.SideToMove;
    searchPos.DoSimpleMove(m);
    ply++;
}

// The repetition entry of the position before the move holds its keys.
void Engine::UndoMove(SimpleMove& m) {
    const RepeatEntry& entry = repStack[--repStackSize];
    searchPos.UndoSimpleMove(m, entry.hash, entry.pawnHash);
    ply--;
}

void Engine::PopRepeat() { repStackSize--; }

// ---- Draw tests -------------------------------------------------------------

// How often the current position has occurred, itself included. Only the
// entries since the last capture or pawn move can match: either changes the
// piece total or the pawn key, and no earlier position can come back.
uint32_t Engine::RepeatedPosition() const {
    const uint32_t pieces = searchPos.SideCount[WHITE] + searchPos.SideCount[BLACK];
    uint32_t count = 1;
    for (uint32_t i = repStackSize; i > 0; i--) {
        const RepeatEntry& e = repStack[i - 1];
        if (e.pieceCount != pieces || e.pawnHash != searchPos.PawnHashKey) break;
        if (e.hash == searchPos.HashKey && e.toMove == searchPos.SideToMove) count++;
    }
    return count;
}

// Neither side can mate: two bare kings, or king and one minor piece
// against king.
bool Engine::NoMatingMaterial() const {
    const uint32_t pieces = searchPos.SideCount[WHITE] + searchPos.SideCount[BLACK];
    if (pieces <= 2) return true;
    if (pieces != 3) return false;
    const uint8_t* mat = searchPos.MaterialCount;
    return mat[WB] == 1 || mat[WN] == 1 || mat[BB] == 1 || mat[BN] == 1;
}

// The fifty-move rule from the repetition stack: the last 100 recorded
// positions all have the current piece total and pawn key, so no capture and
// no pawn move happened in the last 100 plies. Plies before the last
// SetPosition are not on the stack and do not count.
bool Engine::FiftyMoveDraw() const {
    constexpr uint32_t WINDOW = 100;
    if (repStackSize < WINDOW) return false;
    const uint32_t pieces = searchPos.SideCount[WHITE] + searchPos.SideCount[BLACK];
    for (uint32_t i = repStackSize; i > repStackSize - WINDOW; i--) {
        const RepeatEntry& e = repStack[i - 1];
        if (e.pieceCount != pieces || e.pawnHash != searchPos.PawnHashKey) return false;
    }
    return true;
}
