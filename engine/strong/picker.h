// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's move picker: moves one at a time, in stages, each
// generated only when the earlier ones did not cut off. In the main search:
// the table's move, the captures that do not lose material (by the victim's
// value and their history), the two killers and the counter move, the
// quiet moves by their histories, and last the captures that lose. In
// check: the table's move, then every evasion. In the quiescence search the
// captures (every evasion in check); in ProbCut the captures that win at
// least a threshold.
#pragma once

#include "engine/strong/board.h"
#include "engine/strong/history.h"
#include "engine/strong/types.h"

namespace strong {

class MovePicker {
public:
    // The main search.
    MovePicker(const Board& board, Move ttMove, int depth, const Histories& histories,
               const PieceToHistory* const* continuation, const Move* killers, Move counter);
    // The quiescence search: captures and queen promotions (every evasion
    // in check).
    MovePicker(const Board& board, Move ttMove, const Histories& histories, const PieceToHistory* const* continuation);
    // ProbCut: captures whose exchange gains at least `threshold`.
    MovePicker(const Board& board, Move ttMove, int threshold, const Histories& histories);

    // The next move, MoveNone when there are no more. With skipQuiets, the
    // quiet moves still to come are left out (killers and counter included).
    Move Next(bool skipQuiets = false);
    // The score the picker gave the move it returned last (history for a
    // quiet move).
    int LastScore() const { return lastScore; }

private:
    enum Stage {
        MainTT,
        CaptureInit,
        GoodCaptures,
        Killer1,
        Killer2,
        Counter,
        QuietInit,
        Quiets,
        BadCaptures,
        EvasionTT,
        EvasionInit,
        Evasions,
        QuiescenceTT,
        QuiescenceInit,
        QuiescenceCaptures,
        ProbCutTT,
        ProbCutInit,
        ProbCutCaptures,
        Done
    };

    void scoreCaptures();
    void scoreQuiets();
    void scoreEvasions();
    // The best remaining entry from `current` on, swapped into place.
    ScoredMove& pickBest();
    // A killer or counter move worth trying here.
    bool usableRefutation(Move m) const;

    const Board& board;
    const Histories& histories;
    const PieceToHistory* const* continuation;
    Move ttMove;
    Move refutations[3];  // killers and counter move
    int depth = 0;
    int threshold = 0;
    Stage stage;
    int current = 0;  // the next entry of `moves` to look at
    int endBad = 0;   // the losing captures kept at the front
    int lastScore = 0;
    MoveBuffer moves;
};

}  // namespace strong
