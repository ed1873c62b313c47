// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's own steps. The strong search is the classic one with
// these added:
// - late quiet moves are searched shallower first (and again at full depth
//   when they surprise);
// - near the leaves, positions far above beta or below alpha are settled
//   by their static evaluation, and late or hopeless quiet moves skipped;
// - quiet moves that fail to cut off lose history, and history moves a
//   late move's reduction;
// - a node the table offers no move for is searched a ply shallower
//   instead of a shallower search first;
// - the null move is searched shallower the deeper the node and the
//   further its evaluation above beta;
// - time: less when the best move stands, more while it changes;
// - the quiescence search answers a check with every evasion and so sees
//   mate, and endgame knowledge is not asked about positions in check, nor
//   trusted with a king-and-pawn draw that a running pawn refutes.
// The classic search never calls them.
#include <strings.h>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/classic/recog.h"
#include "engine/engine.h"
#include "engine/strong/eval.h"

namespace {

// Late-move reductions grow with the logarithms of the depth and of the
// move's place in the list: a move tried late at a deep node is unlikely
// to be best, and a shallower look at it costs little.
constexpr int32_t LMR_MIN_DEPTH = 3;
constexpr uint32_t LMR_MIN_MOVE = 3;  // the first moves are searched in full
constexpr double LMR_BASE = 0.75;
constexpr double LMR_DIVISOR = 2.25;
constexpr int LMR_TABLE_SIZE = 64;

// Reverse futility: a position this far above beta at this little depth
// stays above it.
constexpr int32_t RFP_MAX_DEPTH = 6;
constexpr int32_t RFP_MARGIN = 80;  // per ply of depth
// Razoring: a position this far below alpha at depth 1 or 2 is worth a
// capture search only.
constexpr int32_t RAZOR_MAX_DEPTH = 2;
constexpr int32_t RAZOR_MARGIN = 200;  // per ply of depth, plus one more
// Late-move pruning: at depth d only the first LMP_BASE + d * d moves are
// searched, whatever their order.
constexpr int32_t LMP_MAX_DEPTH = 3;
constexpr uint32_t LMP_BASE = 3;
// Futility: a quiet move cannot lift a position this far below alpha.
constexpr int32_t FUTILITY_MAX_DEPTH = 3;
constexpr int32_t FUTILITY_BASE = 100;
constexpr int32_t FUTILITY_PER_PLY = 120;

// History: a quiet move that cuts off or is best gains depth * depth (at
// most HISTORY_MAX_BONUS), the quiet moves tried before it lose as much;
// each counter moves towards its bound by the share of the bound the
// change is, so it stays within +-HISTORY_BOUND (below the killers' band)
// and recent results weigh more than old ones.
constexpr int32_t HISTORY_BOUND = SearchWorker::STRONG_HISTORY_BOUND;
constexpr int32_t HISTORY_MAX_BONUS = 1200;
// A late move's reduction is a ply less (more) per this much history above
// (below) zero.
constexpr int32_t LMR_HISTORY_DIVISOR = 8192;

// A node the table offers no move for, at this depth or more, is searched a
// ply shallower: its move order is a guess, and a later visit finds the
// move this one leaves in the table.
constexpr int32_t MOVELESS_REDUCTION_MIN_DEPTH = 4;

// Time: no new iteration starts after this share of the normal time, less
// when the best move has stood for STABLE_ITERATIONS iterations; while it
// has just changed, an iteration may run on to UNSTABLE_TIME_FACTOR times
// the normal time (never past the longest time).
constexpr double ITERATION_TIME_SHARE = 0.7;
constexpr double STABLE_ITERATION_TIME_SHARE = 0.4;
constexpr uint32_t STABLE_ITERATIONS = 4;
constexpr double UNSTABLE_TIME_FACTOR = 2.0;

// The null move's reduction grows with the depth and with the margin of
// the static evaluation over beta.
constexpr int32_t NULL_MOVE_BASE = 3;
constexpr int32_t NULL_MOVE_DEPTH_DIVISOR = 4;
constexpr int32_t NULL_MOVE_MARGIN_DIVISOR = 200;
constexpr int32_t NULL_MOVE_MAX_MARGIN_PLIES = 2;

// The natural logarithm, at compile time: x halved into [1, 2), then the
// series of 2 atanh((x - 1) / (x + 1)).
constexpr double compileTimeLog(double x) {
    constexpr double LN2 = 0.6931471805599453;
    int halvings = 0;
    while (x >= 2.0) {
        x /= 2.0;
        halvings++;
    }
    const double y = (x - 1.0) / (x + 1.0);
    double term = y, sum = 0.0;
    for (int n = 1; n < 60; n += 2) {
        sum += term / n;
        term *= y * y;
    }
    return 2.0 * sum + halvings * LN2;
}

struct ReductionTable {
    int8_t plies[LMR_TABLE_SIZE][LMR_TABLE_SIZE] = {};
    constexpr ReductionTable() {
        for (int d = 1; d < LMR_TABLE_SIZE; d++) {
            for (int m = 1; m < LMR_TABLE_SIZE; m++) {
                plies[d][m] = int8_t(LMR_BASE + compileTimeLog(d) * compileTimeLog(m) / LMR_DIVISOR);
            }
        }
    }
};
constexpr ReductionTable reductions;
static_assert(reductions.plies[1][1] == 0 && reductions.plies[8][8] == 2 && reductions.plies[20][40] == 5,
              "reductions of 0.75 + ln(depth) ln(move) / 2.25 plies");

}  // namespace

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

// The reduction of a quiet move that neither gives nor evades check and is
// no killer; the caller has checked that. A principal-variation node
// reduces a ply less.
int32_t SearchWorker::StrongReduction(int32_t depth, uint32_t moveIndex, bool pvNode, int32_t historyScore,
                                      bool improving) const {
    if (depth < LMR_MIN_DEPTH || moveIndex < LMR_MIN_MOVE) return 0;
    int32_t r =
        reductions.plies[std::min(depth, LMR_TABLE_SIZE - 1)][std::min<uint32_t>(moveIndex, LMR_TABLE_SIZE - 1)];
    if (pvNode) r--;
    if (!improving) r++;
    r -= historyScore / LMR_HISTORY_DIVISOR;
    // At least one ply is left for the move itself.
    return std::clamp(r, 0, depth - 2);
}

bool SearchWorker::StrongPrunesNode(int32_t depth, int32_t alpha, int32_t beta, int32_t staticEval, bool improving,
                                    int32_t* result) {
    if (depth <= RFP_MAX_DEPTH && beta < MATE_THRESHOLD && beta > -MATE_THRESHOLD &&
        staticEval - RFP_MARGIN * (depth - (improving ? 1 : 0)) >= beta) {
        *result = beta;
        return true;
    }
    if (depth <= RAZOR_MAX_DEPTH && alpha > -MATE_THRESHOLD && alpha < MATE_THRESHOLD &&
        staticEval + RAZOR_MARGIN * (depth + 1) <= alpha) {
        if (StrongQuiesce(alpha, alpha + 1, nullptr, NOT_IN_CHECK) <= alpha) {
            *result = alpha;
            return true;
        }
    }
    return false;
}

bool SearchWorker::StrongPrunesMove(int32_t depth, uint32_t moveIndex, int32_t alpha, int32_t staticEval,
                                    bool improving) const {
    if (alpha <= -MATE_THRESHOLD || alpha >= MATE_THRESHOLD) return false;
    const uint32_t searched = (LMP_BASE + uint32_t(depth * depth)) / (improving ? 1 : 2);
    if (depth <= LMP_MAX_DEPTH && moveIndex >= searched) return true;
    return depth <= FUTILITY_MAX_DEPTH && staticEval + FUTILITY_BASE + FUTILITY_PER_PLY * depth <= alpha;
}

namespace {

bool isQuietMove(const SimpleMove& m) { return m.Captured == EMPTY && m.Promotion == EMPTY; }

void addHistory(int32_t& counter, int32_t change) { counter += change - counter * std::abs(change) / HISTORY_BOUND; }

}  // namespace

void SearchWorker::StrongCreditHistory(const MoveList& list, uint32_t index, int32_t depth) {
    const SimpleMove& best = list.Get(index);
    // Captures and promotions that do not lose are found by ordering anyway.
    if (!isQuietMove(best) && best.Score >= 0) return;
    const int32_t bonus = std::min(depth * depth, HISTORY_MAX_BONUS);
    addHistory(history[best.Piece][best.To], bonus);
    for (uint32_t i = 0; i < index; i++) {
        const SimpleMove& m = list.Get(i);
        if (isQuietMove(m)) addHistory(history[m.Piece][m.To], -bonus);
    }
}

int32_t SearchWorker::StrongMovelessReduction(int32_t depth) const {
    return depth >= MOVELESS_REDUCTION_MIN_DEPTH ? 1 : 0;
}

int32_t SearchWorker::StrongNullMoveReduction(int32_t depth, int32_t margin) const {
    return NULL_MOVE_BASE + depth / NULL_MOVE_DEPTH_DIVISOR +
           std::min(margin / NULL_MOVE_MARGIN_DIVISOR, NULL_MOVE_MAX_MARGIN_PLIES);
}

void SearchWorker::StrongNoteIteration() {
    if (bestMoveChanged) {
        unstableIterations++;
        stableIterations = 0;
    } else {
        unstableIterations = 0;
        stableIterations++;
    }
    bestMoveChanged = false;
}

double SearchWorker::StrongIterationTimeRatio() const {
    return stableIterations >= STABLE_ITERATIONS ? STABLE_ITERATION_TIME_SHARE : ITERATION_TIME_SHARE;
}

int32_t SearchWorker::StrongTimeLimit() const {
    if (!bestMoveChanged && unstableIterations == 0) return limits.time;
    return int32_t(std::min(double(limits.maxTime), limits.time * UNSTABLE_TIME_FACTOR));
}

int32_t SearchWorker::StrongQuiesceInCheck(int32_t alpha, int32_t beta) {
    MoveList list;
    searchPos.GenerateMoves(&list, ALL_MOVES, true);
    if (list.Size() == 0) return int32_t(ply) - MATE_SCORE;
    ScoreMoves(list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        list.FindBest(i);
        SimpleMove& m = list.Get(i);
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

// The king-and-pawn recognizer calls a pawn whose king is far away a draw,
// as if the defending king always caught it: that holds only when the
// defending king stands in the pawn's square (one rank more when it moves
// first; a pawn on its first rank moves two at once).
bool SearchWorker::StrongDoubtsRecognizer(int32_t result) const {
    const Position& pos = searchPos;
    if (result != RECOG_DRAW || pos.SideCount[WHITE] + pos.SideCount[BLACK] != 3) return false;
    colorT strong;
    if (pos.MaterialCount[WP] == 1) {
        strong = WHITE;
    } else if (pos.MaterialCount[BP] == 1) {
        strong = BLACK;
    } else {
        return false;
    }
    const colorT weak = color_Flip(strong);
    const squareT pawn = recog_Orient(pos.PieceList[strong][1], strong);
    const squareT king = recog_Orient(pos.PieceList[weak][0], strong);
    const int pawnMoves = square_Rank(pawn) == 1 ? 5 : 7 - square_Rank(pawn);
    const int kingMoves = square_Distance(king, square_Make(square_Fyle(pawn), 7));
    return kingMoves > pawnMoves + (pos.SideToMove == weak ? 1 : 0);
}

int32_t SearchWorker::StrongScore() {
    if (!strongEvalCache) return strong_eval::Evaluate(searchPos, strong_eval::Weights, nullptr, strongPawnCache.get());
    // The position key leaves out the side to move.
    constexpr uint32_t BLACK_TO_MOVE_KEY = 0x9E3779B9u;
    const uint32_t key = searchPos.HashKey ^ (searchPos.SideToMove == BLACK ? BLACK_TO_MOVE_KEY : 0);
    StrongEvalEntry& entry = strongEvalCache[key & (STRONG_EVAL_CACHE_SIZE - 1)];
    if (entry.key == key && entry.pawnKey == searchPos.PawnHashKey) return entry.score;
    entry = {key, searchPos.PawnHashKey,
             strong_eval::Evaluate(searchPos, strong_eval::Weights, nullptr, strongPawnCache.get())};
    return entry.score;
}

void SearchWorker::PrepareStrongCaches() {
    if (!strongEvalCache) strongEvalCache.reset(new (std::nothrow) StrongEvalEntry[STRONG_EVAL_CACHE_SIZE]());
    if (!strongPawnCache) strongPawnCache.reset(new (std::nothrow) strong_eval::PawnCache());
}

bool SearchWorker::StrongQuiesceTableCut(int32_t alpha, int32_t beta, int32_t* result) {
    int32_t score = 0;
    SimpleMove move{};
    bool singleReply = false;
    switch (ProbeHash(0, &score, &move, &singleReply)) {
    case PROBE_EXACT: *result = std::clamp(score, alpha, beta); return true;
    case PROBE_LOWER:
        if (score < beta) return false;
        *result = beta;
        return true;
    case PROBE_UPPER:
        if (score > alpha) return false;
        *result = alpha;
        return true;
    default: return false;
    }
}
