// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search: iterative deepening with aspiration windows over a
// principal-variation alpha-beta search on the strong board, with its own
// table, move picker, histories and evaluation. One Search per engine holds
// the table and the threads' workers; each search thread runs a Worker of
// its own over a copy of the root (lazy SMP: the threads meet only in the
// table). The engine hands it the game, the root moves and the request,
// and reads back the move, the line and the figures of the search.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/strong/board.h"
#include "engine/strong/evaluate.h"
#include "engine/strong/history.h"
#include "engine/strong/nnue.h"
#include "engine/strong/tt.h"
#include "engine/strong/types.h"

namespace strong {

// The deepest ply the search reaches, and the deepest iteration.
constexpr int MAX_PLY = 128;
constexpr int MAX_DEPTH = MAX_PLY - 8;

// Scores: centipawns for the side to move; a mate found at ply p scores
// MATE_SCORE - p. Scores beyond MATE_BOUND are mates.
constexpr int INFINITE = 32001;
constexpr int MATE = ::MATE_SCORE;
constexpr int MATE_BOUND = MATE - MAX_PLY;
constexpr int NO_SCORE = 32002;

constexpr int mateIn(int ply) { return MATE - ply; }
constexpr int matedIn(int ply) { return ply - MATE; }

class Search;

// One root move with what the iterations found for it.
struct RootMove {
    Move move = MoveNone;
    int score = -INFINITE;          // of the last search of the move (a bound when it failed)
    int previousScore = -INFINITE;  // of the iteration before
    int averageScore = -INFINITE;
    int selDepth = 0;
    uint64_t nodes = 0;  // searched below it in the last iteration
    int pvLength = 0;
    Move pv[MAX_PLY];
};

// A search thread's state.
struct Worker {
    explicit Worker(Search& owner, uint32_t index);

    // ---- What one search needs, set up before it
    Search& owner;
    uint32_t threadIndex;
    Board board;
    // The game's positions before the root, and the search's own below it.
    std::vector<StateInfo> gameStates;
    StateInfo searchStates[MAX_PLY + 8];
    std::vector<RootMove> rootMoves;
    std::unique_ptr<Histories> histories;
    std::unique_ptr<PawnCache> pawnCache;

    // ---- The search
    struct Stack {
        PieceToHistory* continuation;  // of the move made at this ply, for the plies below
        Move currentMove;
        Move excludedMove;
        Move killers[2];
        int staticEval;
        int moveCount;
        int statScore;
        int cutoffCount;
        bool inCheck;
        bool ttPv;
    };
    // Four entries before ply 0, so that continuation histories of plies
    // above the root can be read.
    static constexpr int STACK_OFFSET = 4;
    Stack stack[MAX_PLY + STACK_OFFSET + 2];
    Move pvTable[MAX_PLY + 1][MAX_PLY + 1];
    int pvLength[MAX_PLY + 1];

    // The network's first layer for the position at each ply (0: the root),
    // by perspective, computed when an evaluation needs it; and the kings'
    // squares there, which choose the network's inputs.
    nnue::Accumulator accumulators[MAX_PLY + 2];
    bool accumulatorReady[MAX_PLY + 2][2];
    Square kingSquares[MAX_PLY + 2][2];

    uint64_t nodes = 0;
    std::atomic<uint64_t> publishedNodes{0};
    int selDepth = 0;
    int rootDepth = 0;
    int completedDepth = 0;
    int pvIndex = 0;  // the line searched (several lines: 0 is the best)
    int pvLast = 0;
    bool stopped = false;
    int nmpMinPly = 0;  // no null move before this ply (null move verification)

    void IterativeDeepening();
    template <bool PV>
    int Negamax(int depth, int alpha, int beta, int ply, bool cutNode);
    template <bool PV>
    int Quiesce(int alpha, int beta, int ply);
    int Evaluate(int ply);
    // Moves made through the worker, so that the network's sums follow.
    void MakeMove(Move m, int ply, bool givesCheck);
    void MakeNullMove(int ply);
    void RefreshAccumulators();
    void UpdateAccumulators(int ply);
    bool CheckStop();
    void UpdatePV(int ply, Move m);
    void UpdateQuietStats(int ply, Move best, int bonus, const Move* quiets, int quietCount);
    void UpdateContinuation(int ply, Piece piece, Square to, int bonus);
};

class Search {
public:
    explicit Search(Engine& engine);
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // The table's size; false when the memory cannot be had (the old table
    // is then gone too, and the search runs without one).
    bool SetTableBytes(size_t bytes);
    size_t TableBytes() const { return table.Bytes(); }
    // What one search thread holds besides the table.
    static size_t ThreadBytes() { return sizeof(Worker) + sizeof(Histories) + sizeof(PawnCache); }
    // Empties the table and every thread's histories (a new game).
    void Clear();

    // Searches the game's position over the given root moves (legal moves
    // of the classic board) within the request; the list comes back best
    // move first. Returns the best line's score.
    int32_t Think(const Game& game, ::MoveList& list, const SearchRequest& request, uint32_t threads, HelperPool& pool);
    // From the callback of a search under way.
    void SetTimeLimits(int32_t time, int32_t minTime, int32_t maxTime);
    // Whether the next searches evaluate with the network (or with the
    // hand-written terms).
    bool useNetwork = true;

    // ---- The current or last search
    const PVLine& PrincipalVariation() const { return pv; }
    PVLine& MutablePV() { return pv; }
    uint64_t Nodes() const;
    bool Stopped() const { return stoppedByLimit; }
    int32_t ElapsedMilliSecs() const { return startTime.MilliSecs(); }
    SearchProgress Progress() const;
    uint32_t HashFull() const { return table.HashFull(); }
    uint32_t FinishedDepth() const { return finishedDepth; }
    // The lines of the last iteration a multi-line search completed.
    uint32_t completedLines = 0;
    uint32_t completedDepth = 0;
    int32_t completedScore[MAX_PV_LINES] = {};
    PVLine completedLine[MAX_PV_LINES] = {};

    // The table's move for the game position after `move` (From is
    // NO_SQUARE when there is none). Between searches only.
    SimpleMove TableMoveAfter(const Game& game, const SimpleMove& move);

private:
    friend struct Worker;

    bool setUpWorker(Worker& w, const Game& game, const ::MoveList& list);
    void prepareWorkers(uint32_t threads);
    // The time test of the main thread: the clock, the node limit and the
    // callback; true once the search must stop.
    bool outOfTime(int completedDepth);
    // After an iteration: whether to start another.
    bool iterationWorthStarting(const Worker& w, int depth);
    void reportLine(Worker& w, int depth, int score, int kind, const char* label, int line);
    void reportIterationLines(Worker& w, int depth);
    // A line of the search as the engine shows it: classic moves.
    void toClassicLine(const Worker& w, const RootMove& rm, PVLine& out);

    Engine& engine;
    TranspositionTable table;
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> stopSignal{false};

    // ---- The search under way
    SearchLimits limits;
    uint32_t lines = 1;
    callbackFunctionT callback = nullptr;
    void* callbackData = nullptr;
    Timer startTime;
    bool stoppedByLimit = false;
    uint32_t finishedDepth = 0;
    PVLine pv{};
    // Time: how the best move and the score went over the iterations.
    Move lastBestMove = MoveNone;
    int bestMoveStability = 0;
    int previousScores[4] = {};
    double bestMoveChanges = 0;
    int32_t softLimit = 0;
};

}  // namespace strong
