// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering in the main search: captures and promotions by their
// exchange value, quiet moves by the killer moves of their ply and the
// history counters of their piece and destination.
#include "engine/engine.h"

namespace {

// Ordering bands: winning or even captures, then killers, then the other
// quiet moves by history, then losing captures (negative exchange values).
constexpr int32_t GOOD_CAPTURE_BONUS = 200000;
constexpr int32_t KILLER_BONUS = 100000;
// History counters are halved when one reaches this, so the bands never meet.
constexpr int32_t HISTORY_LIMIT = 100000;

bool isQuiet(const SimpleMove& m) { return m.Captured == EMPTY && m.Promotion == EMPTY; }

// Killers are recognised by piece and squares: the same move of another
// piece (after a capture changed the board) is not the same killer.
bool sameKiller(const SimpleMove& a, const SimpleMove& b) {
    return a.From == b.From && a.To == b.To && a.Piece == b.Piece;
}

// Captures and promotions that did not lose material are found by ordering
// anyway; only quiet moves and losing captures are worth remembering.
bool worthLearning(const SimpleMove& m) {
    if (m.Captured != EMPTY && m.Score >= 0) return false;
    if (m.Promotion != EMPTY && m.Score >= 0) return false;
    return true;
}

}  // namespace

// Gives every move of the list its ordering score for the current ply.
void SearchWorker::ScoreMoves(MoveList& list) {
    const SimpleMove* killers = killerMove[ply];
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        if (isQuiet(m)) {
            int32_t score = history[m.Piece][m.To];
            if (sameKiller(m, killers[0]) || sameKiller(m, killers[1])) score += KILLER_BONUS;
            m.Score = score;
        } else {
            int32_t see = SEE(m.From, m.To);
            m.Score = see >= 0 ? see + GOOD_CAPTURE_BONUS : see;
        }
    }
}

// Remembers a move that refuted a position or was best at the current ply;
// it is tried early in the sibling positions of the same ply.
void SearchWorker::AddKillerMove(const SimpleMove& m) {
    if (!worthLearning(m)) return;
    SimpleMove* killers = killerMove[ply];
    if (sameKiller(killers[0], m)) return;
    killers[1] = killers[0];
    killers[0] = m;
}

// Credits a good quiet move (or losing capture) to its piece and
// destination square, wherever in the tree it was found.
void SearchWorker::IncHistoryValue(const SimpleMove& m, int32_t increment) {
    if (!worthLearning(m)) return;
    int32_t& counter = history[m.Piece][m.To];
    counter += increment;
    if (counter >= HISTORY_LIMIT) HalveHistoryValues();
}

// Halves every history counter, keeping their order but ageing old credit.
void SearchWorker::HalveHistoryValues() {
    for (int piece = 1; piece <= 14; piece++) {
        for (int sq = 0; sq < 64; sq++) history[piece][sq] /= 2;
    }
}
