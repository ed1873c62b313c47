// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The search: iterative deepening with aspiration windows around the root
// search (one line or several), the recursive principal-variation
// alpha-beta search below it, the time test, the principal-variation table
// and the thinking lines.
#include <algorithm>
#include <cstring>

#include "engine/classic/recog.h"
#include "engine/classic/values.h"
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
constexpr double ITERATION_TIME_RATIO = 0.7;

// Main search.
constexpr uint32_t DEEPEST_PLY = MAX_PLY - 1;
constexpr uint32_t RECOGNIZER_PIECES = 6;
constexpr int32_t IID_REDUCTION = 2;  // the shallower search is this much shallower
constexpr int32_t NULL_MOVE_MIN_DEPTH = 2;
constexpr uint32_t NULL_MOVE_MIN_PIECES = 3;   // the mover's king and pieces besides pawns
constexpr int32_t NULL_MOVE_SWITCH_DEPTH = 6;  // the deep reduction above it, the plain one up to it
constexpr int32_t NULL_MOVE_REDUCTION = 2;
constexpr int32_t NULL_MOVE_DEEP_REDUCTION = 3;
// Futility pruning: at depth 1 or 2 below the first plies, the margins by
// which the material after a move may trail alpha.
constexpr int32_t FUTILITY_DEPTH = 2;
constexpr uint32_t FUTILITY_MIN_PLY = 2;
constexpr int32_t FUTILITY_MARGIN_1 = 200;
constexpr int32_t FUTILITY_MARGIN_2 = 500;
constexpr int32_t HASH_MOVE_SCORE = 100000000;

// The time test consults the clock and the callback once per this many nodes.
constexpr uint32_t TIME_CHECK_INTERVAL = 1024;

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

}  // namespace

// ---- Iterative deepening ----------------------------------------------------

// Searches the game position with growing depth until the depth limit,
// the clock or the callback stops it, or a mate is found. Returns the score
// of the last finished iteration; the list comes back best move first.
// With more than one thread, helpers search the same root meanwhile and
// share what they find through the transposition table; the result is the
// main thread's or that of a helper a whole iteration ahead. Several lines
// are searched by the main thread alone.
int32_t Engine::ThinkClassic(MoveList* list, const SearchRequest& request) {
    SearchWorker& w = mainWorker();
    // Step 1-2: fresh search state, with the request's limits and the
    // settings in force now, which hold for the whole search.
    w.startTime.setTimer();
    w.options = options;
    w.limits = request.limits;
    const uint32_t deepest = MaxDepth(SearchKind::CLASSIC);
    if (w.limits.depth == 0 || w.limits.depth > deepest) w.limits.depth = deepest;
    if (w.limits.exactTime) w.limits.minTime = w.limits.maxTime = w.limits.time;
    callbackFunction = request.callback;
    callbackData = request.callback != nullptr ? request.callbackData : nullptr;
    const uint32_t lines = std::max(request.lines, 1u);
    w.searchTable = hashTable.get();
    w.hashTableSize = hashTableSize;
    heldBack.pending = false;
    w.ResetSearch();
    for (size_t i = 1; i < workers.size(); i++) {
        workers[i]->publishedNodes.store(0, std::memory_order_relaxed);
        workers[i]->finishedDepth = 0;
    }

    // Step 3-4: the root moves; none means checkmate or stalemate.
    if (list == nullptr) {
        w.searchPos.GenerateMoves();
        list = w.searchPos.GetLegalMoves();
    }
    if (list->Size() == 0) return w.searchPos.IsKingInCheck() ? -MATE_SCORE : 0;

    if (numThreads == 1 || lines > 1) return w.IterativeDeepening(*list, lines);
    StartHelpers(*list);
    const int32_t score = w.IterativeDeepening(*list);
    StopHelpers();
    return TakeDeepestResult(*list, score);
}

// With helpers, the move to play comes from the deepest iteration any
// thread finished within the depth limit: a helper a ply ahead of the main
// thread when the clock stopped it has the better move. On equal depth the
// main thread's stands.
int32_t Engine::TakeDeepestResult(MoveList& list, int32_t score) {
    SearchWorker& main = mainWorker();
    const SearchWorker* deepest = &main;
    for (size_t i = 1; i < workers.size(); i++) {
        const SearchWorker* helper = workers[i].get();
        if (helper->finishedDepth > deepest->finishedDepth && helper->finishedDepth <= main.limits.depth &&
            helper->finishedPV.length > 0) {
            deepest = helper;
        }
    }
    if (deepest == &main) return score;
    const int32_t index = list.Find(deepest->finishedPV.moves[0]);
    if (index < 0) return score;
    list.MoveToFront(uint32_t(index));
    main.pv[0] = deepest->finishedPV;
    return deepest->finishedScore;
}

// Counters, flags, the principal variation, killers and history of a new
// search.
void SearchWorker::ResetSearch() {
    nodeCount = 0;
    finishedDepth = 0;
    ply = 0;
    nullMoveCount = 0;
    isOutOfTime = false;
    easyMove = false;
    hardMove = false;
    multiLine = false;
    completedLines = 0;
    rootDepth = 0;
    rootMoveIndex = 0;
    rootMoveCount = 0;
    for (uint32_t p = 0; p < MAX_PLY; p++) pv[p].length = p;
    for (uint32_t p = 0; p < MAX_PLY; p++) {
        for (SimpleMove& killer : killerMove[p]) {
            killer = SimpleMove{};
            killer.From = NO_SQUARE;
        }
    }
    for (int piece = 1; piece <= 14; piece++) {
        for (int sq = 0; sq < 64; sq++) history[piece][sq] = 0;
    }
}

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
int32_t SearchWorker::IterativeDeepening(MoveList& list, uint32_t lines) {
    // Step 5: a short capture search orders the root moves for depth 1.
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        DoMove(m);
        m.Score = -Quiesce(-MATE_SCORE, MATE_SCORE);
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
    // The last exact score of an iteration, and what this one shows.
    int32_t lastExact = -INFINITE_SCORE, shown = prev, prevShown = prev;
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
            v = SearchRoot(d, alpha, beta, list, k);
            if (multiLine) {
                // Outside the window: the full window at once.
                if (!OutOfTime() && (v <= alpha || v >= beta)) {
                    hardMove = hardMove || (k == 0 && v <= alpha);
                    v = SearchRoot(d, -INFINITE_SCORE, INFINITE_SCORE, list, k);
                }
            } else {
                if (OutOfTime()) return prevShown;

                // Outside the aspiration window: search again with the window
                // opened on the side where it failed.
                // A bound in the mate range would read as a mate at a wrong
                // distance: it is not shown.
                const bool mateRange = v > MATE_THRESHOLD || v < -MATE_THRESHOLD;
                if (v >= beta) {
                    if (!mateRange) PrintPV(d, v, "++");
                    alpha = v - 1;
                    beta = INFINITE_SCORE;
                    v = SearchRoot(d, alpha, beta, list);
                } else if (v <= alpha) {
                    if (!mateRange) PrintPV(d, v, "--");
                    easyMove = false;
                    hardMove = true;
                    alpha = -INFINITE_SCORE;
                    beta = v + 1;
                    v = SearchRoot(d, alpha, beta, list);
                }
                if (OutOfTime()) return prevShown;

                // Still outside: the score is unstable; search the full window.
                if (v < alpha || v > beta) {
                    easyMove = false;
                    hardMove = true;
                    alpha = -MATE_SCORE;
                    beta = MATE_SCORE;
                    v = SearchRoot(d, alpha, beta, list);
                }
                // A mate score at an edge of the last window is a bound, not
                // the mate's distance: the last exact mate score is shown
                // for it (the search itself goes on from the bound).
                const bool bounded = v <= alpha || v >= beta;
                shown = v;
                if (bounded && ((v > MATE_THRESHOLD && lastExact > MATE_THRESHOLD) ||
                                (v < -MATE_THRESHOLD && lastExact < -MATE_THRESHOLD)))
                    shown = lastExact;
                if (!bounded) lastExact = v;
            }
            if (OutOfTime()) {
                // Of several lines, the one searched last stays only when it
                // is the best line, whose move is first in the list.
                if (k > 0) pv[0] = line[0];
                return k > 0 ? score[0] : prevShown;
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
        if (multiLine) shown = v;
        prevShown = shown;
        finishedDepth = depth;
        finishedScore = shown;
        finishedPV = pv[0];
        if (!multiLine) PrintPV(d, shown, ">>>");
        else if (threadIndex == 0 && owner->reportFunction != nullptr && owner->output != SearchOutput::SILENT) {
            for (uint32_t k = 0; k < count; k++) owner->reportFunction(owner, d, score[k], SCORE_EXACT, k + 1, line[k]);
        }
        if (d >= EARLY_STOP_DEPTH && v > MATE_THRESHOLD) return shown;
        if (limits.mate != 0 && v > MATE_THRESHOLD && (MATE_SCORE - v + 1) / 2 <= int32_t(limits.mate)) return shown;

        // The best moves stay first, in their order; the others follow by
        // subtree size.
        for (uint32_t k = 0; k < count; k++) list.Get(k).Score = BEST_ROOT_SCORE - int32_t(k);
        list.Sort();

        depth++;
        // A helper goes on past the depth limit: the deeper entries it
        // leaves serve the main thread's last iteration.
        if (depth > (threadIndex == 0 ? limits.depth : MAX_PLY)) return shown;
        hardMove = false;
        // A deeper iteration would not finish in the time left.
        if (threadIndex == 0 && !limits.exactTime && depth >= uint32_t(EARLY_STOP_DEPTH)) {
            const double used = double(startTime.MilliSecs()) / double(limits.time);
            if (used > ITERATION_TIME_RATIO) return shown;
        }
    }
}

// Searches every root move from index `first` on to the given depth. There
// is no cut-off at the root: the caller tells a failed window from the
// returned score. Each move's Score becomes the size of its subtree, which
// orders the next iteration; a new best move goes to index `first`. Only
// the best line of all is stored in the transposition table: the others
// are not the root position's value.
int32_t SearchWorker::SearchRoot(int32_t depth, int32_t alpha, int32_t beta, MoveList& list, uint32_t first) {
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
            v = -Search(depth - 1, -beta, -alpha, true);
        } else {
            v = -Search(depth - 1, -alpha - 1, -alpha, true);
            if (v > alpha && v < beta) v = -Search(depth - 1, -beta, -v, true);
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
            }
        }
    }
    return best;
}

// The time test, made by every search layer: true once the search must
// stop. The clock and the front end's callback (which handles input that
// arrived meanwhile) are consulted only once per 1024 nodes.
bool SearchWorker::OutOfTime() {
    if (isOutOfTime) return true;
    if (limits.nodes != 0 && nodeCount >= limits.nodes && finishedDepth >= limits.nodesMinDepth)
        return isOutOfTime = true;
    if (nodeCount % TIME_CHECK_INTERVAL != 0) return false;
    if (stopSignal != nullptr) {
        // A helper reads neither clock nor input: it stops with the main
        // thread, and shows its progress for the node totals meanwhile.
        publishedNodes.store(nodeCount, std::memory_order_relaxed);
        isOutOfTime = stopSignal->load(std::memory_order_relaxed);
        return isOutOfTime;
    }
    const int32_t elapsed = startTime.MilliSecs();
    const int32_t limit = easyMove ? limits.minTime : hardMove ? limits.maxTime : limits.time;
    isOutOfTime = elapsed > limit;
    if (isOutOfTime) return true;
    if (owner->callbackFunction != nullptr) {
        isOutOfTime = owner->callbackFunction(owner, owner->callbackData);
        return isOutOfTime;
    }
    return false;
}

// Records a move as the first of the line at the current ply, followed by
// the line found below it. Lines under a null move are never recorded.
void SearchWorker::UpdatePV(const SimpleMove& m) {
    if (ply >= DEEPEST_PLY || nullMoveCount > 0) return;
    const uint32_t p = ply;
    PVLine& line = pv[p];
    const PVLine& below = pv[p + 1];
    line.moves[p] = m;
    for (uint32_t j = p + 1; j < below.length; j++) line.moves[j] = below.moves[j];
    line.length = below.length;
}

// Only the main thread's lines are printed.
void SearchWorker::PrintPV(int32_t depth, int32_t score, const char* label) {
    if (threadIndex == 0) owner->PrintPV(depth, score, label);
}

// The principal variation pv[0] as a line of the search: its kind read
// from the label, or from the root window when a new best move has none.
void Engine::PrintPV(int32_t depth, int32_t score, const char* label) {
    const SearchWorker& w = mainWorker();
    int kind = SCORE_EXACT;
    if (label[0] == '+') kind = SCORE_LOWER;
    else if (label[0] == '-') kind = SCORE_UPPER;
    else if (label[0] == '\0')
        kind = score >= w.rootBeta ? SCORE_LOWER : score <= w.rootAlpha ? SCORE_UPPER : SCORE_EXACT;
    ShowLine(depth, score, kind, label, w.pv[0]);
}

// ---- Main search ------------------------------------------------------------

// Endgame knowledge for positions of few pieces: an exact value settles the
// node; a bound either settles it or narrows the window. Returns true with
// the node's score in `result` when the node is settled.
bool SearchWorker::ApplyRecognizer(int32_t& alpha, int32_t& beta, int32_t& result) {
    if (searchPos.SideCount[WHITE] + searchPos.SideCount[BLACK] > RECOGNIZER_PIECES) return false;
    const int32_t r = Recognize(searchPos);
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
int32_t SearchWorker::Search(int32_t depth, int32_t alpha, int32_t beta, bool nullAllowed) {
    const uint32_t p = ply;
    const colorT side = searchPos.SideToMove;

    // Step 1-3: the horizon and the deepest ply.
    if (p < DEEPEST_PLY) pv[p].length = p;
    // The caller has set inCheck[p] for this position.
    if (depth <= 0) return Quiesce(alpha, beta, nullptr, inCheck[p] ? IN_CHECK : NOT_IN_CHECK);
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
    // window.
    int32_t known;
    if (ApplyRecognizer(alpha, beta, known)) return known;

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
            // Internal iterative deepening: a shallower search leaves a best
            // move in the table and in the killer and history tables.
            if (nullAllowed && nullMoveCount == 0 && options.useIID) {
                const int32_t v = Search(depth - IID_REDUCTION, alpha, beta, nullAllowed);
                if (v < alpha) Search(depth - IID_REDUCTION, -MATE_SCORE, alpha + 1, nullAllowed);
            }
            break;
        case PROBE_TOO_SHALLOW: break;
        }
    }

    // Step 8-10: null move and the extensions it and a check give.
    int32_t ext = 0;
    if (nullAllowed && !inCheck[p] && depth >= NULL_MOVE_MIN_DEPTH &&
        piecesBesidesPawns(searchPos, side) >= NULL_MOVE_MIN_PIECES) {
        // Passing: if the opponent still cannot reach beta, a real move will.
        const squareT savedEnPassant = searchPos.EnPassantSquare;
        searchPos.EnPassantSquare = NO_SQUARE;
        searchPos.SideToMove = color_Flip(side);
        nullMoveCount++;
        const int32_t reduction = depth > NULL_MOVE_SWITCH_DEPTH ? NULL_MOVE_DEEP_REDUCTION : NULL_MOVE_REDUCTION;
        const int32_t v = -Search(depth - 1 - reduction, -beta, -beta + 1, false);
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

        // Futility pruning near the horizon: a quiet position that stays far
        // below alpha after this move is not worth searching.
        if (options.pruning && e == 0 && p >= FUTILITY_MIN_PLY && depth <= FUTILITY_DEPTH && !givesCheck &&
            alpha <= MATE_THRESHOLD && !singleReply && piecesBesidesPawns(searchPos, WHITE) > 1 &&
            piecesBesidesPawns(searchPos, BLACK) > 1) {
            const int32_t mat =
                materialOf(searchPos.MaterialCount, side) - materialOf(searchPos.MaterialCount, color_Flip(side));
            if ((depth == 1 && mat + FUTILITY_MARGIN_1 < alpha) || (depth == 2 && mat + FUTILITY_MARGIN_2 < alpha)) {
                UndoMove(m);
                if (i == 0 && onlyHashMove) completeList(i);
                continue;
            }
        }

        int32_t v;
        if (i == 0) {
            v = -Search(depth - 1 + e, -beta, -alpha, true);
        } else {
            v = -Search(depth - 1 + e, -alpha - 1, -alpha, true);
            if (v > alpha && v < beta) v = -Search(depth - 1 + e, -beta, -v, true);
        }
        UndoMove(m);

        if (v >= beta) {
            IncHistoryValue(m, depth * depth);
            AddKillerMove(m);
            StoreHash(depth, SCORE_LOWER, v, &m, singleReply);
            return beta;
        }
        if (v > alpha) {
            alpha = v;
            bestMove = m;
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
    IncHistoryValue(bestMove, depth * depth);
    AddKillerMove(bestMove);
    StoreHash(depth, SCORE_EXACT, alpha, &bestMove, singleReply);
    return alpha;
}

// After a move has been made: is the side now to move in check? Direct
// checks are read from the moved piece's type and destination, discovered
// ones from the line between the king and the origin square.
bool SearchWorker::MoveGivesCheck(const SimpleMove* m) {
    if (m == nullptr) return searchPos.IsKingInCheck();
    const Position& pos = searchPos;
    const colorT s = pos.SideToMove;
    const squareT k = pos.GetKingSquare();
    const pieceT t = m->Promotion != EMPTY ? m->Promotion : piece_Type(m->Piece);

    switch (t) {
    case KING:
        // Castling (so marked by making it): the rook may give check.
        if (m->CaptureSquare == NO_SQUARE) return pos.IsAttacked(color_Flip(s), k);
        break;
    case PAWN:
        if (piece_Type(m->Captured) == PAWN && square_Rank(m->CaptureSquare) == square_Rank(m->From)) {
            // En passant uncovers two squares at once: test fully.
            return pos.IsKingInCheck();
        }
        if (s == WHITE) {
            if (pos.MaterialCount[BP] > 0 &&
                (pos.PieceOn[SquareStep[k][UP_LEFT]] == BP || pos.PieceOn[SquareStep[k][UP_RIGHT]] == BP)) {
                return true;
            }
        } else {
            if (pos.MaterialCount[WP] > 0 &&
                (pos.PieceOn[SquareStep[k][DOWN_LEFT]] == WP || pos.PieceOn[SquareStep[k][DOWN_RIGHT]] == WP)) {
                return true;
            }
        }
        break;
    case KNIGHT:
        if (square_IsKnightHop(m->To, k)) return true;
        break;
    default: {
        const directionT d = SquareDirection[k][m->To];
        if (d != NO_DIRECTION && pos.IsKingInCheckDir(d)) return true;
        break;
    }
    }

    const directionT d = SquareDirection[k][m->From];
    return d != NO_DIRECTION && pos.IsKingInCheckDir(d);
}
