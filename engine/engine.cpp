// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The game record and its repetition stack, the engine's set-up, the search
// worker's own make and unmake, and the draw tests that read the repetition
// stack.
#include "engine/engine.h"

#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/strong/nnue.h"
#include "engine/strong/search.h"

namespace {

// Saves what the repetition and fifty-move tests need of a position.
void recordPosition(RepeatEntry& entry, const Position& pos) {
    entry.hash = pos.HashKey;
    entry.pawnHash = pos.PawnHashKey;
    entry.pieceCount = pos.SideCount[WHITE] + pos.SideCount[BLACK];
    entry.toMove = pos.SideToMove;
}

// Room for one more entry and a full search path above it, so that the
// search pushes without allocating.
void makeRoom(std::vector<RepeatEntry>& stack, uint32_t size) {
    const size_t needed = size_t(size) + 1 + MAX_PLY;
    if (stack.size() < needed) stack.resize(std::max(needed, 2 * stack.size()));
}

}  // namespace

// ---- The game ---------------------------------------------------------------

Game::Game() : repStack(MAX_GAME_MOVES + MAX_PLY) {
    gameMoves.reserve(MAX_GAME_MOVES);
    gamePos.StdStart();
}

// Starts a new game record from the given position (the standard start when
// none is given). Earlier moves cannot be taken back past this point.
void Game::SetPosition(const Position* pos) {
    gameMoves.clear();
    numGameMoves = 0;
    if (pos == nullptr) gamePos.StdStart();
    else if (pos != &gamePos) gamePos.CopyFrom(*pos);
    assert(gamePos.FindInconsistency() == nullptr);
    repStackSize = 0;
}

// Plays a legal move and records it.
void Game::PlayMove(const SimpleMove& m) {
    makeRoom(repStack, repStackSize);
    gameMoves.push_back(m);  // allocation first: a failure leaves the game untouched
    recordPosition(repStack[repStackSize++], gamePos);
    gamePos.DoSimpleMove(gameMoves.back());
    numGameMoves++;
}

// Takes back the last move of the game record.
void Game::RetractMove() {
    if (numGameMoves == 0) return;
    repStackSize--;
    gamePos.UndoSimpleMove(gameMoves.back());
    gameMoves.pop_back();
    numGameMoves--;
}

// The en passant square when a capture there is legal, else NO_SQUARE:
// only a possible capture tells two positions of one placement apart.
static squareT enPassantInForce(const Position& pos) {
    if (pos.EnPassantSquare == NO_SQUARE) return NO_SQUARE;
    Position copy;
    copy.CopyFrom(pos);
    MoveList list;
    copy.GenerateMoves(&list, ALL_MOVES, true);
    for (uint32_t i = 0; i < list.Size(); i++) {
        const SimpleMove& m = list.Get(i);
        if (m.To == pos.EnPassantSquare && piece_Type(m.Piece) == PAWN) return pos.EnPassantSquare;
    }
    return NO_SQUARE;
}

// Takes the moves back on a copy as far as the last capture or pawn move,
// before which no position can come back, and compares each position.
uint32_t Game::RepetitionsByRule() const {
    Position pos;
    pos.CopyFrom(gamePos);
    const squareT enPassant = enPassantInForce(gamePos);
    uint32_t count = 1;
    for (size_t i = gameMoves.size(); i > 0; i--) {
        SimpleMove m = gameMoves[i - 1];
        if (m.Captured != EMPTY || piece_Type(m.Piece) == PAWN) break;
        pos.UndoSimpleMove(m);
        if (pos.SideToMove == gamePos.SideToMove && pos.CastlingRights == gamePos.CastlingRights &&
            std::memcmp(pos.PieceOn, gamePos.PieceOn, 64 * sizeof(pieceT)) == 0 && enPassantInForce(pos) == enPassant)
            count++;
    }
    return count;
}

// ---- The engine -------------------------------------------------------------

Engine::Engine()
    : postMode(false),
      xboardMode(false),
      engineLog(nullptr),
      callbackFunction(nullptr),
      callbackData(nullptr),
      hashTableSize(0),
      numThreads(1),
      stopHelpers(false) {
    std::memset(&heldBack, 0, sizeof(heldBack));
    workers.push_back(std::make_unique<SearchWorker>(this, 0));
    SetHashTableKilobytes(32);
    SetPawnTableKilobytes(1);
}

Engine::~Engine() { ShutDownPool(); }

// The main worker follows the game: the same position, the same repetition
// entries, and a new table age for every new game state.
void Engine::SetPosition(const Position* pos) {
    game.SetPosition(pos);
    SearchWorker& w = mainWorker();
    w.searchPos.CopyFrom(game.gamePos);
    assert(w.searchPos.FindInconsistency() == nullptr);
    w.hashAge++;
    w.repStackSize = 0;
    w.pv[0].length = 0;
}

void Engine::PlayMove(const SimpleMove& m) {
    SearchWorker& w = mainWorker();
    makeRoom(w.repStack, w.repStackSize);
    game.PlayMove(m);
    // Both positions were equal, so the saved undo state is the same for both.
    recordPosition(w.repStack[w.repStackSize++], w.searchPos);
    w.searchPos.DoSimpleMove(game.gameMoves.back());
    w.hashAge++;
}

void Engine::RetractMove() {
    if (game.numGameMoves == 0) return;
    SearchWorker& w = mainWorker();
    w.PopRepeat();
    w.searchPos.UndoSimpleMove(game.gameMoves.back());
    game.RetractMove();
    w.hashAge--;
}

uint32_t Engine::MaxDepth(SearchKind kind) {
    return kind == SearchKind::STRONG ? uint32_t(strong::MAX_DEPTH) : MAX_PLY;
}

const char* searchKindName(SearchKind kind) { return kind == SearchKind::STRONG ? "strong" : "classic"; }

bool parseSearchKind(const char* text, SearchKind* kind) {
    if (strcasecmp(text, "classic") == 0) {
        *kind = SearchKind::CLASSIC;
    } else if (strcasecmp(text, "strong") == 0) {
        *kind = SearchKind::STRONG;
    } else {
        return false;
    }
    return true;
}

// ---- Which search answers -------------------------------------------------------

// The search kind in force when a search starts holds for the whole search.
int32_t Engine::Think(MoveList* list, const SearchRequest& request) { return ThinkOfKind(list, request, options.kind); }

int32_t Engine::ThinkOfKind(MoveList* list, const SearchRequest& request, SearchKind kind) {
    runningKind = kind;
    output = request.output;
    heldBack.pending = false;
    PrepareTable(runningKind);
    if (runningKind == SearchKind::STRONG) return ThinkStrong(list, request);
    return ThinkClassic(list, request);
}

bool Engine::SetNetworkFile(const std::string& path, std::string* error) {
    if (path.empty()) {
        pendingNetwork.clear();
        networkPending = true;
        return true;
    }
    std::vector<unsigned char> bytes;
    if (!strong::nnue::ReadNetworkFile(path, bytes, error)) return false;
    pendingNetwork = std::move(bytes);
    networkPending = true;
    return true;
}

int32_t Engine::ThinkStrong(MoveList* list, const SearchRequest& request) {
    if (networkPending) {
        // Checked when it was read: taking it in cannot fail.
        std::string error;
        if (pendingNetwork.empty()) strong::nnue::UseBuiltInNetwork();
        else strong::nnue::LoadNetwork(pendingNetwork.data(), pendingNetwork.size(), &error);
        pendingNetwork.clear();
        networkPending = false;
    }
    if (list == nullptr) {
        mainWorker().searchPos.GenerateMoves();
        list = mainWorker().searchPos.GetLegalMoves();
    }
    strong::Search& s = strongSearch();
    if (pool.Size() != numThreads - 1 && !pool.Running()) pool.Resize(numThreads - 1);
    s.useNetwork = options.network;
    return s.Think(game, *list, request, std::min(numThreads, pool.Size() + 1), pool);
}

void Engine::SetHashTableKilobytes(uint32_t kb) {
    hashKilobytes = kb;
    tableKind = options.kind;
    if (options.kind == SearchKind::STRONG) {
        if (!strongSearch().SetTableBytes(size_t(kb) * 1024))
            Output("# The strong search's table of %u KB could not be allocated\n", kb);
        if (hashTableSize != 0) SizeClassicTable(0);
    } else {
        if (strong != nullptr) strong->SetTableBytes(0);
        SizeClassicTable(kb);
    }
}

void Engine::PrepareTable(SearchKind kind) {
    if (kind != tableKind) {
        const SearchKind saved = options.kind;
        options.kind = kind;
        SetHashTableKilobytes(hashKilobytes);
        options.kind = saved;
    }
}

uint32_t Engine::NumHashTableEntries() const {
    if (tableKind == SearchKind::STRONG && strong != nullptr)
        return uint32_t(std::min<uint64_t>(strong->TableBytes() / 16, UINT32_MAX));
    return hashTableSize;
}

uint64_t Engine::StrongThreadBytes() { return strong::Search::ThreadBytes(); }

uint32_t Engine::HashFull() const { return StrongRan() ? strong->HashFull() : ClassicHashFull(); }

SimpleMove Engine::TableMoveAfter(const SimpleMove& move) {
    // The table of the search that ran last, which a level may have chosen.
    if (StrongRan()) return strong->TableMoveAfter(game, move);
    return ClassicTableMoveAfter(move);
}

void Engine::ClearHashTables() {
    ClearClassicTables();
    if (strong != nullptr) strong->Clear();
}

strong::Search& Engine::strongSearch() {
    if (!strong) {
        strong = std::make_unique<strong::Search>(*this);
        strong->SetTableBytes(size_t(hashKilobytes) * 1024);
    }
    return *strong;
}

bool Engine::WasStopped() const { return StrongRan() ? strong->Stopped() : mainWorker().isOutOfTime; }

const PVLine* Engine::GetPV() const { return StrongRan() ? &strong->PrincipalVariation() : &mainWorker().pv[0]; }

PVLine& Engine::MutablePV() { return StrongRan() ? strong->MutablePV() : mainWorker().pv[0]; }

int32_t Engine::ElapsedMilliSecs() const {
    return StrongRan() ? strong->ElapsedMilliSecs() : mainWorker().startTime.MilliSecs();
}

uint32_t Engine::FinishedDepth() const { return StrongRan() ? strong->FinishedDepth() : mainWorker().finishedDepth; }

uint32_t Engine::CompletedLines(const int32_t** scores, const PVLine** lines, uint32_t* depth) const {
    if (StrongRan()) {
        *scores = strong->completedScore;
        *lines = strong->completedLine;
        *depth = strong->completedDepth;
        return strong->completedLines;
    }
    const SearchWorker& w = mainWorker();
    *scores = w.completedScore;
    *lines = w.completedLine;
    *depth = w.completedDepth;
    return w.completedLines;
}

void Engine::SetRunningTimeLimits(int32_t time, int32_t minTime, int32_t maxTime) {
    if (StrongRan()) return strong->SetTimeLimits(time, minTime, maxTime);
    SearchLimits& l = mainWorker().limits;
    l.time = time;
    l.minTime = minTime;
    l.maxTime = maxTime;
}

// The main worker's pawn table; the helpers' follow before their next search.
void Engine::SetPawnTableKilobytes(uint32_t kb) { mainWorker().SetPawnTableKilobytes(kb); }

uint32_t Engine::NumPawnTableEntries() const { return mainWorker().pawnTableSize; }

SearchProgress Engine::Progress() const {
    if (StrongRan()) return strong->Progress();
    const SearchWorker& w = mainWorker();
    return SearchProgress{w.rootDepth, w.rootMoveIndex, w.rootMoveCount, w.rootMove};
}

void Engine::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputList(format, args);
    va_end(args);
}

void Engine::OutputList(const char* format, va_list args) {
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
}

// ---- The search worker --------------------------------------------------------

SearchWorker::SearchWorker(Engine* engine, uint32_t index)
    : owner(engine),
      nodeCount(0),
      isOutOfTime(false),
      ply(0),
      easyMove(false),
      hardMove(false),
      nullMoveCount(0),
      repStackSize(0),
      repStack(index == 0 ? MAX_GAME_MOVES + MAX_PLY : MAX_PLY),
      hashAge(0),
      hashTableSize(0),
      searchTable(nullptr),
      pawnTableSize(0),
      rootDepth(0),
      rootMoveIndex(0),
      rootMoveCount(0),
      multiLine(false),
      threadIndex(index),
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
    searchPos.StdStart();
    pv[0].length = 0;
}

// Only the main thread prints: a helper's lines are dropped.
void SearchWorker::Output(const char* format, ...) {
    if (threadIndex != 0) return;
    va_list args;
    va_start(args, format);
    owner->OutputList(format, args);
    va_end(args);
}

// ---- Search moves ---------------------------------------------------------

// Makes a search move on the working position, remembering the position
// before it for the repetition and fifty-move tests.
void SearchWorker::DoMove(SimpleMove& m) {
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
void SearchWorker::UndoMove(SimpleMove& m) {
    const RepeatEntry& entry = repStack[--repStackSize];
    searchPos.UndoSimpleMove(m, entry.hash, entry.pawnHash);
    ply--;
}

void SearchWorker::PopRepeat() { repStackSize--; }

// ---- Draw tests -------------------------------------------------------------

// Only the entries since the last capture or pawn move can match: either
// changes the piece total or the pawn key, and no earlier position can come
// back.
uint32_t repetitionCount(const Position& pos, const RepeatEntry* stack, uint32_t size) {
    const uint32_t pieces = pos.SideCount[WHITE] + pos.SideCount[BLACK];
    uint32_t count = 1;
    for (uint32_t i = size; i > 0; i--) {
        const RepeatEntry& e = stack[i - 1];
        if (e.pieceCount != pieces || e.pawnHash != pos.PawnHashKey) break;
        if (e.hash == pos.HashKey && e.toMove == pos.SideToMove) count++;
    }
    return count;
}

bool noMatingMaterial(const Position& pos) {
    const uint32_t pieces = pos.SideCount[WHITE] + pos.SideCount[BLACK];
    if (pieces <= 2) return true;
    if (pieces != 3) return false;
    const uint8_t* mat = pos.MaterialCount;
    return mat[WB] == 1 || mat[WN] == 1 || mat[BB] == 1 || mat[BN] == 1;
}

// The position's half-move clock has reached 100 (a set-up position brings
// the clock its FEN gave), or the last 100 recorded positions all have the
// current piece total and pawn key, so no capture and no pawn move happened
// in the last 100 plies.
bool fiftyMoveRule(const Position& pos, const RepeatEntry* stack, uint32_t size) {
    constexpr uint32_t WINDOW = 100;
    if (pos.FiftyMoveCounter >= WINDOW) return true;
    if (size < WINDOW) return false;
    const uint32_t pieces = pos.SideCount[WHITE] + pos.SideCount[BLACK];
    for (uint32_t i = size; i > size - WINDOW; i--) {
        const RepeatEntry& e = stack[i - 1];
        if (e.pieceCount != pieces || e.pawnHash != pos.PawnHashKey) return false;
    }
    return true;
}
