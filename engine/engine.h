// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine in three parts: the game (position, moves, repetition stack);
// a search worker per search thread, the main thread's included (search
// position, principal variation, killers, history, pawn table, node count);
// and the driver, `Engine`, which owns the game, the transposition table, the
// workers and the pool of helper threads, and runs one search at a time
// within the limits it is given.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/strength.h"
#include "engine/threads.h"
#include "engine/timer.h"

constexpr uint32_t MAX_PLY = 40;
// Search threads an engine may use, its own included.
constexpr uint32_t MAX_THREADS = 256;
// The most best lines a multi-line search keeps apart.
constexpr uint32_t MAX_PV_LINES = 8;
// Initial room of the game record; it grows for longer games.
constexpr uint32_t MAX_GAME_MOVES = 1024;

// Score conventions: centipawns from the side to move's point of view.
constexpr int32_t MATE_SCORE = 32000;
constexpr int32_t MATE_THRESHOLD = 31960;
// What a report reads as a mate, whichever search found it: the strong
// search, which goes deepest (128 plies), finds none further away. The
// classic search's scores never fall between the two bounds.
constexpr int32_t MATE_REPORT_BOUND = MATE_SCORE - 256;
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

// Plays a line out on a position, from its first move, up to the first
// move the position does not allow, and takes it all back. `each(move, i)`
// sees every move before it is made, the position as it stands then.
// Returns the number of moves played.
template <typename F>
uint32_t ReplayLine(Position& pos, const PVLine& line, F&& each) {
    SimpleMove played[MAX_PLY];
    uint32_t numPlayed = 0;
    for (uint32_t i = 0; i < line.length && i < MAX_PLY; i++) {
        SimpleMove m = line.moves[i];
        if (!pos.IsLegalMove(m)) break;
        each(m, i);
        pos.DoSimpleMove(m);
        played[numPlayed++] = m;
    }
    const uint32_t count = numPlayed;
    while (numPlayed > 0) pos.UndoSimpleMove(played[--numPlayed]);
    return count;
}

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

// Which search plays: the classic one (engine/classic/), or the strong one
// (engine/strong/), which has a board, table, move picker and evaluation of
// its own.
enum class SearchKind : uint8_t { CLASSIC, STRONG };
// "classic" or "strong".
const char* searchKindName(SearchKind kind);
// Reads "classic" or "strong" (any case); false for anything else.
bool parseSearchKind(const char* text, SearchKind* kind);

// The search's own settings; the front end sets them from its configuration.
struct SearchOptions {
    bool useIID = true;    // the classic search's internal iterative deepening where the table offers no move
    bool pruning = false;  // the classic search's futility pruning at the last two plies
    SearchKind kind = SearchKind::CLASSIC;
    bool network = true;  // the strong search evaluates with its network (else with its hand-written terms)
};

// A time limit no search reaches: 2^30 ms, about twelve days.
constexpr int32_t UNLIMITED_TIME_MS = 1073741824;

// The limits of one search. The search stops at the first it reaches; the
// root moves to search are the list Think is given.
struct SearchLimits {
    uint32_t depth = 0;  // plies; 0 (or more than the search goes) for the deepest the search goes
    // Milliseconds: the normal limit, the limit while one move stands far
    // above the others and the limit while the score is falling.
    int32_t time = UNLIMITED_TIME_MS;
    int32_t minTime = UNLIMITED_TIME_MS;
    int32_t maxTime = UNLIMITED_TIME_MS;
    // The normal limit is spent whole, as a fixed time per move asks: no
    // iteration is left out for want of time and no move counts as easy.
    bool exactTime = false;
    uint64_t nodes = 0;  // stop once this many nodes are visited (0: no limit)
    // The node limit counts only once the iterations to this depth are done:
    // at the second ply every root move's replies are searched, so that the
    // move played has a score and a mate in one is seen. A level's node
    // budget, which limits its strength, may stop it anywhere (0).
    uint32_t nodesMinDepth = 2;
    uint32_t mate = 0;  // stop at a mate in this many moves or fewer (0: no limit)

    // All three time limits at once.
    static SearchLimits Time(int32_t ms, uint32_t plies = 0) {
        SearchLimits l;
        l.time = l.minTime = l.maxTime = ms;
        l.depth = plies;
        return l;
    }
};

class Engine;
namespace strong {
class Search;
}

typedef bool (*callbackFunctionT)(Engine* engine, void* data);

// What a search prints: thinking lines as the post mode says (POST_MODE),
// none (SILENT, for the short searches the front end makes for itself), or
// every new best line and iteration whatever the post mode (ANALYSIS).
enum class SearchOutput : uint8_t { POST_MODE, SILENT, ANALYSIS };

// One search as the front end asks for it, handed to Think whole: its
// limits, the number of best lines, what it prints, and the function it
// polls every 1024 nodes (none: no polling), which handles input that
// arrives meanwhile and returns true to stop the search.
struct SearchRequest {
    SearchLimits limits;
    uint32_t lines = 1;
    SearchOutput output = SearchOutput::POST_MODE;
    callbackFunctionT callback = nullptr;
    void* callbackData = nullptr;
};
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

// The draw tests over a position and the repetition entries before it,
// shared by the game and the search. How often the position has occurred,
// itself included:
uint32_t repetitionCount(const Position& pos, const RepeatEntry* stack, uint32_t size);
// The last hundred half-moves held no capture and no pawn move, by the
// position's half-move clock (which a FEN may set) or by the stack:
bool fiftyMoveRule(const Position& pos, const RepeatEntry* stack, uint32_t size);
// Neither side can mate: two bare kings, or king and one minor piece
// against king.
bool noMatingMaterial(const Position& pos);

// The game: its position, the moves played and the repetition stack, one
// entry for the position before each move.
struct Game {
    Game();
    void SetPosition(const Position* pos);
    void PlayMove(const SimpleMove& m);
    void RetractMove();
    // How often the position has stood on the board by the rules of the
    // game: the same placement and side to move, castling rights and
    // possible en passant capture. The repetition stack's count compares
    // placements only; a draw claimed on that could be false.
    uint32_t RepetitionsByRule() const;

    Position gamePos;
    std::vector<SimpleMove> gameMoves;  // the moves played, oldest first
    uint32_t numGameMoves = 0;          // gameMoves.size()
    std::vector<RepeatEntry> repStack;
    uint32_t repStackSize = 0;
};

// One search thread's state and the search itself. The main thread's worker
// follows the game between searches (its search position is the game
// position and its repetition stack the game's); a helper's is set up from
// the main worker's at the start of each search. All workers search the
// driver's transposition table. Its members are open to the search's unit
// tests; the front end goes through Engine.
class SearchWorker {
public:
    SearchWorker(Engine* owner, uint32_t index);
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    bool OutOfTime();
    // Searches every root move from index `first` on to the given depth;
    // the moves before it are better lines already searched at this depth
    // (several lines at once). The best of them goes to index `first`.
    int32_t SearchRoot(int32_t depth, int32_t alpha, int32_t beta, MoveList& list, uint32_t first = 0);
    void PrintPV(int32_t depth, int32_t score, const char* label);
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
    bool NoMatingMaterial() const { return noMatingMaterial(searchPos); }
    uint32_t RepeatedPosition() const { return repetitionCount(searchPos, repStack.data(), repStackSize); }
    bool FiftyMoveDraw() const { return fiftyMoveRule(searchPos, repStack.data(), repStackSize); }

    // The fresh state of a search, then pre-ordering and the iterations over
    // a root list that is not empty, with `lines` best lines (1 for the
    // ordinary search).
    void ResetSearch();
    int32_t IterativeDeepening(MoveList& list, uint32_t lines = 1);
    // A helper thread's search: the iterations over its copy of the root list.
    void HelperSearch();

    void SetPawnTableKilobytes(uint32_t kb);

    int32_t Score(int32_t alpha, int32_t beta);
    bool isOutpost(squareT sq, colorT c) const;
    void ScorePawnStructure(PawnTableEntry* entry);

    // Prints through the engine; a helper's lines are dropped.
    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- State
    Engine* owner;
    Position searchPos;
    SearchLimits limits;    // the search's own, set at its start; a helper has none
    SearchOptions options;  // the settings the search started with; a helper's are the main worker's
    uint64_t nodeCount;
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
    HashSlot* searchTable;  // the engine's table
    uint32_t pawnTableSize;
    ZeroedArray<PawnTableEntry> pawnTable;

    // The window of the last root search, which tells bounds from exact scores.
    int32_t rootAlpha = -INFINITE_SCORE;
    int32_t rootBeta = INFINITE_SCORE;
    // The progress of the root search, for "stat01" reports.
    uint32_t rootDepth;      // depth of the iteration under way, or of the last one
    uint32_t rootMoveIndex;  // index of the root move under search
    uint32_t rootMoveCount;  // number of root moves
    SimpleMove rootMove;     // the root move under search
    bool multiLine;          // several best lines are searched (no thinking line per move)
    // The lines of the last iteration a multi-line search completed, best
    // first (completedLines 0: none).
    uint32_t completedLines = 0;
    uint32_t completedDepth = 0;
    int32_t completedScore[MAX_PV_LINES] = {};
    PVLine completedLine[MAX_PV_LINES] = {};

    uint32_t threadIndex;                  // 0 for the main thread, 1 ... for the helpers
    const std::atomic<bool>* stopSignal;   // in a helper: the engine's stopHelpers
    std::atomic<uint64_t> publishedNodes;  // in a helper: its node count, for TotalNodes
    MoveList rootMoves;                    // in a helper: its copy of the root list
    // The last iteration this thread finished in the current or last
    // search (depth 0: none), with its score and principal variation.
    uint32_t finishedDepth;
    int32_t finishedScore;
    PVLine finishedPV;
};

// What the root search is doing, for progress reports.
struct SearchProgress {
    uint32_t depth;      // the iteration under way, or the last one
    uint32_t moveIndex;  // index of the root move under search
    uint32_t moveCount;  // number of root moves
    SimpleMove move;     // the root move under search
};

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
    const Position* GetPosition() const { return &game.gamePos; }
    // The game position for the front end's move parsing and printing, which
    // need a position they may use as scratch; moves go through PlayMove.
    Position& GamePosition() { return game.gamePos; }
    const Position& GamePosition() const { return game.gamePos; }
    // The last move played, or nullptr at the start of the record.
    const SimpleMove* LastMove() const { return game.numGameMoves == 0 ? nullptr : &game.gameMoves.back(); }
    // The table age of the current game state: it changes with every move
    // played or taken back and every new position.
    uint8_t TableAge() const { return mainWorker().hashAge; }
    const Game& GetGame() const { return game; }
    uint32_t NumGameMoves() const { return game.numGameMoves; }

    // ---- Settings: each takes effect from the next search; a search under
    // way keeps the settings it started with.
    void SetHashTableKilobytes(uint32_t kb);
    // Entries a table of kb kilobytes holds (whole pairs, computed in 64 bits).
    static uint32_t HashEntriesForKilobytes(uint32_t kb);
    void SetPawnTableKilobytes(uint32_t kb);
    // The entries of the table of the search in use (16 bytes each): only
    // that search's table holds memory.
    uint32_t NumHashTableEntries() const;
    // The memory each search thread of the strong search holds besides the
    // table (histories, caches, stacks).
    static uint64_t StrongThreadBytes();
    uint32_t NumPawnTableEntries() const;
    void SetSearchOptions(const SearchOptions& settings) { options = settings; }
    // The strong search's network from the next search on: the file's (read
    // and checked now), or the built-in one for an empty name. False, with
    // the reason, when the file cannot be read or is no sound network; the
    // network in use then stays.
    bool SetNetworkFile(const std::string& path, std::string* error);
    const SearchOptions& GetSearchOptions() const { return options; }
    // The deepest iteration a search of the given kind goes to.
    static uint32_t MaxDepth(SearchKind kind);
    void SetXBoardMode(bool on) { xboardMode = on; }
    bool InXBoardMode() const { return xboardMode; }
    void SetPostMode(bool on) { postMode = on; }
    bool InPostMode() const { return postMode; }
    void SetLogFile(FILE* fp) { engineLog = fp; }
    FILE* GetLogFile() const { return engineLog; }
    // A front end that reports root lines in its own form (UCI); none by
    // default, and then the search prints thinking lines.
    void SetReportFunction(reportFunctionT fn) { reportFunction = fn; }
    // Threads per search, this one included: 0 counts as 1, values above
    // MAX_THREADS as MAX_THREADS. Takes effect from the next search.
    void SetThreads(uint32_t n);
    uint32_t NumThreads() const { return numThreads; }
    // Stops and ends the helper threads, for a program about to exit; a
    // search under way goes on alone, and the next search starts them again.
    void ShutDownPool();

    // ---- Search
    // Searches the game position with growing depth until a limit of the
    // request, its callback or a mate stops it, with the search kind and
    // settings in force when it starts. The root moves are the given list
    // (all legal moves when none is given); it comes back best move first.
    // Returns the score of the last finished iteration. With more than one
    // line requested, the best root moves are each searched to an exact
    // score, one line apiece, by the main thread alone.
    int32_t Think(MoveList* list, const SearchRequest& request);
    // Play at a level (strength.h), by the search the level names: a search
    // within the level's node budget (and within the request's limits) over
    // the level's number of best lines, then the move of one of them, picked
    // with `random` (a uniform number in [0, 1)) among those that do not let
    // the opponent mate at once, goes to the front of the list and its line
    // to the principal variation. Returns the chosen line's score. A level
    // without a budget (the top) is a plain search of its kind.
    int32_t ThinkAtStrength(MoveList* list, const SearchRequest& request, const StrengthLevel& level, double random);
    // From the callback of a search under way: its new time limits (a ponder
    // hit turns the search into one on the clock).
    void SetRunningTimeLimits(int32_t time, int32_t minTime, int32_t maxTime);
    // True when the current or last search was stopped (by a limit or its
    // callback) rather than ending by itself at its depth or a mate.
    bool WasStopped() const;
    // The 50 ms silence of xboard mode keeps back the thinking lines of a
    // short search; this prints the last completed iteration's line when it
    // was kept back, so that a fast move still shows its score. True when a
    // line was printed.
    bool PrintHeldBackLine();
    const PVLine* GetPV() const;
    // Nodes of the current or last search, all its threads together.
    uint64_t TotalNodes() const;
    // Time since the current or last search started.
    int32_t ElapsedMilliSecs() const;
    int32_t ElapsedCentiSecs() const { return ElapsedMilliSecs() / 10; }
    SearchProgress Progress() const;
    // The move the table holds for the game position after `move` (From is
    // NO_SQUARE when there is none). Between searches only.
    SimpleMove TableMoveAfter(const SimpleMove& move);
    // Per mille of the transposition table filled by the current game state.
    uint32_t HashFull() const;
    // Empties the transposition and pawn tables.
    void ClearHashTables();

    // ---- Draw tests of the game position
    bool NoMatingMaterial() const { return noMatingMaterial(game.gamePos); }
    uint32_t RepeatedPosition() const { return repetitionCount(game.gamePos, game.repStack.data(), game.repStackSize); }
    uint32_t RepetitionsByRule() const { return game.RepetitionsByRule(); }
    // True when the last hundred half-moves held no capture or pawn move,
    // counting the half-move clock of a set-up position.
    bool FiftyMoveDraw() const { return fiftyMoveRule(game.gamePos, game.repStack.data(), game.repStackSize); }

    // Shows a root line of the search under way (report.cpp): its depth,
    // score, the score's kind (SCORE_EXACT, SCORE_LOWER or SCORE_UPPER), the
    // thinking line's label and the line itself.
    void ShowLine(int32_t depth, int32_t score, int kind, const char* label, const PVLine& line);
    // The exact lines of an iteration of a several-line search, best first,
    // handed to the report function (the thinking output shows none).
    void ShowLines(int32_t depth, const int32_t* scores, const PVLine* lines, uint32_t count);
    // The result of the last several-line search: the lines of the last
    // iteration it completed (count 0 when none), with their depth.
    uint32_t CompletedLines(const int32_t** scores, const PVLine** lines, uint32_t* depth) const;
    // The depth of the last iteration the main thread finished (0: none).
    uint32_t FinishedDepth() const;

    // Prints to standard output and, when a log file is set, to the log.
    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void OutputList(const char* format, va_list args);

    // ---- For the search's unit tests: worker 0 is the main thread's, the
    // others belong to the helper threads (NumThreads() - 1 of them, or
    // fewer when the system refused some).
    SearchWorker& Worker(uint32_t index = 0) { return *workers[index]; }
    const SearchWorker& Worker(uint32_t index = 0) const { return *workers[index]; }
    uint32_t NumWorkers() const { return uint32_t(workers.size()); }
    // True while helper threads search.
    bool HelpersRunning() const;
    // One thinking line, as PrintPV writes it, played out on the main
    // worker's search position.
    void WriteThinkingLine(int32_t depth, int32_t score, const char* label, uint32_t elapsed, uint64_t nodes,
                           const PVLine& line);
    // With helpers, the result of the deepest iteration any thread finished.
    int32_t TakeDeepestResult(MoveList& list, int32_t score);

private:
    friend class SearchWorker;

    SearchWorker& mainWorker() { return *workers[0]; }
    const SearchWorker& mainWorker() const { return *workers[0]; }
    // The strong search, made when it is first used.
    strong::Search& strongSearch();
    // The principal variation of the last search, for a level that plays
    // another line than the best.
    PVLine& MutablePV();
    // Think with the search of the given kind, whatever the settings name
    // (a level names its own).
    int32_t ThinkOfKind(MoveList* list, const SearchRequest& request, SearchKind kind);
    // A level's own search (strength.cpp): within its node budget, over its
    // number of lines.
    int32_t SearchAtLevel(MoveList& list, const SearchRequest& request, const StrengthLevel& level);
    // Each search's own part of the operations above.
    int32_t ThinkClassic(MoveList* list, const SearchRequest& request);
    int32_t ThinkStrong(MoveList* list, const SearchRequest& request);
    void SizeClassicTable(uint32_t kb);
    // Gives the table memory to the search of the given kind, the other's
    // table going.
    void PrepareTable(SearchKind kind);
    uint32_t ClassicHashFull() const;
    SimpleMove ClassicTableMoveAfter(const SimpleMove& move);
    void ClearClassicTables();
    bool StrongRan() const { return runningKind == SearchKind::STRONG && strong != nullptr; }
    void PrintPV(int32_t depth, int32_t score, const char* label);

    // Helper threads: a pool made to measure between searches, which lives
    // across them; started on the root list, stopped when the main thread's
    // search ends.
    void PrepareHelpers();
    void StartHelpers(const MoveList& list);
    void StopHelpers();

    Game game;
    SearchOptions options;  // the settings of the next search
    bool postMode;
    bool xboardMode;
    FILE* engineLog;
    // The request of the search under way (or the last one).
    SearchOutput output = SearchOutput::POST_MODE;
    callbackFunctionT callbackFunction;
    void* callbackData;
    reportFunctionT reportFunction = nullptr;
    uint32_t hashTableSize;
    ZeroedArray<HashSlot> hashTable;

    // The last completed iteration's thinking line while the 50 ms silence
    // keeps it back.
    struct HeldBackLine {
        bool pending;
        int32_t depth;
        int32_t score;
        uint32_t elapsed;
        uint64_t nodes;
        PVLine line;
    } heldBack;

    // ---- Threads. workers[0] is the main thread's; the others each belong
    // to a pool thread, which waits between searches.
    uint32_t numThreads;  // threads per search, this one included
    std::vector<std::unique_ptr<SearchWorker>> workers;
    HelperPool pool;  // the helper threads of either search
    std::unique_ptr<strong::Search> strong;
    SearchKind runningKind = SearchKind::CLASSIC;  // the kind of the search under way, or of the last one
    uint32_t hashKilobytes = 0;                    // the size asked for the table of either search
    SearchKind tableKind = SearchKind::CLASSIC;    // the search whose table holds the memory
    // A network file read and checked while a search may run, taken into use
    // when the next strong search starts (empty with networkPending: the
    // built-in network).
    bool networkPending = false;
    std::vector<unsigned char> pendingNetwork;
    std::atomic<bool> stopHelpers;  // set when the main thread's search ends
};
