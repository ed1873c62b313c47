// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search: iterative deepening with aspiration windows, the root
// search, the principal-variation alpha-beta search with its reductions and
// pruning (steps.cpp), and the quiescence search that answers checks with
// every evasion. It shares the worker's position, table and move ordering
// with the classic search, but none of its code.
#include <algorithm>
#include <cstring>

#include "engine/classic/recog.h"
#include "engine/engine.h"

namespace {

// Iterative deepening.
constexpr int32_t ASPIRATION_WINDOW = 35;
constexpr int32_t EASY_MOVE_MARGIN = 200;
// Keeps the best moves first in a re-sort (the best line's, then those of
// the other lines when there are several): the others are keyed by their
// subtree sizes, which are held below them however long the search.
constexpr int32_t BEST_ROOT_SCORE = INT32_MAX;
// The most lines a search keeps apart.
constexpr uint32_t MAX_LINES = MAX_PV_LINES;
constexpr int32_t MAX_SUBTREE_SCORE = BEST_ROOT_SCORE - int32_t(MAX_LINES);
constexpr int32_t EARLY_STOP_DEPTH = 5;  // from here on a mate or the clock ends the search

// Main search.
constexpr uint32_t DEEPEST_PLY = MAX_PLY - 1;
constexpr uint32_t RECOGNIZER_PIECES = 6;
constexpr int32_t NULL_MOVE_MIN_DEPTH = 2;
constexpr uint32_t NULL_MOVE_MIN_PIECES = 3;  // the mover's king and pieces besides pawns
constexpr int32_t HASH_MOVE_SCORE = 100000000;
// Ordering scores from here up are killers (and above them good captures).
constexpr int32_t KILLER_SCORE = 100000;

// Quiescence: no capture can make up a stand-pat deficit of NODE_DELTA, and
// a capture must bring the score within MOVE_DELTA of alpha.
constexpr int32_t NODE_DELTA = 1000;
constexpr int32_t MOVE_DELTA = 100;

// The ordering scores of a list, kept apart from the move records so that
// picking the next move scans four bytes per move instead of sixteen.
struct ScoreArray {
    int32_t score[MAX_LEGAL_MOVES];
    void Fill(const MoveList& list) {
        for (uint32_t i = 0; i < list.Size(); i++) score[i] = list.Get(i).Score;
    }
    // MoveList::FindBest on the copy: the first entry with the greatest
    // score from index on is swapped into place index. The greatest score
    // is found first, four scores at a time on longer stretches, and then
    // the first entry that holds it.
    void PickBest(MoveList& list, uint32_t index) {
        const uint32_t n = list.Size();
        int32_t bestScore = score[index];
        uint32_t j = index + 1;
        if (n - j >= 8) {
            typedef int32_t Four __attribute__((vector_size(16)));
            Four most, next;
            std::memcpy(&most, &score[j], sizeof most);
            for (j += 4; j + 4 <= n; j += 4) {
                std::memcpy(&next, &score[j], sizeof next);
                const Four greater = next > most;
                most = (next & greater) | (most & ~greater);
            }
            for (int k = 0; k < 4; k++) bestScore = std::max(bestScore, int32_t(most[k]));
        }
        for (; j < n; j++) bestScore = std::max(bestScore, score[j]);
        uint32_t best = index;
        while (score[best] != bestScore) best++;
        if (best != index) {
            score[best] = score[index];
            score[index] = bestScore;
            SimpleMove& a = list.Get(index);
            SimpleMove& b = list.Get(best);
            const SimpleMove tmp = a;
            a = b;
            b = tmp;
        }
    }
};

// Moves entry `from` of the list to index `to` (to <= from), the entries in
// between each shifting one place down.
void moveToIndex(MoveList& list, uint32_t from, uint32_t to) {
    const SimpleMove m = list.Get(from);
    for (uint32_t j = from; j > to; j--) list.Get(j) = list.Get(j - 1);
    list.Get(to) = m;
}

// Pieces other than pawns (king included) of a side.
uint32_t piecesBesidesPawns(const Position& pos, colorT c) {
    return pos.SideCount[c] - pos.MaterialCount[piece_Make(c, PAWN)];
}

// A mate, for either side, nearer than the depth just searched: every line
// to that depth was searched, so a deeper iteration finds the same mate.
bool mateProvenWithin(int32_t score, int32_t depth) {
    const int32_t distance = MATE_SCORE - (score < 0 ? -score : score);
    return distance < MATE_SCORE - MATE_THRESHOLD && distance < depth;
}

}  // namespace

// The iterations over a list of legal moves that is not empty. A helper
// runs the same loop, but keeps no time and no depth limit (it stops when
// the main thread's search ends), and every other helper starts a ply
// deeper, so that the threads spread over two depths and fill the table
// ahead of each other.
//
// With several lines, each iteration searches the best move of all first,
// then the best of the others, and so on, each with an aspiration window
// around its score of the last iteration; the lines are then put in order
// of their scores and reported, and the other moves follow by subtree size.
int32_t SearchWorker::StrongIterativeDeepening(MoveList& list, uint32_t lines) {
    // Step 5: a short capture search orders the root moves for depth 1.
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        DoMove(m);
        m.Score = -StrongQuiesce(-MATE_SCORE, MATE_SCORE);
        UndoMove(m);
    }
    list.Sort();

    // Step 6: one move far ahead of the rest needs less time; several lines
    // each need their time.
    multiLine = lines > 1;
    if (!multiLine && list.Size() > 1 && list.Get(0).Score > list.Get(1).Score + EASY_MOVE_MARGIN) {
        easyMove = true;
    }

    const uint32_t count = multiLine ? std::min({lines, list.Size(), MAX_LINES}) : 1;
    int32_t score[MAX_LINES];
    PVLine line[MAX_LINES];
    hardMove = false;
    int32_t prev = -MATE_SCORE;
    uint32_t depth = 1 + threadIndex % 2;
    for (bool first = true;; first = false) {
        const int32_t d = int32_t(depth);
        int32_t v = prev;
        for (uint32_t k = 0; k < count; k++) {
            int32_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
            if (!first) {
                alpha = score[k] - ASPIRATION_WINDOW;
                beta = score[k] + ASPIRATION_WINDOW;
            }
            v = StrongSearchRoot(d, alpha, beta, list, k);
            if (multiLine) {
                // Outside the window: the full window at once.
                if (!OutOfTime() && (v <= alpha || v >= beta)) {
                    hardMove = hardMove || (k == 0 && v <= alpha);
                    v = StrongSearchRoot(d, -INFINITE_SCORE, INFINITE_SCORE, list, k);
                }
            } else {
                if (OutOfTime()) return prev;

                // Outside the aspiration window: search again with the window
                // opened on the side where it failed.
                if (v >= beta) {
                    PrintPV(d, v, "++");
                    alpha = v - 1;
                    beta = INFINITE_SCORE;
                    v = StrongSearchRoot(d, alpha, beta, list);
                } else if (v <= alpha) {
                    PrintPV(d, v, "--");
                    easyMove = false;
                    hardMove = true;
                    alpha = -INFINITE_SCORE;
                    beta = v + 1;
                    v = StrongSearchRoot(d, alpha, beta, list);
                }
                if (OutOfTime()) return prev;

                // Still outside: the score is unstable; search the full window.
                if (v < alpha || v > beta) {
                    easyMove = false;
                    hardMove = true;
                    v = StrongSearchRoot(d, -MATE_SCORE, MATE_SCORE, list);
                }
            }
            if (OutOfTime()) {
                // Of several lines, the one searched last stays only when it
                // is the best line, whose move is first in the list.
                if (k > 0) pv[0] = line[0];
                return k > 0 ? score[0] : prev;
            }
            score[k] = v;
            if (multiLine) line[k] = pv[0];
        }

        if (multiLine) {
            // The lines in order of their scores, the list's first moves with them.
            for (uint32_t k = 1; k < count; k++) {
                for (uint32_t j = k; j > 0 && score[j] > score[j - 1]; j--) {
                    std::swap(score[j], score[j - 1]);
                    std::swap(line[j], line[j - 1]);
                    std::swap(list.Get(j), list.Get(j - 1));
                }
            }
            pv[0] = line[0];
            v = score[0];
            completedLines = count;
            completedDepth = depth;
            std::copy_n(score, count, completedScore);
            std::copy_n(line, count, completedLine);
        }
        prev = v;
        finishedDepth = depth;
        finishedScore = v;
        finishedPV = pv[0];
        if (!multiLine) PrintPV(d, v, ">>>");
        else if (threadIndex == 0 && owner->reportFunction != nullptr && owner->output != SearchOutput::SILENT) {
            for (uint32_t k = 0; k < count; k++) owner->reportFunction(owner, d, score[k], SCORE_EXACT, k + 1, line[k]);
        }
        if (d >= EARLY_STOP_DEPTH && v > MATE_THRESHOLD) return v;
        if (mateProvenWithin(v, d)) return v;
        if (limits.mate != 0 && v > MATE_THRESHOLD && (MATE_SCORE - v + 1) / 2 <= int32_t(limits.mate)) return v;

        // The best moves stay first, in their order; the others follow by
        // subtree size.
        for (uint32_t k = 0; k < count; k++) list.Get(k).Score = BEST_ROOT_SCORE - int32_t(k);
        list.Sort();

        depth++;
        // A helper goes on past the depth limit: the deeper entries it
        // leaves serve the main thread's last iteration.
        if (depth > (threadIndex == 0 ? limits.depth : MAX_PLY)) return v;
        hardMove = false;
        StrongNoteIteration();
        // A deeper iteration would not finish in the time left.
        if (threadIndex == 0 && !limits.exactTime && depth >= uint32_t(EARLY_STOP_DEPTH)) {
            const double used = double(startTime.MilliSecs()) / double(limits.time);
            if (used > StrongIterationTimeRatio()) return v;
        }
    }
}

// Searches every root move from index `first` on to the given depth. There
// is no cut-off at the root: the caller tells a failed window from the
// returned score. Each move's Score becomes the size of its subtree, which
// orders the next iteration; a new best move goes to index `first`. Only
// the best line of all is stored in the transposition table: the others
// are not the root position's value.
int32_t SearchWorker::StrongSearchRoot(int32_t depth, int32_t alpha, int32_t beta, MoveList& list, uint32_t first) {
    if (list.Size() == 0) return searchPos.IsKingInCheck() ? -MATE_SCORE : 0;
    rootAlpha = alpha;
    rootBeta = beta;

    int32_t best = -INFINITE_SCORE;
    const bool onlyMove = list.Size() == 1;
    rootDepth = uint32_t(depth);
    rootMoveCount = list.Size();
    for (uint32_t i = first; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        rootMoveIndex = i;
        rootMove = m;
        const uint64_t nodes = nodeCount;
        DoMove(m);
        inCheck[ply] = MoveGivesCheck(&m);
        int32_t v;
        if (i == first) {
            v = -StrongSearch(depth - 1, -beta, -alpha, true);
        } else {
            v = -StrongSearch(depth - 1, -alpha - 1, -alpha, true);
            if (v > alpha && v < beta) v = -StrongSearch(depth - 1, -beta, -v, true);
        }
        UndoMove(m);
        if (OutOfTime()) return best;

        m.Score = int32_t(std::min<uint64_t>(nodeCount - nodes, uint64_t(MAX_SUBTREE_SCORE)));
        if (i == first || v > best) {
            best = v;
            alpha = v;
            UpdatePV(m);
            if (!multiLine) PrintPV(depth, v, "");
            if (first == 0) StoreHash(depth, SCORE_EXACT, v, &m, onlyMove);
            if (i > first) {
                moveToIndex(list, i, first);
                easyMove = false;
                bestMoveChanged = true;
            }
        }
    }
    return best;
}

// Endgame knowledge for positions of few pieces: an exact value settles the
// node; a bound either settles it or narrows the window. Returns true with
// the node's score in `result` when the node is settled.
bool SearchWorker::StrongApplyRecognizer(int32_t& alpha, int32_t& beta, int32_t& result) {
    if (searchPos.SideCount[WHITE] + searchPos.SideCount[BLACK] > RECOGNIZER_PIECES) return false;
    const int32_t r = Recognize(searchPos);
    if (StrongDoubtsRecognizer(r)) return false;
    const int32_t score = recog_Score(r);
    switch (recog_Kind(r)) {
    case RECOG_EXACT: result = score; return true;
    case RECOG_LOWER:
        if (score >= beta) {
            result = score;
            return true;
        }
        if (score > alpha) alpha = score;
        return false;
    case RECOG_UPPER:
        if (score <= alpha) {
            result = score;
            return true;
        }
        if (score < beta) beta = score;
        return false;
    default: return false;
    }
}

// Fail-hard principal-variation alpha-beta search of the search position
// to the given depth (plies, extensions added as it goes).
int32_t SearchWorker::StrongSearch(int32_t depth, int32_t alpha, int32_t beta, bool nullAllowed) {
    const uint32_t p = ply;
    const colorT side = searchPos.SideToMove;

    // Step 1-3: the horizon and the deepest ply.
    if (p < DEEPEST_PLY) pv[p].length = p;
    // The caller has set inCheck[p] for this position.
    if (depth <= 0) return StrongQuiesce(alpha, beta, nullptr, inCheck[p] ? IN_CHECK : NOT_IN_CHECK);
    if (p >= DEEPEST_PLY) return alpha;

    // Step 4: draws by material, by the fifty-move rule and by repetition.
    // A single earlier occurrence counts from the third ply on, where the
    // side that could avoid it has already had its chance.
    if (NoMatingMaterial()) return 0;
    if (FiftyMoveDraw()) return 0;
    {
        const uint32_t repeats = RepeatedPosition();
        if (repeats >= 3 || (repeats == 2 && p > 2)) return 0;
    }

    // Step 5: count the node; stop when the time is up.
    nodeCount++;
    if (OutOfTime()) return alpha;

    // Step 6: endgame knowledge may settle the position or narrow the
    // window. Its tables judge quiet positions: they are not asked about a
    // position in check, where the checking piece may be lost at once.
    int32_t known;
    if (!inCheck[p] && StrongApplyRecognizer(alpha, beta, known)) return known;

    // Step 7: the transposition table.
    SimpleMove hashMove{};
    bool singleReply = false;
    {
        int32_t score = 0;
        switch (ProbeHash(depth, &score, &hashMove, &singleReply)) {
        case PROBE_EXACT:
            if (score > alpha && score < beta) {
                // No node below was searched: the line ends with the hash
                // move rather than picking up a stale line of the next ply.
                pv[p + 1].length = p + 1;
                UpdatePV(hashMove);
                return score;
            }
            break;
        case PROBE_LOWER:
            if (score >= beta) return score;
            if (score > alpha) alpha = score;
            break;
        case PROBE_UPPER:
            if (score <= alpha) return score;
            if (score < beta) beta = score;
            break;
        case PROBE_NONE:
        case PROBE_SHALLOW:
            // A node without a move to try first is searched a ply shallower.
            if (hashMove.From == NO_SQUARE) depth -= StrongMovelessReduction(depth);
            break;
        case PROBE_TOO_SHALLOW: break;
        }
    }

    // Positions far above beta or below alpha near the leaves are settled
    // by their static evaluation.
    const bool pvNode = beta - alpha > 1;
    int32_t staticEval = 0;
    bool improving = false;
    staticEvals[p] = NO_STATIC_EVAL;
    if (!inCheck[p]) {
        staticEval = StrongScore();
        staticEvals[p] = staticEval;
        improving = p >= 2 && staticEvals[p - 2] != NO_STATIC_EVAL && staticEval > staticEvals[p - 2];
        int32_t settled;
        if (!pvNode && StrongPrunesNode(depth, alpha, beta, staticEval, improving, &settled)) return settled;
    }

    // Step 8-10: null move and the extensions it and a check give; the null
    // move only where the static evaluation reaches beta.
    int32_t ext = 0;
    if (nullAllowed && !inCheck[p] && depth >= NULL_MOVE_MIN_DEPTH && staticEval >= beta &&
        piecesBesidesPawns(searchPos, side) >= NULL_MOVE_MIN_PIECES) {
        // Passing: if the opponent still cannot reach beta, a real move will.
        const squareT savedEnPassant = searchPos.EnPassantSquare;
        searchPos.EnPassantSquare = NO_SQUARE;
        searchPos.SideToMove = color_Flip(side);
        nullMoveCount++;
        const int32_t reduction = StrongNullMoveReduction(depth, staticEval - beta);
        const int32_t v = -StrongSearch(depth - 1 - reduction, -beta, -beta + 1, false);
        nullMoveCount--;
        searchPos.SideToMove = side;
        searchPos.EnPassantSquare = savedEnPassant;
        if (v >= beta) return beta;
        if (v < -MATE_THRESHOLD) ext = 1;  // passing gets mated: a mate threat
    }
    if (inCheck[p]) ext++;

    // Step 11-12: the hash move alone, or every legal move in order.
    MoveList list;
    ScoreArray scores;
    bool onlyHashMove = false;
    if (hashMove.From != NO_SQUARE && searchPos.IsLegalMove(hashMove)) {
        hashMove.Score = HASH_MOVE_SCORE;
        list.Push(hashMove);
        scores.score[0] = HASH_MOVE_SCORE;
        onlyHashMove = true;
    } else {
        searchPos.GenerateMoves(&list, ALL_MOVES, inCheck[p]);
        ScoreMoves(list);
        scores.Fill(list);
        singleReply = list.Size() == 1;
    }
    if (singleReply) ext++;

    // Step 13: the moves. When the hash move, searched or pruned, has not cut
    // off, the list is completed with all the other moves.
    auto completeList = [&](uint32_t& i) {
        const SimpleMove searched = list.Get(0);
        searchPos.GenerateMoves(&list, ALL_MOVES, inCheck[p]);
        ScoreMoves(list);
        const int32_t index = list.Find(searched);
        if (index >= 0) {
            list.SwapWithFirst(uint32_t(index));
            list.Get(0) = searched;
        } else {
            // Unreachable while the legality test and the generator
            // agree; search the whole regenerated list.
            Output("# Yikes! Hash table move not in move list! Bug?\n");
            i = uint32_t(-1);
        }
        scores.Fill(list);
        onlyHashMove = false;
    };
    const int32_t oldAlpha = alpha;
    SimpleMove bestMove{};
    uint32_t bestIndex = 0;
    for (uint32_t i = 0; i < list.Size(); i++) {
        scores.PickBest(list, i);
        SimpleMove& m = list.Get(i);

        // Extensions: never more than one ply for a move, and halved deep in
        // the tree, where the path is already twice the nominal depth.
        int32_t e = ext;
        if (piece_Type(m.Piece) == PAWN) {
            const rankT r = square_Rank(m.To);
            if (r == 0 || r == 1 || r == 6 || r == 7) e++;
        }
        if (e > 0 && 2 * depth <= int32_t(p)) e /= 2;
        if (e > 1) e = 1;

        DoMove(m);
        // The child probes the table unless it goes straight to quiescence.
        if (depth - 1 + e > 0) PrefetchHash();
        const bool givesCheck = MoveGivesCheck(&m);
        inCheck[p + 1] = givesCheck;

        // Late and hopeless quiet moves near the leaves are skipped; other
        // late quiet moves are searched shallower first (and again at full
        // depth when they beat alpha there).
        const bool lateQuiet = i > 0 && e == 0 && !givesCheck && !inCheck[p] && m.Captured == EMPTY &&
                               m.Promotion == EMPTY && scores.score[i] < KILLER_SCORE - STRONG_HISTORY_BOUND;
        if (lateQuiet && !pvNode && StrongPrunesMove(depth, i, alpha, staticEval, improving)) {
            UndoMove(m);
            continue;
        }

        int32_t v;
        if (i == 0) {
            v = -StrongSearch(depth - 1 + e, -beta, -alpha, true);
        } else {
            const int32_t r = lateQuiet ? StrongReduction(depth, i, pvNode, scores.score[i], improving) : 0;
            v = -StrongSearch(depth - 1 + e - r, -alpha - 1, -alpha, true);
            if (r > 0 && v > alpha) v = -StrongSearch(depth - 1 + e, -alpha - 1, -alpha, true);
            if (v > alpha && v < beta) v = -StrongSearch(depth - 1 + e, -beta, -v, true);
        }
        UndoMove(m);

        if (v >= beta) {
            StrongCreditHistory(list, i, depth);
            AddKillerMove(m);
            StoreHash(depth, SCORE_LOWER, v, &m, singleReply);
            return beta;
        }
        if (v > alpha) {
            alpha = v;
            bestMove = m;
            bestIndex = i;
            UpdatePV(m);
        }

        if (i == 0 && onlyHashMove && !singleReply) completeList(i);
    }

    // Step 14: no legal move: checkmate or stalemate.
    if (list.Size() == 0) return inCheck[p] ? int32_t(p) - MATE_SCORE : 0;

    // Step 15-16: remember the result.
    if (alpha == oldAlpha) {
        StoreHash(depth, SCORE_UPPER, alpha, nullptr, singleReply);
        return alpha;
    }
    StrongCreditHistory(list, bestIndex, depth);
    AddKillerMove(bestMove);
    StoreHash(depth, SCORE_EXACT, alpha, &bestMove, singleReply);
    return alpha;
}

// Searches captures only, standing pat on the static evaluation: the side
// to move may always decline to capture, so the evaluation is a lower bound.
int32_t SearchWorker::StrongQuiesce(int32_t alpha, int32_t beta, const SimpleMove* lastMove, checkStateT check) {
    nodeCount++;
    const uint32_t p = ply;
    if (p >= MAX_PLY - 1) return alpha;
    pv[p].length = p;
    if (OutOfTime()) return alpha;

    // The check state is known, or read from the move just made.
    const bool inCheckHere = check == CHECK_UNKNOWN ? MoveGivesCheck(lastMove) : check == IN_CHECK;

    // Endgame knowledge may settle the position or narrow the window, only
    // out of check, where no piece is lost at once.
    int32_t known;
    if (!inCheckHere && StrongApplyRecognizer(alpha, beta, known)) return known;

    // A bound the table holds from a real search.
    if (StrongQuiesceTableCut(alpha, beta, &known)) return known;

    // A check is answered with every evasion, and so mate is seen.
    if (inCheckHere) return StrongQuiesceInCheck(alpha, beta);

    // Stand pat.
    const int32_t standPat = StrongScore();
    if (standPat >= beta) return beta;
    if (standPat > alpha) alpha = standPat;
    if (alpha > standPat + NODE_DELTA) return alpha;

    MoveList list;
    searchPos.GenerateMoves(&list, CAPTURE_MOVES, false);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        m.Score = SEE(m.From, m.To);
    }

    for (uint32_t i = 0; i < list.Size(); i++) {
        list.FindBest(i);
        SimpleMove& m = list.Get(i);
        if (m.Promotion != EMPTY && m.Promotion != QUEEN) continue;
        // The list is in exchange order: once one capture loses, all the rest do.
        if (m.Score < 0) return alpha;
        if (alpha > standPat + m.Score + MOVE_DELTA) return alpha;

        DoMove(m);
        const int32_t v = -StrongQuiesce(-beta, -alpha, &m);
        UndoMove(m);
        if (v >= beta) return v;
        if (v > alpha) {
            alpha = v;
            UpdatePV(m);
        }
    }
    return alpha;
}
