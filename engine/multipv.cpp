// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Search additions for front ends that ask for more than the xboard mode
// does: several best lines at once (MultiPV), root lines handed to a report
// function, and the table statistics such a front end shows. Nothing here
// runs unless a front end asks for it; Think itself is unchanged.
#include <algorithm>

#include "engine/engine.h"

namespace {

constexpr int32_t ASPIRATION_WINDOW = 35;
constexpr int32_t BEST_ROOT_SCORE = 1073741824;  // keeps the lines first in a re-sort
constexpr int32_t EARLY_STOP_DEPTH = 5;
constexpr double ITERATION_TIME_RATIO = 0.7;

// The most lines ThinkMultiPV keeps apart.
constexpr uint32_t MAX_LINES = MAX_PV_LINES;

// The part of the table HashFull samples.
constexpr uint32_t HASH_FULL_SAMPLE = 1000;

// Moves entry `from` of the list to index `to` (to <= from), the entries in
// between each shifting one place down.
void moveToIndex(MoveList& list, uint32_t from, uint32_t to) {
    const SimpleMove m = list.Get(from);
    for (uint32_t j = from; j > to; j--) list.Get(j) = list.Get(j - 1);
    list.Get(to) = m;
}

}  // namespace

void Engine::ReportRootLine(int32_t depth, int32_t score, const char* label) {
    int kind = SCORE_EXACT;
    if (label[0] == '+') kind = SCORE_LOWER;
    else if (label[0] == '-') kind = SCORE_UPPER;
    else if (label[0] == '\0') kind = score >= rootBeta ? SCORE_LOWER : score <= rootAlpha ? SCORE_UPPER : SCORE_EXACT;
    reportFunction(this, depth, score, kind, 1, pv[0]);
}

uint32_t Engine::HashFull() const {
    const uint32_t sample = std::min(hashTableSize, HASH_FULL_SAMPLE);
    if (sample == 0) return 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < sample; i++) {
        const HashEntry e = ReadHashEntry(i);
        if ((e.flags & 7) != 0 && e.age == hashAge) used++;
    }
    return used * 1000 / sample;
}

void Engine::ClearHashTables() {
    StopHelpers();
    std::fill_n(hashTable.get(), hashTableSize, HashSlot{});
    std::fill_n(pawnTable.get(), pawnTableSize, PawnTableEntry{});
}

// The root search of one line: like SearchRoot, but over the moves from
// index `first` on, the moves before it being the better lines already
// searched at this depth. The best of these moves goes to index `first`.
// Only the best line of all is stored in the transposition table: the
// others are not the root position's value.
static int32_t searchRootFrom(Engine& e, int32_t depth, int32_t alpha, int32_t beta, MoveList& list, uint32_t first) {
    int32_t best = -INFINITE_SCORE;
    const bool onlyMove = list.Size() == 1;
    for (uint32_t i = first; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        const uint32_t nodes = e.nodeCount;
        e.DoMove(m);
        e.inCheck[e.ply] = e.MoveGivesCheck(&m);
        int32_t v;
        if (i == first) {
            v = -e.Search(depth - 1, -beta, -alpha, true);
        } else {
            v = -e.Search(depth - 1, -alpha - 1, -alpha, true);
            if (v > alpha && v < beta) v = -e.Search(depth - 1, -beta, -v, true);
        }
        e.UndoMove(m);
        if (e.OutOfTime()) return best;

        m.Score = int32_t(e.nodeCount - nodes);
        if (i == first || v > best) {
            best = v;
            alpha = v;
            e.UpdatePV(m);
            if (first == 0) e.StoreHash(depth, SCORE_EXACT, v, &m, onlyMove);
            if (i > first) moveToIndex(list, i, first);
        }
    }
    return best;
}

// Iterative deepening over several lines: at each depth the best move of
// all is searched first, then the best of the others, and so on, each with
// an aspiration window around its score of the last iteration. After each
// iteration the lines are put in order of their scores and reported; the
// other moves follow by subtree size, as in Think. The clock, the node and
// mate limits and the callback stop it as they stop Think.
int32_t Engine::ThinkMultiPV(MoveList* list, uint32_t lines) {
    if (lines <= 1) return Think(list);

    // Several lines are searched by this thread alone.
    startTime.setTimer();
    for (std::unique_ptr<Engine>& helper : helpers) {
        helper->publishedNodes.store(0, std::memory_order_relaxed);
        helper->finishedDepth = 0;
    }
    // A new search's state; easyMove stays off: every line needs its time.
    ResetSearch();
    completedLines = 0;

    if (list == nullptr) {
        searchPos.GenerateMoves();
        list = searchPos.GetLegalMoves();
    }
    if (list->Size() == 0) return searchPos.IsKingInCheck() ? -MATE_SCORE : 0;

    for (uint32_t i = 0; i < list->Size(); i++) {
        SimpleMove& m = list->Get(i);
        DoMove(m);
        m.Score = -Quiesce(-MATE_SCORE, MATE_SCORE);
        UndoMove(m);
    }
    list->Sort();

    const uint32_t count = std::min({lines, list->Size(), MAX_LINES});
    int32_t score[MAX_LINES];
    PVLine line[MAX_LINES];
    int32_t result = -MATE_SCORE;
    for (uint32_t depth = 1;;) {
        const int32_t d = int32_t(depth);
        for (uint32_t k = 0; k < count; k++) {
            int32_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
            if (depth > 1) {
                alpha = score[k] - ASPIRATION_WINDOW;
                beta = score[k] + ASPIRATION_WINDOW;
            }
            int32_t v = searchRootFrom(*this, d, alpha, beta, *list, k);
            if (!OutOfTime() && (v <= alpha || v >= beta)) {
                hardMove = hardMove || (k == 0 && v <= alpha);
                v = searchRootFrom(*this, d, -INFINITE_SCORE, INFINITE_SCORE, *list, k);
            }
            if (OutOfTime()) {
                // The line searched last stays only when it is the best
                // line, whose move is first in the list.
                if (k > 0) pv[0] = line[0];
                return k > 0 ? score[0] : result;
            }
            score[k] = v;
            line[k] = pv[0];
        }

        // The lines in order of their scores, the list's first moves with them.
        for (uint32_t k = 1; k < count; k++) {
            for (uint32_t j = k; j > 0 && score[j] > score[j - 1]; j--) {
                std::swap(score[j], score[j - 1]);
                std::swap(line[j], line[j - 1]);
                std::swap(list->Get(j), list->Get(j - 1));
            }
        }
        pv[0] = line[0];
        result = score[0];
        completedLines = count;
        completedDepth = depth;
        std::copy_n(score, count, completedScore);
        std::copy_n(line, count, completedLine);
        if (reportFunction != nullptr) {
            for (uint32_t k = 0; k < count; k++) reportFunction(this, d, score[k], SCORE_EXACT, k + 1, line[k]);
        }
        if (d >= EARLY_STOP_DEPTH && result > MATE_THRESHOLD) return result;
        if (mateLimit != 0 && result > MATE_THRESHOLD && (MATE_SCORE - result + 1) / 2 <= int32_t(mateLimit))
            return result;

        for (uint32_t k = 0; k < count; k++) list->Get(k).Score = BEST_ROOT_SCORE - int32_t(k);
        list->Sort();

        depth++;
        if (depth > maxDepth) return result;
        hardMove = false;
        if (depth >= uint32_t(EARLY_STOP_DEPTH)) {
            const double used = double(startTime.MilliSecs()) / double(searchTime);
            if (used > ITERATION_TIME_RATIO) return result;
        }
    }
}
