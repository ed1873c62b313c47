// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The Engine: the game position and the search's working copy, the game
// record, the repetition stack, all search state and the two hash tables.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/timer.h"

constexpr uint32_t MAX_PLY = 40;
// Search threads an engine may use, its own included.
constexpr uint32_t MAX_THREADS = 256;
// Initial room of the game record; it grows for longer games.
constexpr uint32_t MAX_GAME_MOVES = 1024;

// Score conventions: centipawns from the side to move's point of view.
constexpr int32_t MATE_SCORE = 32000;
constexpr int32_t MATE_THRESHOLD = 31960;
// The score as xboard's thinking lines give it: 100000 + N for a mate in N
// moves, -100000 - N for being mated in N; centipawns otherwise.
int32_t XBoardScore(int32_t score);
constexpr int32_t INFINITE_SCORE = 32001;

// One earlier position, for repetition and fifty-move detection.
struct RepeatEntry {
    uint32_t hash;
    uint32_t pawnHash;
    uint32_t pieceCount;
    colorT toMove;
};

// A line of the triangular principal-variation table: the line of ply p
// occupies moves[p] ... moves[length - 1].
struct PVLine {
    uint32_t length;
    SimpleMove moves[MAX_PLY];
};

// Transposition-table entry, 16 bytes, as the probe and the store see it.
struct HashEntry {
    uint32_t key;   // HashKey, complemented when Black is to move
    uint32_t lock;  // PawnHashKey
    int16_t score;
    uint16_t move;  // From * 1024 + To * 16 + Promotion; 0 for none
    uint8_t depth;
    uint8_t flags;  // bits 0-1 kind, bit 2 single reply, bit 3 side, bits 4-7 castling
    uint8_t age;
    uint8_t enPassant;
};
static_assert(sizeof(HashEntry) == 16, "HashEntry must be 16 bytes");

// An entry as the table holds it, shared by all search threads without a
// lock: two 64-bit words, each read and written whole. `data` holds score,
// move, depth, flags, age and en passant square; `check` holds key and lock
// XORed with `data`. A reader that meets the halves of two different writes
// decodes a key and lock that match no position, so a torn entry is simply
// a miss.
struct HashSlot {
    uint64_t check;
    uint64_t data;
};
static_assert(sizeof(HashSlot) == 16, "HashSlot must be 16 bytes");

// Score kinds stored in the transposition table.
constexpr int SCORE_NONE = 0;
constexpr int SCORE_EXACT = 1;
constexpr int SCORE_LOWER = 2;
constexpr int SCORE_UPPER = 3;

// Pawn-table entry and pawn-structure result, 16 bytes.
struct PawnTableEntry {
    uint32_t key;
    uint32_t lock;
    int16_t score;  // White's minus Black's
    int16_t stormQueenSide;
    int16_t stormKingSide;
    uint8_t passedFiles[2];  // bit f: file f holds a passed pawn (White, Black)
};
static_assert(sizeof(PawnTableEntry) == 16, "PawnTableEntry must be 16 bytes");

// Which search plays: the classic one, or the strong one, which adds
// reductions and pruning of late and hopeless moves to it (strong.cpp).
enum class SearchKind : uint8_t { CLASSIC, STRONG };
// "classic" or "strong".
const char* searchKindName(SearchKind kind);
// Reads "classic" or "strong" (any case); false for anything else.
bool parseSearchKind(const char* text, SearchKind* kind);

// The search's own settings; the front end sets them from its configuration.
struct SearchOptions {
    bool useIID = true;    // internal iterative deepening where the table offers no move
    bool pruning = false;  // futility pruning at the last two plies
    SearchKind kind = SearchKind::CLASSIC;
};

class Engine;

typedef bool (*callbackFunctionT)(Engine* engine, void* data);
// Receives the search's root lines in place of the thinking lines, for a
// front end that reports them in its own form: the depth, the score with
// its kind (SCORE_EXACT, SCORE_LOWER or SCORE_UPPER), the line's rank among
// several best lines (1 for the best) and the line itself (from ply 0).
typedef void (*reportFunctionT)(Engine* engine, int32_t depth, int32_t score, int kind, uint32_t rank,
                                const PVLine& line);

// Zeroed memory for the hash tables. Large blocks are fresh pages mapped
// from the system, zero already: they need no clearing and take no room
// until the search first writes to them. (calloc would do the same only
// until a large block had been freed once; after that it clears memory of
// the heap by hand.) Small blocks come from calloc.
struct ZeroedDeleter {
    size_t bytes = 0;
    void operator()(void* p) const;
};
template <typename T>
using ZeroedArray = std::unique_ptr<T[], ZeroedDeleter>;

void* allocateZeroedBytes(size_t bytes);

// n zeroed entries, or an empty pointer when the memory cannot be had.
template <typename T>
ZeroedArray<T> allocateZeroed(uint64_t n) {
    static_assert(std::is_trivial_v<T>, "zeroed memory holds only plain records");
    if (n == 0 || n > SIZE_MAX / sizeof(T)) return ZeroedArray<T>();
    const size_t bytes = size_t(n) * sizeof(T);
    return ZeroedArray<T>(static_cast<T*>(allocateZeroedBytes(bytes)), ZeroedDeleter{bytes});
}

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Game
    void SetPosition(const Position* pos);
    void PlayMove(const SimpleMove& m);
    void RetractMove();
    const Position* GetPosition() const { return &gamePos; }
    uint32_t NumGameMoves() const { return numGameMoves; }

    // ---- Settings
    void SetHashTableKilobytes(uint32_t kb);
    // Entries a table of kb kilobytes holds (whole pairs, computed in 64 bits).
    static uint32_t HashEntriesForKilobytes(uint32_t kb);
    void SetPawnTableKilobytes(uint32_t kb);
    uint32_t NumHashTableEntries() const { return hashTableSize; }
    uint32_t NumPawnTableEntries() const { return pawnTableSize; }
    void SetSearchOptions(const SearchOptions& settings) { options = settings; }
    const SearchOptions& GetSearchOptions() const { return options; }
    void SetXBoardMode(bool on) { xboardMode = on; }
    bool InXBoardMode() const { return xboardMode; }
    void SetPostMode(bool on) { postMode = on; }
    bool InPostMode() const { return postMode; }
    void SetLogFile(FILE* fp) { engineLog = fp; }
    void SetSearchTime(int32_t ms) { searchTime = minSearchTime = maxSearchTime = ms; }
    void SetSearchDepth(uint32_t plies) { maxDepth = plies == 0 ? 1 : plies > MAX_PLY ? MAX_PLY : plies; }
    void SetCallbackFunction(callbackFunctionT fn, void* data) {
        callbackFunction = fn;
        callbackData = data;
    }
    const PVLine* GetPV() const { return &pv[0]; }
    // Threads per search, this one included: 0 counts as 1, values above
    // MAX_THREADS as MAX_THREADS. Takes effect from the next search.
    void SetThreads(uint32_t n);
    uint32_t NumThreads() const { return numThreads; }
    // Nodes of the current or last search, all its threads together.
    uint32_t TotalNodes() const;

    // ---- Additions for front ends that set limits of their own (UCI).
    // None of them is set by default, and then the search runs as ever.
    void SetReportFunction(reportFunctionT fn) { reportFunction = fn; }
    // Stops the search once it has visited this many nodes (0: no limit).
    void SetNodeLimit(uint32_t nodes) { nodeLimit = nodes; }
    // Ends the search at the first iteration that finds a mate in this many
    // moves or fewer (0: no limit).
    void SetMateLimit(uint32_t moves) { mateLimit = moves; }
    // Searches the best `lines` root moves each to an exact score, one line
    // apiece (multipv.cpp); the list comes back best first and pv[0] holds
    // the best line. With one line it is Think.
    int32_t ThinkMultiPV(MoveList* list, uint32_t lines);
    // Per mille of the transposition table filled by the current game state.
    uint32_t HashFull() const;
    // Empties the transposition and pawn tables.
    void ClearHashTables();
    // Hands a root line to the report function with its kind read from the
    // root window; called from PrintPV when a report function is set.
    void ReportRootLine(int32_t depth, int32_t score, const char* label);

    // ---- Draw tests
    bool NoMatingMaterial() const;
    uint32_t RepeatedPosition() const;
    // True when the last hundred half-moves held no capture or pawn move,
    // read from the repetition stack; shared by the search and the front end.
    bool FiftyMoveDraw() const;

    // ---- Search
    int32_t Think(MoveList* list);
    // Analysis: searches the search position with no time limit up to the
    // depth bound or a forced mate, or until the callback stops it, and
    // prints a thinking line for every new best line and every completed
    // iteration, from the start and whatever the post mode. The time limits
    // are those of before afterwards. isOutOfTime tells a stopped analysis
    // from one that ended by itself.
    int32_t Analyze(MoveList* list);
    // The 50 ms silence of xboard mode keeps back the thinking lines of a
    // short search; this prints the last completed iteration's line when it
    // was kept back, so that a fast move still shows its score. True when a
    // line was printed.
    bool PrintHeldBackLine();

    // Prints to standard output and, when a log file is set, to the log.
    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- Internals, public for the search's unit tests.
    bool OutOfTime();
    int32_t SearchRoot(int32_t depth, int32_t alpha, int32_t beta, MoveList& list);
    void PrintPV(int32_t depth, int32_t score, const char* label);
    void WriteThinkingLine(int32_t depth, int32_t score, const char* label, uint32_t elapsed, uint32_t nodes,
                           const PVLine& line);
    void UpdatePV(const SimpleMove& m);
    int32_t Search(int32_t depth, int32_t alpha, int32_t beta, bool nullAllowed);
    bool MoveGivesCheck(const SimpleMove* m);
    // The check state of the side to move, as a caller may already know it.
    enum checkStateT { CHECK_UNKNOWN, NOT_IN_CHECK, IN_CHECK };
    // Without a known state the quiescence search finds it: from the move
    // just made when one is given (MoveGivesCheck), else from the board.
    int32_t Quiesce(int32_t alpha, int32_t beta, const SimpleMove* lastMove = nullptr,
                    checkStateT check = CHECK_UNKNOWN);
    bool ApplyRecognizer(int32_t& alpha, int32_t& beta, int32_t& result);
    int32_t SEE(squareT from, squareT to);

    // Transposition-table probe outcomes.
    enum probeT { PROBE_NONE, PROBE_SHALLOW, PROBE_TOO_SHALLOW, PROBE_EXACT, PROBE_LOWER, PROBE_UPPER };
    probeT ProbeHash(int32_t depth, int32_t* score, SimpleMove* hashMove, bool* singleReply);
    void StoreHash(int32_t depth, int kind, int32_t score, const SimpleMove* m, bool singleReply);
    // Starts loading the search position's pair of entries from memory, so
    // that the probe of the node about to be searched finds it in the cache.
    void PrefetchHash() const;
    // One table entry, read or written whole; safe while other threads
    // search. The index must be below hashTableSize.
    HashEntry ReadHashEntry(uint32_t index) const;
    void WriteHashEntry(uint32_t index, const HashEntry& entry);

    void ScoreMoves(MoveList& list);
    void AddKillerMove(const SimpleMove& m);
    void IncHistoryValue(const SimpleMove& m, int32_t increment);
    void HalveHistoryValues();

    void DoMove(SimpleMove& m);
    void UndoMove(SimpleMove& m);
    void PopRepeat();

    // Steps shared by the main thread and the helpers: the fresh search
    // state, then pre-ordering and the iterations over a root list that is
    // not empty.
    void ResetSearch();
    int32_t IterativeDeepening(MoveList& list);
    // Helper threads: made to measure before a search, started on the root
    // list, stopped and joined when the main thread's search ends.
    void PrepareHelpers();
    void StartHelpers(const MoveList& list);
    void StopHelpers();
    void HelperSearch();
    int32_t TakeDeepestResult(MoveList& list, int32_t score);

    // ---- The strong search's own steps (strong.cpp); the classic search
    // never calls them.
    bool Strong() const { return options.kind == SearchKind::STRONG; }
    // Plies by which a late quiet move is searched shallower at first.
    int32_t StrongReduction(int32_t depth, uint32_t moveIndex, bool pvNode) const;

    int32_t Score(int32_t alpha, int32_t beta);
    bool isOutpost(squareT sq, colorT c) const;
    void ScorePawnStructure(PawnTableEntry* entry);

    // ---- State (members in their declared order)
    Position gamePos;
    Position searchPos;
    uint32_t maxDepth;
    int32_t searchTime;
    int32_t minSearchTime;
    int32_t maxSearchTime;
    bool postMode;
    bool xboardMode;
    SearchOptions options;
    FILE* engineLog;
    uint32_t nodeCount;
    Timer startTime;
    bool isOutOfTime;
    uint32_t ply;
    bool easyMove;
    bool hardMove;
    uint32_t nullMoveCount;
    uint32_t repStackSize;
    // Used by index. Outside a search it always holds at least repStackSize
    // + MAX_PLY entries, so that the search pushes without allocating.
    std::vector<RepeatEntry> repStack;
    bool inCheck[MAX_PLY];
    PVLine pv[MAX_PLY];
    SimpleMove killerMove[MAX_PLY][2];
    int32_t history[16][64];
    uint8_t hashAge;
    uint32_t hashTableSize;
    ZeroedArray<HashSlot> hashTable;  // owned; a helper has none of its own
    uint32_t pawnTableSize;
    ZeroedArray<PawnTableEntry> pawnTable;
    callbackFunctionT callbackFunction;
    void* callbackData;
    std::vector<SimpleMove> gameMoves;  // the moves played, oldest first
    uint32_t numGameMoves;              // gameMoves.size()

    // Front-end additions (see SetReportFunction and below).
    reportFunctionT reportFunction = nullptr;
    uint32_t nodeLimit = 0;
    uint32_t mateLimit = 0;
    // The window of the last root search, which tells bounds from exact scores.
    int32_t rootAlpha = -INFINITE_SCORE;
    int32_t rootBeta = INFINITE_SCORE;

    // Analysis and the progress of the root search, for "stat01" reports.
    bool analyzing;
    uint32_t rootDepth;      // depth of the iteration under way, or of the last one
    uint32_t rootMoveIndex;  // index of the root move under search
    uint32_t rootMoveCount;  // number of root moves
    SimpleMove rootMove;     // the root move under search

    // The last completed iteration's thinking line while the 50 ms silence
    // keeps it back.
    struct HeldBackLine {
        bool pending;
        int32_t depth;
        int32_t score;
        uint32_t elapsed;
        uint32_t nodes;
        PVLine line;
    } heldBack;

    // ---- Threads. The engine the front end owns is the main thread's; it
    // owns one helper engine per extra thread. A helper has its own working
    // position, repetition stack, killers, history and pawn table, and
    // searches the main engine's transposition table.
    HashSlot* searchTable;  // the table probed and stored: hashTable, or the main engine's
    uint32_t numThreads;    // threads per search, this one included
    uint32_t threadIndex;   // 0 for the main engine, 1 ... for its helpers
    std::vector<std::unique_ptr<Engine>> helpers;
    std::vector<std::thread> helperThreads;  // running only during a search
    std::atomic<bool> stopHelpers;           // set when the main thread's search ends
    const std::atomic<bool>* stopSignal;     // in a helper: the main engine's stopHelpers
    std::atomic<uint32_t> publishedNodes;    // in a helper: its node count, for TotalNodes
    MoveList rootMoves;                      // in a helper: its copy of the root list
    // The last iteration this thread finished in the current or last
    // search (depth 0: none), with its score and principal variation.
    uint32_t finishedDepth;
    int32_t finishedScore;
    PVLine finishedPV;
};
