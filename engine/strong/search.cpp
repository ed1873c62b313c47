// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search: iterative deepening, the root, the main alpha-beta
// search with its pruning, reductions and extensions, and the quiescence
// search. Its steps are numbered as they run at a node.
#include "engine/strong/search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/strong/endgame.h"
#include "engine/strong/evaluate.h"
#include "engine/strong/movegen.h"
#include "engine/strong/picker.h"

namespace strong {

namespace {

// ---- Knobs

// Aspiration windows: the first half-width, grown by half each failure.
constexpr int ASPIRATION_DELTA = 16;
constexpr int ASPIRATION_MIN_DEPTH = 4;

// Razoring: a position this far below alpha (per ply, plus the base) is
// worth a capture search only.
constexpr int RAZOR_MAX_DEPTH = 3;
constexpr int RAZOR_BASE = 250;
constexpr int RAZOR_PER_PLY = 200;

// Reverse futility: a position this far above beta (per ply, less when the
// side improves) stays above it.
constexpr int RFP_MAX_DEPTH = 8;
constexpr int RFP_PER_PLY = 80;

// The null move: searched shallower by a base, a share of the depth and
// the margin of the evaluation over beta; verified from this depth on.
constexpr int NULL_MOVE_MIN_DEPTH = 3;
constexpr int NULL_MOVE_BASE = 3;
constexpr int NULL_MOVE_DEPTH_DIVISOR = 3;
constexpr int NULL_MOVE_MARGIN_DIVISOR = 200;
constexpr int NULL_MOVE_MAX_MARGIN_PLIES = 3;
constexpr int NULL_MOVE_VERIFY_DEPTH = 14;

// ProbCut: a capture that beats beta by this margin in a shallow search
// would beat beta in the full one.
constexpr int PROBCUT_MIN_DEPTH = 5;
constexpr int PROBCUT_MARGIN = 200;
constexpr int PROBCUT_IMPROVING = 50;
constexpr int PROBCUT_REDUCTION = 4;

// Internal iterative reduction: a node without a table move, this deep.
constexpr int IIR_MIN_DEPTH = 4;

// Late-move pruning counts, futility and exchange margins near the leaves.
constexpr int LMP_BASE = 3;
constexpr int FUTILITY_BASE = 100;
constexpr int FUTILITY_PER_PLY = 120;
constexpr int FUTILITY_MAX_DEPTH = 12;
constexpr int CAPTURE_FUTILITY_BASE = 200;
constexpr int CAPTURE_FUTILITY_PER_PLY = 180;
constexpr int CAPTURE_FUTILITY_MAX_DEPTH = 7;
constexpr int HISTORY_PRUNING_DEPTH = 5;
constexpr int HISTORY_PRUNING_MARGIN = 3000;
constexpr int SEE_QUIET_MARGIN = 25;    // times the square of the depth
constexpr int SEE_CAPTURE_MARGIN = 90;  // per ply

// Singular extensions: from this depth, with a table entry this close.
constexpr int SINGULAR_MIN_DEPTH = 6;
constexpr int SINGULAR_TT_DEPTH_MARGIN = 3;
constexpr int DOUBLE_EXTENSION_MARGIN = 20;
constexpr int MAX_DOUBLE_EXTENSIONS = 6;

// Late-move reductions: base + ln(depth) ln(move) / divisor plies.
constexpr double LMR_BASE = 0.8;
constexpr double LMR_DIVISOR = 2.2;
constexpr int LMR_HISTORY_DIVISOR = 10000;

// History bonuses grow with the depth, up to a bound.
constexpr int HISTORY_BONUS_PER_PLY = 160;
constexpr int HISTORY_BONUS_BASE = -60;
constexpr int HISTORY_BONUS_MAX = 1600;

// Quiescence: futility over the stand-pat score, and the exchange margin.
constexpr int QS_FUTILITY_MARGIN = 200;
constexpr int QS_SEE_MARGIN = -60;

// The evaluation's correction by pawn structure: weight of a new sample,
// its bound.
constexpr int CORRECTION_WEIGHT_MAX = 256;
constexpr int CORRECTION_MAX = 8192;

// Time: no iteration starts after this share of the soft limit.
constexpr double ITERATION_SHARE = 0.7;

// The clock and the input are looked at once every this many nodes.
constexpr uint64_t CHECK_INTERVAL = 1024;

int Reductions[MAX_PLY][64];

bool initReductions() {
    for (int d = 1; d < MAX_PLY; d++)
        for (int m = 1; m < 64; m++) Reductions[d][m] = int(LMR_BASE + std::log(d) * std::log(m) / LMR_DIVISOR);
    return true;
}
const bool reductionsReady = initReductions();

int reduction(int depth, int moveCount) { return Reductions[std::min(depth, MAX_PLY - 1)][std::min(moveCount, 63)]; }

int historyBonus(int depth) { return std::min(HISTORY_BONUS_PER_PLY * depth + HISTORY_BONUS_BASE, HISTORY_BONUS_MAX); }

// Mate scores in the table count from the position stored, not the root.
int toTable(int v, int ply) { return v >= MATE_BOUND ? v + ply : v <= -MATE_BOUND ? v - ply : v; }
int fromTable(int v, int ply) {
    if (v == NO_SCORE) return NO_SCORE;
    return v >= MATE_BOUND ? v - ply : v <= -MATE_BOUND ? v + ply : v;
}

// The classic board's piece types by the strong board's.
constexpr pieceT ClassicType[7] = {EMPTY, PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};

// The classic board's record of a strong move on the given board.
SimpleMove classicMove(const Board& b, Move m) {
    SimpleMove s{};
    const Piece p = b.MovedPiece(m);
    s.Piece = piece_Make(colorOf(p), ClassicType[typeOf(p)]);
    s.From = squareT(m.From());
    s.To = squareT(m.To());
    s.Promotion = m.Kind() == Promotion ? ClassicType[m.PromotionType()] : EMPTY;
    if (m.Kind() == Castling) {
        // The classic board writes castling as the king's two-file step when
        // it is one (standard chess), else as the king onto its rook, as
        // this board does.
        const Square kingTo = makeSquare(m.To() > m.From() ? 6 : 2, rankOf(m.From()));
        if (square_FyleDiff(squareT(m.From()), squareT(kingTo)) == 2) s.To = squareT(kingTo);
    }
    return s;
}

// The strong move of a legal classic move, MoveNone when none matches.
Move strongMove(const Board& b, const SimpleMove& s) {
    MoveBuffer legal;
    GenerateLegal(b, legal);
    for (const ScoredMove& sm : legal) {
        const SimpleMove c = classicMove(b, sm.move);
        if (c.From == s.From && c.To == s.To && c.Promotion == s.Promotion) return sm.move;
    }
    return MoveNone;
}

}  // namespace

// ---- Set-up ---------------------------------------------------------------------

Worker::Worker(Search& o, uint32_t index)
    : owner(o), threadIndex(index), histories(new Histories), pawnCache(new PawnCache()) {
    histories->Clear();
}

Search::Search(Engine& e) : engine(e) {}

Search::~Search() = default;

bool Search::SetTableBytes(size_t bytes) { return table.Resize(bytes); }

void Search::Clear() {
    table.Clear();
    for (auto& w : workers) w->histories->Clear();
}

void Search::prepareWorkers(uint32_t threads) {
    if (threads == 0) threads = 1;
    if (workers.size() > threads) workers.resize(threads);
    try {
        while (workers.size() < threads) workers.push_back(std::make_unique<Worker>(*this, uint32_t(workers.size())));
    } catch (const std::bad_alloc&) {}
}

// The game from its first recorded position, so that repetitions of the
// game count; then the root moves.
bool Search::setUpWorker(Worker& w, const Game& game, const ::MoveList& list) {
    Position start;
    start.CopyFrom(game.gamePos);
    for (size_t i = game.gameMoves.size(); i > 0; i--) {
        SimpleMove m = game.gameMoves[i - 1];
        start.UndoSimpleMove(m);
    }
    try {
        w.gameStates.resize(game.gameMoves.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!w.board.SetFromPosition(start, w.gameStates[0])) return false;
    for (size_t i = 0; i < game.gameMoves.size(); i++) {
        const Move m = strongMove(w.board, game.gameMoves[i]);
        if (m == MoveNone) return false;
        w.board.DoMove(m, w.gameStates[i + 1]);
    }
    w.rootMoves.clear();
    for (uint32_t i = 0; i < list.Size(); i++) {
        const Move m = strongMove(w.board, list.Get(i));
        if (m == MoveNone) continue;
        RootMove rm;
        rm.move = m;
        w.rootMoves.push_back(rm);
    }
    return !w.rootMoves.empty();
}

// ---- The search of the engine's request ---------------------------------------------

int32_t Search::Think(const Game& game, ::MoveList& list, const SearchRequest& request, uint32_t threads,
                      HelperPool& pool) {
    startTime.setTimer();
    limits = request.limits;
    lines = std::clamp<uint32_t>(request.lines, 1, MAX_PV_LINES);
    callback = request.callback;
    callbackData = request.callbackData;
    stoppedByLimit = false;
    finishedDepth = 0;
    completedLines = 0;
    completedDepth = 0;
    pv.length = 0;
    lastBestMove = MoveNone;
    bestMoveStability = 0;
    bestMoveChanges = 0;
    softLimit = limits.time;
    stopSignal.store(false, std::memory_order_relaxed);
    table.NewSearch();

    if (list.Size() == 0) return engine.GamePosition().IsKingInCheck() ? -MATE_SCORE : 0;
    // Several lines are searched by the main thread alone.
    prepareWorkers(lines > 1 ? 1 : threads);
    uint32_t ready = 0;
    for (auto& w : workers) {
        if (!setUpWorker(*w, game, list)) break;
        ready++;
    }
    if (ready == 0) return 0;
    workers.resize(ready);
    for (auto& w : workers) {
        w->nodes = 0;
        w->publishedNodes.store(0, std::memory_order_relaxed);
        w->completedDepth = 0;
        w->stopped = false;
    }

    Worker& main = *workers[0];
    if (workers.size() > 1 && pool.Size() >= workers.size() - 1) {
        pool.Start(
            [](void* context, uint32_t helper) {
                Search* s = static_cast<Search*>(context);
                if (helper < s->workers.size()) s->workers[helper]->IterativeDeepening();
            },
            this);
    }
    main.IterativeDeepening();
    stopSignal.store(true, std::memory_order_relaxed);
    pool.Wait();

    // The deepest iteration any thread finished gives the move; on equal
    // depth the main thread's stands.
    const Worker* best = &main;
    for (size_t i = 1; i < workers.size(); i++) {
        const Worker& h = *workers[i];
        if (h.completedDepth > best->completedDepth && h.rootMoves[0].pvLength > 0) best = &h;
    }
    const RootMove& rm = best->rootMoves[0];
    toClassicLine(*best, rm, pv);
    finishedDepth = uint32_t(main.completedDepth);
    if (pv.length > 0) {
        const int32_t index = list.Find(pv.moves[0]);
        if (index > 0) list.MoveToFront(uint32_t(index));
    }
    return rm.score == -INFINITE ? rm.previousScore : rm.score;
}

void Search::SetTimeLimits(int32_t time, int32_t minTime, int32_t maxTime) {
    limits.time = time;
    limits.minTime = minTime;
    limits.maxTime = maxTime;
    softLimit = time;
}

uint64_t Search::Nodes() const {
    uint64_t total = 0;
    for (const auto& w : workers) total += w->publishedNodes.load(std::memory_order_relaxed);
    if (!workers.empty()) total += workers[0]->nodes - workers[0]->publishedNodes.load(std::memory_order_relaxed);
    return total;
}

SearchProgress Search::Progress() const {
    SearchProgress p{};
    if (workers.empty()) return p;
    const Worker& w = *workers[0];
    p.depth = uint32_t(w.rootDepth);
    p.moveCount = uint32_t(w.rootMoves.size());
    return p;
}

void Search::toClassicLine(const Worker& w, const RootMove& rm, PVLine& out) {
    Board b = w.board;
    StateInfo states[MAX_PLY];
    out.length = 0;
    for (int i = 0; i < rm.pvLength && i < int(::MAX_PLY); i++) {
        const Move m = rm.pv[i];
        if (!b.IsPseudoLegal(m) || !b.IsLegal(m)) break;
        out.moves[out.length++] = classicMove(b, m);
        b.DoMove(m, states[i]);
    }
}

SimpleMove Search::TableMoveAfter(const Game& game, const SimpleMove& move) {
    SimpleMove none{};
    none.From = NO_SQUARE;
    prepareWorkers(1);
    if (workers.empty()) return none;
    Worker& w = *workers[0];
    ::MoveList list;
    list.Push(move);
    if (!setUpWorker(w, game, list)) return none;
    StateInfo st;
    w.board.DoMove(w.rootMoves[0].move, st);
    TTData data;
    if (!table.Probe(w.board.HashKey(), data) || data.move == 0) return none;
    const Move m(data.move);
    if (!w.board.IsPseudoLegal(m) || !w.board.IsLegal(m)) return none;
    return classicMove(w.board, m);
}

// ---- Time ------------------------------------------------------------------------

bool Search::outOfTime(int completed) {
    // A node limit counts from the iteration it names on.
    if (limits.nodes != 0 && Nodes() >= limits.nodes && completed >= int(limits.nodesMinDepth))
        return stoppedByLimit = true;
    const int32_t elapsed = startTime.MilliSecs();
    // The soft limit ends iterations; only the longest time stops one.
    const int32_t hard = limits.exactTime ? limits.time : limits.maxTime;
    if (elapsed > hard) return stoppedByLimit = true;
    if (callback != nullptr && callback(&engine, callbackData)) return stoppedByLimit = true;
    return false;
}

// After an iteration of the main thread: the time it may still spend
// follows the best move's stability, the score's fall and the share of the
// nodes the best move took.
bool Search::iterationWorthStarting(const Worker& w, int depth) {
    if (limits.exactTime || depth < 4) return true;
    const RootMove& best = w.rootMoves[0];
    if (best.move == lastBestMove) bestMoveStability = std::min(bestMoveStability + 1, 10);
    else bestMoveStability = 0;
    lastBestMove = best.move;
    const double stability = 1.35 - 0.07 * bestMoveStability;
    const int fall = previousScores[0] - best.score;
    const double falling = std::clamp(1.0 + fall / 200.0, 0.7, 1.6);
    uint64_t total = 0;
    for (const RootMove& rm : w.rootMoves) total += rm.nodes;
    const double share = total > 0 ? double(best.nodes) / double(total) : 0.5;
    const double effort = std::clamp(1.6 - share, 0.6, 1.4);
    softLimit = int32_t(std::min<double>(limits.maxTime, limits.time * stability * falling * effort));
    for (int i = 3; i > 0; i--) previousScores[i] = previousScores[i - 1];
    previousScores[0] = best.score;
    return startTime.MilliSecs() < softLimit * ITERATION_SHARE;
}

bool Worker::CheckStop() {
    if (stopped) return true;
    if (nodes % CHECK_INTERVAL != 0) return false;
    publishedNodes.store(nodes, std::memory_order_relaxed);
    if (threadIndex != 0) return stopped = owner.stopSignal.load(std::memory_order_relaxed);
    // A search stops only after its first iteration: a move of one ply at
    // least, whatever the limits.
    if (completedDepth == 0 && rootDepth <= 1) return false;
    return stopped = owner.outOfTime(completedDepth);
}

// ---- Output ----------------------------------------------------------------------

void Search::reportLine(Worker& w, int depth, int score, int kind, const char* label, int line) {
    if (w.threadIndex != 0) return;
    PVLine classic;
    toClassicLine(w, w.rootMoves[size_t(line)], classic);
    if (lines > 1) {
        engine.ShowLine(depth, score, kind, label, classic);
        return;
    }
    engine.ShowLine(depth, score, kind, label, classic);
}

void Search::reportIterationLines(Worker& w, int depth) {
    if (w.threadIndex != 0) return;
    const uint32_t count = std::min<uint32_t>(lines, uint32_t(w.rootMoves.size()));
    if (count <= 1) {
        reportLine(w, depth, w.rootMoves[0].score, SCORE_EXACT, ">>>", 0);
        return;
    }
    completedLines = count;
    completedDepth = uint32_t(depth);
    for (uint32_t k = 0; k < count; k++) {
        completedScore[k] = w.rootMoves[k].score;
        toClassicLine(w, w.rootMoves[k], completedLine[k]);
    }
    engine.ShowLines(depth, completedScore, completedLine, count);
}

// ---- Iterative deepening -----------------------------------------------------------

void Worker::IterativeDeepening() {
    (void)reductionsReady;
    if (owner.useNetwork) RefreshAccumulators();
    std::memset(static_cast<void*>(stack), 0, sizeof(stack));
    for (int i = 0; i < STACK_OFFSET; i++) stack[i].continuation = &histories->continuation[0][0].table[0][0];
    for (Stack& s : stack) s.staticEval = NO_SCORE;
    for (Stack& s : stack) s.continuation = &histories->continuation[0][0].table[0][0];
    selDepth = 0;
    completedDepth = 0;
    nmpMinPly = 0;
    const int deepest = threadIndex == 0
                            ? std::min<int>(int(owner.limits.depth == 0 ? MAX_DEPTH : owner.limits.depth), MAX_DEPTH)
                            : MAX_DEPTH;
    const int lineCount = std::min<int>(int(owner.lines), int(rootMoves.size()));
    int score = -INFINITE;

    for (rootDepth = 1 + int(threadIndex % 2 == 1 && threadIndex > 0); rootDepth <= deepest; rootDepth++) {
        for (RootMove& rm : rootMoves) rm.previousScore = rm.score;
        for (pvIndex = 0; pvIndex < lineCount; pvIndex++) {
            selDepth = 0;
            RootMove& line = rootMoves[size_t(pvIndex)];
            int alpha = -INFINITE, beta = INFINITE;
            int delta = ASPIRATION_DELTA;
            if (rootDepth >= ASPIRATION_MIN_DEPTH && line.previousScore != -INFINITE) {
                const int avg = line.averageScore == -INFINITE ? line.previousScore : line.averageScore;
                delta = ASPIRATION_DELTA + avg * avg / 16384;
                alpha = std::max(avg - delta, -INFINITE);
                beta = std::min(avg + delta, INFINITE);
            }
            for (;;) {
                score = Negamax<true>(rootDepth, alpha, beta, 0, false);
                // The best move first; the others keep their order.
                std::stable_sort(rootMoves.begin() + pvIndex, rootMoves.end(),
                                 [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
                if (stopped) break;
                // A bound in the mate range would read as a mate at a wrong
                // distance: only other bounds are shown.
                const bool shown = lineCount == 1 && std::abs(score) < MATE_BOUND && owner.startTime.MilliSecs() > 1000;
                if (score <= alpha) {
                    beta = (alpha + beta) / 2;
                    alpha = std::max(score - delta, -INFINITE);
                    if (shown) owner.reportLine(*this, rootDepth, score, SCORE_UPPER, "--", 0);
                } else if (score >= beta) {
                    beta = std::min(score + delta, INFINITE);
                    if (shown) owner.reportLine(*this, rootDepth, score, SCORE_LOWER, "++", 0);
                } else {
                    break;
                }
                delta += delta / 2;
            }
            std::stable_sort(rootMoves.begin(), rootMoves.begin() + pvIndex + 1,
                             [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
            if (stopped) break;
        }
        if (stopped) break;
        completedDepth = rootDepth;
        for (RootMove& rm : rootMoves)
            if (rm.score != -INFINITE)
                rm.averageScore = rm.averageScore == -INFINITE ? rm.score : (rm.score + rm.averageScore) / 2;
        if (threadIndex != 0) continue;

        owner.finishedDepth = uint32_t(rootDepth);
        owner.reportIterationLines(*this, rootDepth);
        const int best = rootMoves[0].score;
        // A mate no further than half the depth searched is taken as found: the
        // shallower iterations have had their chance at a shorter one.
        if (best >= MATE_BOUND && 2 * (MATE - best) <= rootDepth) break;
        if (best <= -MATE_BOUND && 2 * (MATE + best) <= rootDepth) break;
        if (owner.limits.mate != 0 && best >= MATE_BOUND && (MATE - best + 1) / 2 <= int(owner.limits.mate)) break;
        if (!owner.iterationWorthStarting(*this, rootDepth)) break;
    }
    publishedNodes.store(nodes, std::memory_order_relaxed);
}

void Worker::UpdatePV(int ply, Move m) {
    pvTable[ply][ply] = m;
    for (int i = ply + 1; i < pvLength[ply + 1]; i++) pvTable[ply][i] = pvTable[ply + 1][i];
    pvLength[ply] = std::max(pvLength[ply + 1], ply + 1);
}

int Worker::Evaluate(int ply) {
    int known;
    if (EvaluateKnownEnding(board, known)) return known;
    if (!owner.useNetwork) return strong::Evaluate(board, pawnCache.get());
    UpdateAccumulators(ply);
    return nnue::Evaluate(accumulators[ply], board.SideToMove(), popCount(board.Pieces()));
}

// ---- The network's first layer, ply by ply -------------------------------------------

void Worker::MakeMove(Move m, int ply, bool givesCheck) {
    board.DoMove(m, searchStates[ply], givesCheck);
    accumulatorReady[ply + 1][White] = accumulatorReady[ply + 1][Black] = false;
    kingSquares[ply + 1][White] = board.KingSquare(White);
    kingSquares[ply + 1][Black] = board.KingSquare(Black);
}

void Worker::MakeNullMove(int ply) {
    board.DoNullMove(searchStates[ply]);
    accumulatorReady[ply + 1][White] = accumulatorReady[ply + 1][Black] = false;
    kingSquares[ply + 1][White] = kingSquares[ply][White];
    kingSquares[ply + 1][Black] = kingSquares[ply][Black];
}

// The pieces of the board as the network reads them.
static int boardPieces(const Board& board, nnue::PieceSquare* out) {
    int n = 0;
    Bitboard b = board.Pieces();
    while (b) {
        const Square s = popLsb(b);
        const Piece p = board.PieceOn(s);
        out[n++] = {int(colorOf(p)), int(typeOf(p)), s};
    }
    return n;
}

void Worker::RefreshAccumulators() {
    nnue::PieceSquare pieces[32];
    const int count = boardPieces(board, pieces);
    kingSquares[0][White] = board.KingSquare(White);
    kingSquares[0][Black] = board.KingSquare(Black);
    const int kings[2] = {kingSquares[0][White], kingSquares[0][Black]};
    nnue::Refresh(accumulators[0], pieces, count, kings);
    accumulatorReady[0][White] = accumulatorReady[0][Black] = true;
}

// Each perspective's sums at the ply: from the nearest ply below whose sums
// are known, move by move through the pieces each move changed; or afresh
// from the board when one of those moves took the perspective's king to
// other inputs.
void Worker::UpdateAccumulators(int ply) {
    const nnue::Network& net = nnue::Current();
    for (const Color c : {White, Black}) {
        if (accumulatorReady[ply][c]) continue;
        int known = ply;
        bool refresh = false;
        while (!accumulatorReady[known][c]) {
            if (!net.SameInputs(c, kingSquares[known - 1][c], kingSquares[known][c])) {
                refresh = true;
                break;
            }
            known--;
        }
        if (refresh) {
            nnue::PieceSquare pieces[32];
            const int count = boardPieces(board, pieces);
            net.Refresh(accumulators[ply], c, pieces, count, kingSquares[ply][c]);
            accumulatorReady[ply][c] = true;
            continue;
        }
        for (int k = known + 1; k <= ply; k++) {
            // The move into ply k was made with the state record of ply k - 1.
            const DirtyPieces& d = searchStates[k - 1].dirty;
            nnue::PieceSquare added[3], removed[3];
            int addedCount = 0, removedCount = 0;
            for (int i = 0; i < d.count; i++) {
                const DirtyPiece& e = d.entry[i];
                if (e.from == e.to) continue;
                const int color = colorOf(e.piece), type = typeOf(e.piece);
                if (e.from != SquareNone) removed[removedCount++] = {color, type, e.from};
                if (e.to != SquareNone) added[addedCount++] = {color, type, e.to};
            }
            net.Update(accumulators[k - 1], accumulators[k], c, added, addedCount, removed, removedCount,
                       kingSquares[k][c]);
            accumulatorReady[k][c] = true;
        }
    }
}

void Worker::UpdateContinuation(int ply, Piece piece, Square to, int bonus) {
    for (int back : {1, 2, 4}) {
        if (ply - back < -STACK_OFFSET) break;
        Stack& prev = stack[ply - back + STACK_OFFSET];
        if (prev.inCheck && back > 2) break;
        if (!prev.currentMove.IsOk()) continue;
        prev.continuation->table[piece][to].Update(back == 4 ? bonus / 2 : bonus);
    }
}

void Worker::UpdateQuietStats(int ply, Move best, int bonus, const Move* quiets, int quietCount) {
    Stack& ss = stack[ply + STACK_OFFSET];
    const Color us = board.SideToMove();
    if (ss.killers[0] != best) {
        ss.killers[1] = ss.killers[0];
        ss.killers[0] = best;
    }
    histories->main.At(us, best).Update(bonus);
    UpdateContinuation(ply, board.MovedPiece(best), best.To(), bonus);
    for (int i = 0; i < quietCount; i++) {
        histories->main.At(us, quiets[i]).Update(-bonus);
        UpdateContinuation(ply, board.MovedPiece(quiets[i]), quiets[i].To(), -bonus);
    }
    const Stack& prev = stack[ply - 1 + STACK_OFFSET];
    if (ply > 0 && prev.currentMove.IsOk()) {
        const Square prevTo = prev.currentMove.To();
        histories->counters.At(board.PieceOn(prevTo), prevTo) = best;
    }
}

// ---- The main search ---------------------------------------------------------------

template <bool PV>
int Worker::Negamax(int depth, int alpha, int beta, int ply, bool cutNode) {
    const bool root = ply == 0;
    if (depth <= 0) return Quiesce<PV>(alpha, beta, ply);

    Stack* ss = &stack[ply + STACK_OFFSET];
    const Color us = board.SideToMove();
    const bool inCheck = board.InCheck();
    ss->inCheck = inCheck;
    if (PV) pvLength[ply] = ply;
    if (PV && selDepth < ply + 1) selDepth = ply + 1;

    // Step 1: the node, the clock, draws and the deepest ply.
    nodes++;
    if (CheckStop()) return 0;
    if (!root) {
        if (board.IsDraw(ply)) return 0;
        if (ply >= MAX_PLY - 1) return inCheck ? 0 : Evaluate(ply);
        // Step 2: no mate is shorter than one already found.
        alpha = std::max(matedIn(ply), alpha);
        beta = std::min(mateIn(ply + 1), beta);
        if (alpha >= beta) return alpha;
    }
    (ss + 1)->killers[0] = (ss + 1)->killers[1] = MoveNone;
    (ss + 1)->excludedMove = MoveNone;
    ss->cutoffCount = 0;
    (ss + 2)->cutoffCount = 0;

    // Step 3: the table. A singular search of the node (excluded move)
    // neither takes nor leaves a result.
    const Move excluded = ss->excludedMove;
    const Key key = board.HashKey();
    TTData tte{};
    const bool ttHit = excluded == MoveNone && owner.table.Probe(key, tte);
    const int ttScore = ttHit ? fromTable(tte.score, ply) : NO_SCORE;
    Move ttMove = root ? rootMoves[size_t(pvIndex)].move : ttHit ? Move(tte.move) : MoveNone;
    if (excluded == MoveNone) ss->ttPv = PV || (ttHit && tte.pv);
    if (!PV && ttHit && excluded == MoveNone && tte.depth >= depth && ttScore != NO_SCORE &&
        (tte.bound & (ttScore >= beta ? BoundLower : BoundUpper)) && board.Rule50() < 90) {
        if (ttMove != MoveNone && ttScore >= beta && !board.IsNoisy(ttMove) && board.IsPseudoLegal(ttMove))
            UpdateQuietStats(ply, ttMove, historyBonus(depth), nullptr, 0);
        return ttScore;
    }

    // Step 4: the static evaluation, corrected by what searches of this
    // pawn structure found, and whether it rose since the side's last move.
    int rawEval = NO_SCORE, eval = NO_SCORE;
    bool improving = false;
    if (inCheck) {
        ss->staticEval = NO_SCORE;
    } else if (excluded != MoveNone) {
        eval = ss->staticEval;
    } else {
        rawEval = ttHit && tte.eval != TranspositionTable::EvalNone ? tte.eval : Evaluate(ply);
        const int correction = histories->correction.At(us, board.PawnKey()) / CorrectionHistory::GRAIN;
        eval = ss->staticEval = std::clamp(rawEval + correction, -MATE_BOUND + 1, MATE_BOUND - 1);
        if (ttHit && ttScore != NO_SCORE && (tte.bound & (ttScore > eval ? BoundLower : BoundUpper))) eval = ttScore;
        if (!ttHit)
            owner.table.Store(key, NO_SCORE, int16_t(rawEval), 0, TranspositionTable::DepthNone, BoundNone, ss->ttPv);
    }
    if (!inCheck) {
        const Stack& two = stack[ply - 2 + STACK_OFFSET];
        const Stack& four = stack[ply - 4 + STACK_OFFSET];
        if (ply >= 2 && two.staticEval != NO_SCORE) improving = ss->staticEval > two.staticEval;
        else if (ply >= 4 && four.staticEval != NO_SCORE) improving = ss->staticEval > four.staticEval;
    }

    if (!PV && !inCheck && excluded == MoveNone) {
        // Step 5: razoring.
        if (depth <= RAZOR_MAX_DEPTH && alpha < MATE_BOUND && eval + RAZOR_BASE + RAZOR_PER_PLY * depth < alpha) {
            const int v = Quiesce<false>(alpha - 1, alpha, ply);
            if (v < alpha && v > -MATE_BOUND) return v;
        }
        // Step 6: reverse futility.
        if (depth <= RFP_MAX_DEPTH && !ss->ttPv && eval - RFP_PER_PLY * (depth - improving) >= beta &&
            eval < MATE_BOUND && beta > -MATE_BOUND)
            return eval;

        // Step 7: the null move, where the evaluation reaches beta and the
        // side has pieces besides pawns.
        if (cutNode && depth >= NULL_MOVE_MIN_DEPTH && eval >= beta && ss->staticEval >= beta &&
            (ss - 1)->currentMove != MoveNull && board.NonPawnMaterial(us) > 0 && ply >= nmpMinPly &&
            beta > -MATE_BOUND) {
            const int r = NULL_MOVE_BASE + depth / NULL_MOVE_DEPTH_DIVISOR +
                          std::min((eval - beta) / NULL_MOVE_MARGIN_DIVISOR, NULL_MOVE_MAX_MARGIN_PLIES);
            ss->currentMove = MoveNull;
            ss->continuation = &histories->continuation[0][0].table[0][0];
            MakeNullMove(ply);
            int v = -Negamax<false>(depth - r, -beta, -beta + 1, ply + 1, false);
            board.UndoNullMove();
            if (stopped) return 0;
            if (v >= beta && v < MATE_BOUND) {
                if (nmpMinPly != 0 || depth < NULL_MOVE_VERIFY_DEPTH) return v;
                // Deep down, a search without the null move confirms it.
                nmpMinPly = ply + 3 * (depth - r) / 4;
                const int verified = Negamax<false>(depth - r, beta - 1, beta, ply, false);
                nmpMinPly = 0;
                if (verified >= beta) return v;
            }
        }

        // Step 8: ProbCut: a good capture that beats beta by a margin in a
        // shallow search.
        const int probCutBeta = beta + PROBCUT_MARGIN - PROBCUT_IMPROVING * improving;
        if (depth >= PROBCUT_MIN_DEPTH && std::abs(beta) < MATE_BOUND &&
            !(ttHit && tte.depth >= depth - 3 && ttScore != NO_SCORE && ttScore < probCutBeta)) {
            MovePicker mp(board, ttMove, probCutBeta - ss->staticEval, *histories);
            for (Move m = mp.Next(); m != MoveNone; m = mp.Next()) {
                if (!board.IsLegal(m)) continue;
                const Piece moved = board.MovedPiece(m);
                ss->currentMove = m;
                ss->continuation = &histories->continuation[0][1].table[moved][m.To()];
                MakeMove(m, ply, board.GivesCheck(m));
                int v = -Quiesce<false>(-probCutBeta, -probCutBeta + 1, ply + 1);
                if (v >= probCutBeta)
                    v = -Negamax<false>(depth - PROBCUT_REDUCTION, -probCutBeta, -probCutBeta + 1, ply + 1, !cutNode);
                board.UndoMove(m);
                if (stopped) return 0;
                if (v >= probCutBeta) {
                    owner.table.Store(key, int16_t(toTable(v, ply)), int16_t(rawEval), m.Raw(), depth - 3, BoundLower,
                                      ss->ttPv);
                    return v;
                }
            }
        }
    }

    // Step 9: a node the table offers no move for is searched shallower.
    if (!root && depth >= IIR_MIN_DEPTH && (PV || cutNode) && ttMove == MoveNone) depth--;

    // Step 10: the moves.
    const PieceToHistory* continuation[4] = {
        stack[ply - 1 + STACK_OFFSET].continuation, stack[ply - 2 + STACK_OFFSET].continuation,
        stack[ply - 3 + STACK_OFFSET].continuation, stack[ply - 4 + STACK_OFFSET].continuation};
    Move counter = MoveNone;
    if (ply > 0 && (ss - 1)->currentMove.IsOk()) {
        const Square prevTo = (ss - 1)->currentMove.To();
        counter = histories->counters.At(board.PieceOn(prevTo), prevTo);
    }
    MovePicker mp(board, ttMove, depth, *histories, continuation, ss->killers, counter);
    const bool ttCapture = ttMove != MoveNone && board.IsPseudoLegal(ttMove) && board.IsCapture(ttMove);
    Move quiets[64], captures[32];
    int quietCount = 0, captureCount = 0;
    int best = -INFINITE;
    Move bestMove = MoveNone;
    int moveCount = 0;
    bool skipQuiets = false;
    size_t rootIndex = size_t(pvIndex);

    for (;;) {
        Move m;
        if (root) {
            if (rootIndex >= rootMoves.size()) break;
            m = rootMoves[rootIndex++].move;
        } else {
            m = mp.Next(skipQuiets);
            if (m == MoveNone) break;
            if (m == excluded || !board.IsLegal(m)) continue;
        }
        moveCount++;
        ss->moveCount = moveCount;
        const bool capture = board.IsCapture(m);
        const bool noisy = board.IsNoisy(m);
        const bool givesCheck = board.GivesCheck(m);
        const Piece moved = board.MovedPiece(m);
        const Square to = m.To();
        const PieceType victim = capture ? typeOf(board.CapturedPiece(m)) : NoType;
        int newDepth = depth - 1;
        const int r = reduction(depth, moveCount);

        // Step 11: pruning near the leaves, once a line that is no mate
        // stands.
        if (!root && best > -MATE_BOUND && alpha < MATE_BOUND && board.NonPawnMaterial(us) > 0) {
            // Late quiet moves are not searched.
            if (moveCount >= (LMP_BASE + depth * depth) * (2 + improving) / 3) skipQuiets = true;
            int lmrDepth = std::max(newDepth - r, 0);
            if (noisy || givesCheck) {
                if (capture && !givesCheck && !inCheck && lmrDepth < CAPTURE_FUTILITY_MAX_DEPTH &&
                    ss->staticEval + CAPTURE_FUTILITY_BASE + CAPTURE_FUTILITY_PER_PLY * lmrDepth + PieceValue[victim] <=
                        alpha)
                    continue;
                if (!board.SeeGe(m, -SEE_CAPTURE_MARGIN * depth)) continue;
            } else {
                const int history = continuation[0]->table[moved][to] + continuation[1]->table[moved][to] +
                                    continuation[3]->table[moved][to];
                if (lmrDepth < HISTORY_PRUNING_DEPTH && history < -HISTORY_PRUNING_MARGIN * depth) continue;
                const int full = history + 2 * histories->main.table[us][m.From()][to];
                lmrDepth = std::max(lmrDepth + full / 8000, 0);
                if (!inCheck && lmrDepth < FUTILITY_MAX_DEPTH &&
                    ss->staticEval + FUTILITY_BASE + FUTILITY_PER_PLY * lmrDepth <= alpha)
                    continue;
                if (!board.SeeGe(m, -SEE_QUIET_MARGIN * lmrDepth * lmrDepth)) continue;
            }
        }

        // Step 12: extensions. A table move that no other move comes close
        // to (a shallower search without it fails low) is extended; when
        // even that search beats beta, so would the node.
        int extension = 0;
        if (!root && m == ttMove && excluded == MoveNone && depth >= SINGULAR_MIN_DEPTH && ply < 2 * rootDepth &&
            ttScore != NO_SCORE && std::abs(ttScore) < MATE_BOUND && (tte.bound & BoundLower) &&
            tte.depth >= depth - SINGULAR_TT_DEPTH_MARGIN) {
            const int singularBeta = ttScore - depth;
            const int singularDepth = (depth - 1) / 2;
            ss->excludedMove = m;
            const int v = Negamax<false>(singularDepth, singularBeta - 1, singularBeta, ply, cutNode);
            ss->excludedMove = MoveNone;
            if (stopped) return 0;
            if (v < singularBeta) {
                extension = 1;
                if (!PV && v < singularBeta - DOUBLE_EXTENSION_MARGIN && ply < MAX_DOUBLE_EXTENSIONS * 4) extension = 2;
            } else if (singularBeta >= beta) {
                return singularBeta;
            } else if (ttScore >= beta) {
                extension = -1;
            }
        }
        newDepth += extension;

        // Step 13: the move, searched shallower first when it is late.
        ss->currentMove = m;
        ss->continuation = &histories->continuation[inCheck][capture].table[moved][to];
        const uint64_t nodesBefore = nodes;
        owner.table.Prefetch(board.KeyAfter(m));
        MakeMove(m, ply, givesCheck);

        int v = 0;
        if (depth >= 2 && moveCount > 1 + (root ? 1 : 0) && (!noisy || !ss->ttPv)) {
            int red = r;
            if (ss->ttPv) red--;
            if (cutNode) red += 2;
            if (ttCapture && !noisy) red++;
            if (PV) red--;
            if (givesCheck) red--;
            if (m == ss->killers[0] || m == ss->killers[1] || m == counter) red--;
            if (!improving) red++;
            if (!noisy) {
                ss->statScore = 2 * histories->main.table[us][m.From()][to] + continuation[0]->table[moved][to] +
                                continuation[1]->table[moved][to] + continuation[3]->table[moved][to];
                red -= ss->statScore / LMR_HISTORY_DIVISOR;
            }
            const int d = std::clamp(newDepth - red, 1, newDepth + 1);
            v = -Negamax<false>(d, -alpha - 1, -alpha, ply + 1, true);
            if (v > alpha && d < newDepth) {
                // A reduced move that beats alpha is searched at full depth,
                // a little deeper or shallower by how far it beat it.
                newDepth += (v > best + 60 + 2 * newDepth) - (v < best + newDepth);
                if (newDepth > d) v = -Negamax<false>(newDepth, -alpha - 1, -alpha, ply + 1, !cutNode);
            }
        } else if (!PV || moveCount > 1) {
            v = -Negamax<false>(newDepth, -alpha - 1, -alpha, ply + 1, !cutNode);
        }
        if (PV && (moveCount == 1 || (v > alpha && (root || v < beta)))) {
            pvLength[ply + 1] = ply + 1;
            v = -Negamax<true>(newDepth, -beta, -alpha, ply + 1, false);
        }
        board.UndoMove(m);
        if (stopped) return 0;

        if (root) {
            RootMove& rm =
                *std::find_if(rootMoves.begin(), rootMoves.end(), [m](const RootMove& x) { return x.move == m; });
            rm.nodes += nodes - nodesBefore;
            if (moveCount == 1 || v > alpha) {
                rm.score = v;
                rm.selDepth = selDepth;
                rm.pvLength = std::min(pvLength[1], MAX_PLY);
                rm.pv[0] = m;
                for (int i = 1; i < rm.pvLength; i++) rm.pv[i] = pvTable[1][i];
                if (rm.pvLength == 0) rm.pvLength = 1;
            } else {
                rm.score = -INFINITE;
            }
        }

        // Step 14: the best move so far.
        if (v > best) {
            best = v;
            if (v > alpha) {
                bestMove = m;
                if (PV && !root) UpdatePV(ply, m);
                if (v >= beta) {
                    ss->cutoffCount++;
                    break;
                }
                alpha = v;
            }
        }
        if (m != bestMove) {
            if (noisy && captureCount < 32) captures[captureCount++] = m;
            else if (!noisy && quietCount < 64) quiets[quietCount++] = m;
        }
    }

    // Step 15: no legal move: mate or stalemate.
    if (moveCount == 0) return excluded != MoveNone ? alpha : inCheck ? matedIn(ply) : 0;

    // Step 16: the statistics of the moves. The best move of a cut-off or
    // of an exact node gains, the moves tried before it lose.
    if (bestMove != MoveNone) {
        const int bonus = historyBonus(depth + (best > beta + 80));
        if (!board.IsNoisy(bestMove)) {
            UpdateQuietStats(ply, bestMove, bonus, quiets, quietCount);
        } else {
            const Piece p = board.MovedPiece(bestMove);
            histories->captures.At(p, bestMove.To(), typeOf(board.CapturedPiece(bestMove))).Update(bonus);
        }
        for (int i = 0; i < captureCount; i++) {
            const Move c = captures[i];
            histories->captures.At(board.MovedPiece(c), c.To(), typeOf(board.CapturedPiece(c))).Update(-bonus);
        }
    }

    // Step 17: the table, and the evaluation's correction where the search
    // found the static evaluation off by more than the bound says.
    const Bound bound = best >= beta ? BoundLower : PV && bestMove != MoveNone ? BoundExact : BoundUpper;
    if (excluded == MoveNone && !(root && pvIndex > 0)) {
        owner.table.Store(key, int16_t(toTable(best, ply)),
                          int16_t(rawEval == NO_SCORE ? TranspositionTable::EvalNone : rawEval), bestMove.Raw(), depth,
                          bound, ss->ttPv);
    }
    if (!inCheck && excluded == MoveNone && (bestMove == MoveNone || !board.IsNoisy(bestMove)) &&
        !(bound == BoundLower && best <= ss->staticEval) && !(bound == BoundUpper && best >= ss->staticEval)) {
        const int diff = (best - ss->staticEval) * CorrectionHistory::GRAIN;
        const int weight = std::min(depth + 1, 16);
        int16_t& entry = histories->correction.At(us, board.PawnKey());
        const int updated = (entry * (CORRECTION_WEIGHT_MAX - weight) + diff * weight) / CORRECTION_WEIGHT_MAX;
        entry = int16_t(std::clamp(updated, -CORRECTION_MAX, CORRECTION_MAX));
    }
    return best;
}

// ---- The quiescence search -------------------------------------------------------------

template <bool PV>
int Worker::Quiesce(int alpha, int beta, int ply) {
    Stack* ss = &stack[ply + STACK_OFFSET];
    if (PV) pvLength[ply] = ply;
    if (PV && selDepth < ply + 1) selDepth = ply + 1;
    nodes++;
    if (CheckStop()) return 0;
    const bool inCheck = board.InCheck();
    ss->inCheck = inCheck;
    if (board.IsDraw(ply)) return 0;
    if (ply >= MAX_PLY - 1) return inCheck ? 0 : Evaluate(ply);

    const Key key = board.HashKey();
    TTData tte{};
    const bool ttHit = owner.table.Probe(key, tte);
    const int ttScore = ttHit ? fromTable(tte.score, ply) : NO_SCORE;
    const Move ttMove = ttHit ? Move(tte.move) : MoveNone;
    if (!PV && ttHit && ttScore != NO_SCORE && tte.depth >= TranspositionTable::DepthQuiescence &&
        (tte.bound & (ttScore >= beta ? BoundLower : BoundUpper)))
        return ttScore;

    // Standing pat: the side to move may decline every capture.
    int best = -INFINITE, rawEval = NO_SCORE, futilityBase = -INFINITE;
    if (!inCheck) {
        rawEval = ttHit && tte.eval != TranspositionTable::EvalNone ? tte.eval : Evaluate(ply);
        const int correction = histories->correction.At(board.SideToMove(), board.PawnKey()) / CorrectionHistory::GRAIN;
        best = std::clamp(rawEval + correction, -MATE_BOUND + 1, MATE_BOUND - 1);
        if (ttHit && ttScore != NO_SCORE && (tte.bound & (ttScore > best ? BoundLower : BoundUpper))) best = ttScore;
        if (best >= beta) {
            if (!ttHit)
                owner.table.Store(key, int16_t(toTable(best, ply)), int16_t(rawEval), 0, TranspositionTable::DepthNone,
                                  BoundLower, false);
            return best;
        }
        if (best > alpha) alpha = best;
        futilityBase = best + QS_FUTILITY_MARGIN;
    }

    const PieceToHistory* continuation[4] = {
        stack[ply - 1 + STACK_OFFSET].continuation, stack[ply - 2 + STACK_OFFSET].continuation,
        stack[ply - 3 + STACK_OFFSET].continuation, stack[ply - 4 + STACK_OFFSET].continuation};
    MovePicker mp(board, ttMove, *histories, continuation);
    Move bestMove = MoveNone;
    int moveCount = 0;
    for (Move m = mp.Next(); m != MoveNone; m = mp.Next()) {
        if (!board.IsLegal(m)) continue;
        moveCount++;
        const bool givesCheck = board.GivesCheck(m);
        const bool capture = board.IsCapture(m);
        if (best > -MATE_BOUND && !givesCheck) {
            if (!inCheck && capture && m.Kind() != Promotion) {
                // Futility: even winning the piece leaves the score below alpha.
                const int value = futilityBase + PieceValue[typeOf(board.CapturedPiece(m))];
                if (value <= alpha) {
                    best = std::max(best, value);
                    continue;
                }
            }
            if (!board.SeeGe(m, QS_SEE_MARGIN)) continue;
        }
        const Piece moved = board.MovedPiece(m);
        ss->currentMove = m;
        ss->continuation = &histories->continuation[inCheck][capture].table[moved][m.To()];
        owner.table.Prefetch(board.KeyAfter(m));
        MakeMove(m, ply, givesCheck);
        const int v = -Quiesce<PV>(-beta, -alpha, ply + 1);
        board.UndoMove(m);
        if (stopped) return 0;
        if (v > best) {
            best = v;
            if (v > alpha) {
                bestMove = m;
                if (PV) UpdatePV(ply, m);
                if (v >= beta) break;
                alpha = v;
            }
        }
    }
    if (inCheck && moveCount == 0) return matedIn(ply);

    owner.table.Store(key, int16_t(toTable(best, ply)),
                      int16_t(rawEval == NO_SCORE ? TranspositionTable::EvalNone : rawEval), bestMove.Raw(),
                      TranspositionTable::DepthQuiescence, best >= beta ? BoundLower : BoundUpper, false);
    return best;
}

template int Worker::Negamax<true>(int, int, int, int, bool);
template int Worker::Negamax<false>(int, int, int, int, bool);

}  // namespace strong
