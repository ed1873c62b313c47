// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Analyze mode, hints and the book moves of a position. In analyze mode the
// engine searches the game position with no time limit and shows every new
// line, never moving; moves, "undo", "new" and "setboard" change the
// position, which restarts the analysis, and "exit" leaves the mode. When
// the analysis ends by itself (depth bound, forced mate) the engine waits in
// a blocking read until the next command.
#include <algorithm>
#include <cstring>
#include <string>

#include "frontend/book.h"
#include "frontend/tolvane.h"

namespace {

// The short search that finds a hint when neither the last principal
// variation nor the book has one.
constexpr int32_t HINT_SEARCH_MS = 100;

AnalysisKey keyOf(const Engine& engine, const FrontEndState& state) {
    return {engine.GamePosition().HashKey,
            engine.GamePosition().PawnHashKey,
            engine.GamePosition().SideToMove,
            engine.NumGameMoves(),
            engine.TableAge(),
            state.depthLimit};
}

bool analysisCurrent(const Engine& engine, const FrontEndState& state) {
    return state.analyzeMode && state.analysis.done && state.analysis.key == keyOf(engine, state);
}

std::string san(Position& pos, const SimpleMove& m) {
    SimpleMove copy = m;
    char text[32];
    pos.WriteSAN(copy, text);
    return text;
}

// The game is over: no legal move, or drawn by rule. The rules read the
// search position, which equals the game position only while idle.
bool gameFinished(Engine& engine, const FrontEndState& state, const MoveList& list) {
    if (list.Size() == 0) return true;
    if (state.searchState != SEARCH_IDLE) return false;
    return drawByRule(engine) != nullptr;
}

// The first move of the principal variation, when it is a legal move of
// the game position.
bool bestLineMove(Engine& engine, const MoveList& list, SimpleMove& move) {
    const PVLine* pv = engine.GetPV();
    if (pv->length == 0) return false;
    int32_t index = list.Find(pv->moves[0]);
    if (index < 0) return false;
    move = list.Get(uint32_t(index));
    return true;
}

// The move the engine expects next in the game position, by the first of:
// the move being pondered on; during a search or after a finished analysis,
// the search's best move; the opponent's move of the last principal
// variation, when it follows the engine's last move; a book move; a short
// search. False in a finished game.
bool expectedNextMove(Engine& engine, const FrontEndState& state, SimpleMove& move) {
    if (state.searchState == SEARCH_PONDERING) {
        move = state.expectedMove;
        return true;
    }
    Position& pos = engine.GamePosition();
    MoveList list;
    pos.GenerateMoves(&list);
    if (gameFinished(engine, state, list)) return false;
    if (state.searchState != SEARCH_IDLE || analysisCurrent(engine, state)) {
        if (bestLineMove(engine, list, move)) return true;
        if (state.searchState != SEARCH_IDLE) return false;
    }
    if (expectedReply(engine, nullptr, {.book = true}, move)) return true;
    // A short quiet search: no input polling and no thinking lines.
    SearchRequest request;
    request.limits = SearchLimits::Time(HINT_SEARCH_MS, state.depthLimit);
    request.output = SearchOutput::SILENT;
    thinkAtLevel(engine, list, request);
    move = list.Get(0);
    return true;
}

}  // namespace

void enterAnalyzeMode(FrontEndState& state) {
    if (!state.analyzeMode && config.strength != 0)
        output("# Analysis at full strength: the strength setting (%u Elo) limits play and hints only.\n",
               config.strength);
    state.analyzeMode = true;
    state.analysis.done = false;
}

void leaveAnalyzeMode(FrontEndState& state) {
    state.analyzeMode = false;
    state.analysis.done = false;
    state.forceMode = true;
}

void analyzeGame(Engine& engine, FrontEndState& state) {
    if (analysisCurrent(engine, state) || inputReady(state)) return;
    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    state.searchState = SEARCH_ANALYZING;
    SearchRequest request;
    request.limits.depth = state.depthLimit;
    request.output = SearchOutput::ANALYSIS;
    request.callback = callback;
    request.callbackData = &state;
    engine.Think(&list, request);
    state.searchState = SEARCH_IDLE;
    // Stopped by input: the command runs next and the analysis starts again.
    FinishedAnalysis& done = state.analysis;
    done.done = !engine.WasStopped();
    if (!done.done) return;
    done.key = keyOf(engine, state);
    done.centis = uint32_t(engine.ElapsedCentiSecs());
    done.nodes = engine.TotalNodes();
    done.depth = engine.Progress().depth;
    done.moves = list.Size();
    if (list.Size() > 0) done.best = list.Get(0);
}

// Time in centiseconds, nodes, the depth of the iteration, the root moves
// still to search after the current one, their total and the current one;
// after an analysis that ended, its final figures with its best move.
// Nothing when there is no move to name.
void reportAnalysisStatus(Engine& engine, const FrontEndState& state) {
    if (state.searchState == SEARCH_ANALYZING) {
        const SearchProgress progress = engine.Progress();
        if (progress.moveCount == 0) return;
        output("stat01: %u %llu %u %u %u %s\n", unsigned(engine.ElapsedCentiSecs()),
               (unsigned long long)engine.TotalNodes(), progress.depth, progress.moveCount - progress.moveIndex - 1,
               progress.moveCount, san(engine.GamePosition(), progress.move).c_str());
        return;
    }
    const FinishedAnalysis& done = state.analysis;
    if (!analysisCurrent(engine, state) || done.moves == 0) return;
    output("stat01: %u %llu %u 0 %u %s\n", done.centis, (unsigned long long)done.nodes, done.depth, done.moves,
           san(engine.GamePosition(), done.best).c_str());
}

void answerHint(Engine& engine, const FrontEndState& state) {
    SimpleMove move;
    if (!expectedNextMove(engine, state, move)) return;
    // While pondering, the expected move has been played on the game.
    if (state.searchState == SEARCH_PONDERING && engine.NumGameMoves() > 0) {
        SimpleMove played = *engine.LastMove();
        engine.GamePosition().UndoSimpleMove(played);
        std::string text = san(engine.GamePosition(), move);
        engine.GamePosition().DoSimpleMove(played);
        output("Hint: %s\n", text.c_str());
        return;
    }
    output("Hint: %s\n", san(engine.GamePosition(), move).c_str());
}

// One line per book move, " MOVE SHARE%", the most frequent first, then an
// empty line. The shares are rounded to whole percents of the position's
// total book frequency; a share that rounds to nothing shows as "<1%".
void answerBook(Engine& engine) {
    Position& pos = engine.GamePosition();
    MoveList list;
    pos.GenerateMoves(&list);
    uint32_t weights[MAX_LEGAL_MOVES];
    uint64_t total = bookMoveWeights(pos, list, weights);
    if (total == 0) {
        output("   No book information.\n\n");
        return;
    }
    uint32_t order[MAX_LEGAL_MOVES];
    uint32_t n = 0;
    for (uint32_t i = 0; i < list.Size(); i++)
        if (weights[i] > 0) order[n++] = i;
    std::stable_sort(order, order + n, [&](uint32_t a, uint32_t b) { return weights[a] > weights[b]; });
    for (uint32_t k = 0; k < n; k++) {
        uint32_t i = order[k];
        uint64_t percent = (uint64_t(weights[i]) * 200 + total) / (2 * total);
        if (percent == 0) output(" %s <1%%\n", san(pos, list.Get(i)).c_str());
        else output(" %s %u%%\n", san(pos, list.Get(i)).c_str(), unsigned(percent));
    }
    output("\n");
}
