// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's move picker: its stages and the move scores.
#include "engine/strong/picker.h"

#include "engine/strong/movegen.h"

namespace strong {

namespace {

// Captures are ordered by the victim's value first, their history after.
constexpr int CAPTURE_VALUE_WEIGHT = 16;
// Together with the weight above, 16 * 8 = 128 points of history count as much as one point of
// piece value.
constexpr int CAPTURE_HISTORY_DIVISOR = 8;
// A capture counts as good when its exchange loses no more than its score
// (victim and history) allows, by this divisor.
constexpr int GOOD_CAPTURE_DIVISOR = 32;
// Quiet moves with a history below this, per ply of depth, are not sorted.
constexpr int QUIET_SORT_LIMIT_PER_PLY = 3000;
// Evasions that capture come before the others.
constexpr int EVASION_CAPTURE_BONUS = 1 << 28;

}  // namespace

// The picker keeps references to the board and histories and the bare continuation pointer, so all
// must outlive it. The board must be back in this same position at each call of Next, as it is in
// Negamax, which undoes a move before asking for another. Two killers are read.
MovePicker::MovePicker(const Board& b, Move tt, int d, const Histories& h, const PieceToHistory* const* cont,
                       const Move* killers, Move counter)
    : board(b), histories(h), continuation(cont), ttMove(tt), depth(d) {
    refutations[0] = killers[0];
    refutations[1] = killers[1];
    refutations[2] = counter;
    const bool ttUsable = tt != MoveNone && board.IsPseudoLegal(tt);
    if (board.InCheck()) stage = ttUsable ? EvasionTT : EvasionInit;
    else stage = ttUsable ? MainTT : CaptureInit;
    // The later stages skip whatever equals ttMove as already given. A move that was refused must
    // be cleared, or it could be skipped without ever having been returned.
    if (!ttUsable) ttMove = MoveNone;
}

MovePicker::MovePicker(const Board& b, Move tt, const Histories& h, const PieceToHistory* const* cont)
    : board(b), histories(h), continuation(cont), ttMove(tt) {
    refutations[0] = refutations[1] = refutations[2] = MoveNone;
    const bool inCheck = board.InCheck();
    // Out of check this search looks at noisy moves only, so a quiet table move is refused; in
    // check any pseudo-legal move may be an evasion.
    const bool ttUsable = tt != MoveNone && board.IsPseudoLegal(tt) && (inCheck || board.IsNoisy(tt));
    if (inCheck) stage = ttUsable ? EvasionTT : EvasionInit;
    else stage = ttUsable ? QuiescenceTT : QuiescenceInit;
    if (!ttUsable) ttMove = MoveNone;
}

// The continuation may be null because the ProbCut stages score captures only. There is no branch
// for a side in check; Negamax builds this picker only when the side is not.
MovePicker::MovePicker(const Board& b, Move tt, int t, const Histories& h)
    : board(b), histories(h), continuation(nullptr), ttMove(tt), threshold(t) {
    refutations[0] = refutations[1] = refutations[2] = MoveNone;
    const bool ttUsable =
        tt != MoveNone && board.IsPseudoLegal(tt) && board.IsCapture(tt) && board.SeeGe(tt, threshold);
    stage = ttUsable ? ProbCutTT : ProbCutInit;
    if (!ttUsable) ttMove = MoveNone;
}

void MovePicker::scoreCaptures() {
    for (int i = current; i < moves.Size(); i++) {
        ScoredMove& sm = moves[i];
        const Move m = sm.move;
        const Piece moved = board.MovedPiece(m);
        // En passant lands on an empty square, so the victim cannot be read from the board there.
        const PieceType victim = m.Kind() == EnPassant ? Pawn : typeOf(board.PieceOn(m.To()));
        int score = CAPTURE_VALUE_WEIGHT * PieceValue[victim];
        // A promotion gains the new piece less the pawn it uses up.
        if (m.Kind() == Promotion) score += CAPTURE_VALUE_WEIGHT * (PieceValue[m.PromotionType()] - PieceValue[Pawn]);
        score += histories.captures.table[moved][m.To()][victim] / CAPTURE_HISTORY_DIVISOR;
        sm.score = score;
    }
}

// Sums the main history, counted twice, and the continuation histories of one, two and four plies
// back. Entry 2 of the array is left out, in step with Worker::UpdateContinuation, which updates
// those same three distances.
void MovePicker::scoreQuiets() {
    const Color us = board.SideToMove();
    for (int i = current; i < moves.Size(); i++) {
        ScoredMove& sm = moves[i];
        const Move m = sm.move;
        const Piece moved = board.MovedPiece(m);
        const Square to = m.To();
        int score = 2 * histories.main.table[us][m.From()][to];
        score += continuation[0]->table[moved][to];
        score += continuation[1]->table[moved][to];
        score += continuation[3]->table[moved][to];
        sm.score = score;
    }
}

void MovePicker::scoreEvasions() {
    const Color us = board.SideToMove();
    for (int i = current; i < moves.Size(); i++) {
        ScoredMove& sm = moves[i];
        const Move m = sm.move;
        if (board.IsCapture(m)) {
            const PieceType victim = typeOf(board.CapturedPiece(m));
            // The type number of the capturing piece breaks ties between equal victims: a pawn (1)
            // taking a queen comes before a rook (4) taking it.
            sm.score = EVASION_CAPTURE_BONUS + PieceValue[victim] * 8 - int(typeOf(board.MovedPiece(m)));
        } else {
            const Piece moved = board.MovedPiece(m);
            sm.score = histories.main.table[us][m.From()][m.To()] + continuation[0]->table[moved][m.To()];
        }
    }
}

// One step of a selection sort, so a node that cuts off early never pays for ordering the rest.
// Scores 5, 9, 7 become 9, 5, 7; on a tie the earlier entry wins. There must be an entry left at
// current, and the reference returned points into moves, so it changes if that slot is
// overwritten.
ScoredMove& MovePicker::pickBest() {
    int best = current;
    for (int i = current + 1; i < moves.Size(); i++)
        if (moves[i].score > moves[best].score) best = i;
    if (best != current) {
        const ScoredMove tmp = moves[best];
        moves[best] = moves[current];
        moves[current] = tmp;
    }
    return moves[current];
}

// Killers and the counter move were stored at other nodes, so here the piece may be gone or the
// target occupied. One that captures in this position is refused, since the capture stages deal
// with it.
bool MovePicker::usableRefutation(Move m) const {
    return m != MoveNone && m != ttMove && !board.IsNoisy(m) && board.IsPseudoLegal(m) && !board.IsCapture(m);
}

// A state machine that resumes where the last call stopped: a stage either returns a move or sets
// the next stage and loops. Moves are only pseudo-legal, so the caller tests IsLegal itself. The
// flag may change between calls; Negamax switches it on partway through a node.
Move MovePicker::Next(bool skipQuiets) {
    for (;;) {
        switch (stage) {
        case MainTT:
        case EvasionTT:
        case QuiescenceTT:
        case ProbCutTT:
            // This step, like the one after the capture generation, relies on the order of the
            // Stage enum: each table-move stage is followed by its Init stage, and that by the
            // stage giving out the captures or evasions.
            stage = Stage(stage + 1);
            lastScore = 0;
            return ttMove;

        case CaptureInit:
        case QuiescenceInit:
        case ProbCutInit:
            moves.Clear();
            GenerateNoisy(board, moves);
            current = 0;
            endBad = 0;
            scoreCaptures();
            stage = Stage(stage + 1);
            break;

        case GoodCaptures:
            while (current < moves.Size()) {
                ScoredMove& sm = pickBest();
                current++;
                if (sm.move == ttMove) continue;
                // The higher the score, the more the exchange may lose: a score of 3200 gives a
                // threshold of -3200 / 32 = -100.
                if (board.SeeGe(sm.move, -sm.score / GOOD_CAPTURE_DIVISOR)) {
                    lastScore = sm.score;
                    return sm.move;
                }
                // Losing captures are packed at the front, best first. Since current has already
                // moved on, endBad can only reach slots that are used up: if the first capture is
                // good and the second loses, the second goes to slot 0.
                moves[endBad++] = sm;
            }
            stage = Killer1;
            break;

        case Killer1:
        case Killer2:
        case Counter: {
            const int k = stage - Killer1;
            // Set before the tests, so that each break below goes on to the next refutation
            // instead of trying the same one again.
            stage = Stage(stage + 1);
            const Move m = refutations[k];
            if (skipQuiets || !usableRefutation(m)) break;
            // The killers and the counter move can be the same move, which must not be returned
            // twice.
            if (k >= 1 && m == refutations[0]) break;
            if (k == 2 && m == refutations[1]) break;
            lastScore = 0;
            return m;
        }

        case QuietInit:
            // The quiet moves take the place of the good captures, after
            // the losing ones kept at the front.
            moves.SetTail(moves.begin() + endBad);
            current = endBad;
            if (!skipQuiets) {
                GenerateQuiet(board, moves);
                scoreQuiets();
                // Best first, but only the moves whose history is worth it
                // are sorted: the others follow in generation order.
                const int limit = -QUIET_SORT_LIMIT_PER_PLY * depth;
                // An insertion sort over the slots from endBad to sortedEnd; the first quiet move
                // counts as sorted whatever its score. With a limit of -3000, scores 100, -5000,
                // 700 end as 700, 100, -5000: the third takes slot 1, whose entry moves to slot 2,
                // and then passes the 100.
                int sortedEnd = endBad;
                for (int i = endBad + 1; i < moves.Size(); i++) {
                    if (moves[i].score < limit) continue;
                    const ScoredMove sm = moves[i];
                    moves[i] = moves[++sortedEnd];
                    int j = sortedEnd;
                    for (; j > endBad && moves[j - 1].score < sm.score; j--) moves[j] = moves[j - 1];
                    moves[j] = sm;
                }
            }
            stage = Quiets;
            break;

        case Quiets:
            // The flag is read again on each call, so once the search sets it the remaining quiet
            // moves are dropped and the losing captures come next.
            while (!skipQuiets && current < moves.Size()) {
                const ScoredMove& sm = moves[current++];
                const Move m = sm.move;
                if (m == ttMove || m == refutations[0] || m == refutations[1] || m == refutations[2]) continue;
                lastScore = sm.score;
                return m;
            }
            // Back to the front of the buffer, where the losing captures were kept; they already
            // stand in order and need no pickBest.
            current = 0;
            stage = BadCaptures;
            break;

        case BadCaptures:
            while (current < endBad) {
                const ScoredMove& sm = moves[current++];
                if (sm.move == ttMove) continue;
                lastScore = sm.score;
                return sm.move;
            }
            stage = Done;
            break;

        case EvasionInit:
            moves.Clear();
            GenerateEvasions(board, moves);
            current = 0;
            scoreEvasions();
            stage = Evasions;
            break;

        // Evasions and quiescence captures differ only in how they were generated and scored.
        // Neither looks at skipQuiets or tests the exchange here; Quiesce makes its own exchange
        // test.
        case Evasions:
        case QuiescenceCaptures:
            while (current < moves.Size()) {
                ScoredMove& sm = pickBest();
                current++;
                if (sm.move == ttMove) continue;
                lastScore = sm.score;
                return sm.move;
            }
            stage = Done;
            break;

        case ProbCutCaptures:
            while (current < moves.Size()) {
                ScoredMove& sm = pickBest();
                current++;
                // A capture below the threshold is dropped for good, as ProbCut has no later stage
                // for losing captures.
                if (sm.move == ttMove || !board.SeeGe(sm.move, threshold)) continue;
                lastScore = sm.score;
                return sm.move;
            }
            stage = Done;
            break;

        // The stage stays here, so further calls keep returning MoveNone.
        case Done: return MoveNone;
        }
    }
}

}  // namespace strong
