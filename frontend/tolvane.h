// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The front end: the state shared by the main loop, the command interpreter,
// time control, replies, pondering and input polling, and the front-end
// functions that operate on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/engine.h"
#include "frontend/config.h"

// The version and its tag, from the build (the project's version).
constexpr const char* TOLVANE_VERSION = TOLVANE_VERSION_TEXT;
constexpr const char* CONFIG_FILE_NAME = "tolvane.ini";

// Size of an input line buffer: at most 511 characters are taken per read.
constexpr uint32_t INPUT_LINE_SIZE = 512;

// What the engine is doing while the interpreter runs.
enum searchStateT { SEARCH_IDLE = 0, SEARCH_THINKING = 1, SEARCH_PONDERING = 2, SEARCH_ANALYZING = 3 };

// ---- Front-end state (lives for the whole run)
// The clocks and the time control as "level", "st", "time" and "otim" set
// them; the values of a fresh run are 40 seconds on both clocks and the
// whole game in one control.
struct GameClocks {
    uint32_t movesPerControl = 0;   // moves per control; 0 for the whole game
    int32_t ownClock = 4000;        // centiseconds; the fixed time per move in "st" mode
    uint32_t opponentClock = 4000;  // centiseconds
    uint32_t incrementSeconds = 0;  // increment per move from "level"
    int64_t incrementMillis = 0;    // the same in milliseconds, fractions of a second kept
    int32_t controlBase = 0;        // centiseconds: the base time of "level"
    bool fixedTime = false;         // "st": every move gets exactly ownClock
};

// What identifies an analysed position: the position, how it was reached
// (a new game or set-up position changes the table age) and the depth
// bound. An analysis that ended by itself is not run again for the same key.
struct AnalysisKey {
    uint32_t hash = 0;
    uint32_t pawnHash = 0;
    colorT toMove = WHITE;
    uint32_t gameMoves = 0;
    uint8_t age = 0;
    uint32_t maxDepth = 0;
    bool operator==(const AnalysisKey&) const = default;
};

// An analysis that ended by itself: its figures answer "." until the
// position changes.
struct FinishedAnalysis {
    bool done = false;
    AnalysisKey key;
    uint32_t centis = 0;
    uint64_t nodes = 0;
    uint32_t depth = 0;
    uint32_t moves = 0;
    SimpleMove best{};
};

// What the main loop, the interpreter, replies, pondering and input polling
// share beside the configuration record: the clocks, the modes, the game's
// draw and result state, the pondering record and a line held back during a
// search. Its initial values are those of a fresh run, the engine idle and
// ready to move. The program makes one at start-up and hands it to every
// function that reads or changes it (the input poll gets it as its data).
struct FrontEndState {
    GameClocks clocks;
    bool forceMode = false;   // the engine makes no moves of its own
    bool ponderMode = false;  // the engine may think on the opponent's time
    searchStateT searchState = SEARCH_IDLE;
    bool drawOffered = false;                   // the opponent offered a draw since our last reply
    uint32_t drawScoreCount = 0;                // consecutive replies scored exactly 0
    SimpleMove expectedMove{};                  // the opponent move being pondered on
    SimpleMove ponderReply{};                   // best reply found while pondering
    int32_t ponderScore = 0;                    // its score
    bool ponderHit = false;                     // the opponent played expectedMove while pondering
    char pendingCommand[INPUT_LINE_SIZE] = {};  // a line held back during a search
    colorT engineSide = BLACK;                  // the side the engine plays: Black after "new"
    bool gameEnded = false;                     // "result" came: no pondering until the game changes
    bool searchAbandoned = false;               // "force" or "result" stopped the search: no reply
    bool inputEnded = false;                    // standard input ended during a search
    bool analyzeMode = false;                   // "analyze": search the game position, never move
    uint32_t depthLimit = 0;                    // "sd": the deepest iteration (0: as deep as the search goes)
    bool awaitingSetboard = false;              // "variant fischerandom" and no "setboard" since: no play
    FinishedAnalysis analysis;                  // the last analysis that ended by itself
    // Table sizes from xboard's "option" and "memory" wait for the next new
    // game. xboard repeats its "memory" value before every game; a repeat
    // changes nothing, so that a size set by an option since then stays in
    // force and the last setting the user changed wins.
    bool tableSizesPending = false;
    bool memoryGiven = false;  // a "memory" value came, lastMemory megabytes
    int64_t lastMemory = 0;
};

// ---- Start-up and main loop (mainloop.cpp)
// Applies the configuration file and command line, sizes the tables, opens
// the log, prints the banner and loads the book. The configuration file and
// the book are looked for in the working directory, then in dataDir.
void startUp(Engine& engine, FrontEndState& state, int argc, char** argv, const char* dataDir = "");
// Runs for ever; the program ends through "quit" or the end of input.
[[noreturn]] void mainLoop(Engine& engine, FrontEndState& state);
// Adjudicates the game when the engine is to move: prints the result line
// and returns true when the game is drawn by rule.
bool adjudicate(Engine& engine, FrontEndState& state);
// The result line of a game drawn by rule (no mating material, fifty
// moves, repetition), or nullptr while the game goes on.
const char* drawByRule(Engine& engine);
// Ends the program as "quit" does: closes the log and exits with status 0.
[[noreturn]] void quitProgram();
// Hands the configuration's search settings (the search, IID, futility
// pruning, the strong search's evaluation) to the engine; every change of
// one goes through here.
void applySearchOptions(Engine& engine);
// The strong search's network from the file (the built-in one for an empty
// name), from the next search on; a file that is no sound network is
// refused with an error line after the prefix ("# " or "info string ") and
// the network in use stays. True when it was taken.
bool setNetworkFile(Engine& engine, const std::string& name, const char* prefix);
// "network (built in)", "network (FILE)" or "hand-written terms".
std::string evaluationText();
// The most search threads worth running on this machine, and a wanted count
// held to 1 to that most (a comment line says when it was too many).
uint32_t maxUsefulThreads();
uint32_t capThreads(int64_t wanted);

// ---- Table memory (tables.cpp)
// Sizes every table the engine holds from the configuration record: the
// main table, the pawn table of each search thread and the strong search's
// caches of each thread together stay within the cap on table memory
// (tableMegabytesCap). When the settings ask for more, each table whose
// size is a setting is cut by the same share and one line says so (an
// "info string" in UCI). A table that has its size already is left alone.
void sizeHashTables(Engine& engine, bool uci = false);
// Sets the search threads (already held to what the machine runs) from the
// next search on, and sizes the tables for them. During a search the
// tables cannot change: the threads are then held to what the tables in
// use allow within the cap.
void setSearchThreads(Engine& engine, uint32_t threads, bool searching, bool uci = false);
// Prints the sizes of both hash tables as the banner does.
void reportHashTables(const Engine& engine);

// ---- Command interpreter (commands.cpp)
// Reads and executes one input line. True when the engine is to move now
// (called from the main loop) or when the running search must stop
// (called from the input poll).
bool executeCommand(Engine& engine, FrontEndState& state);
// Reads a FEN as every command that takes one does ("setboard", "test",
// UCI's "position", the perft command line): the board's rules, and a
// half-move clock, when there is one, that is a count of 0 to 65535. False,
// with the reason in words, for a FEN that is refused.
bool readFEN(Position& pos, const char* fen, std::string& why);

// ---- Time control (timecontrol.cpp)
// Turns the clocks into the three time limits of the engine's next search.
void setSearchTime(SearchLimits& limits, const Engine& engine, const GameClocks& clocks);
// The three limits of one move, in milliseconds.
struct TimeBudget {
    int32_t normal;
    int32_t minimum;
    int32_t maximum;
};
// What one move is budgeted from, all times in milliseconds.
struct ClockState {
    int64_t clockMs = 0;      // the mover's clock; in fixed-time mode the time per move
    int64_t baseMs = 0;       // the base time of the control (0 when unknown)
    uint32_t movesToGo = 0;   // moves still to play in the control; 0: the rest of the game
    int64_t incrementMs = 0;  // added after each move
    bool fixed = false;       // a fixed time per move
    int64_t overheadMs = 0;   // what a move takes to reach the front end
};
// The budget of one move; setSearchTime and the UCI mode share it.
TimeBudget budgetSearchTime(const ClockState& clock);
// The part of a clock of the given base that no move spends.
int64_t clockReserve(int64_t baseMs);

// ---- Data files (datafiles.cpp)
// The name itself when a file of that name is in the working directory (or
// when the name is absolute), else the file in dataDir when it is there,
// else the name again.
std::string findDataFile(const std::string& name, const char* dataDir);

// ---- Configuration (configfile.cpp)
// Reads "tolvane.ini" into the record; false when there is no such file.
bool readConfigFile(ConfigRecord& record);
// Reads the named file instead (the program uses CONFIG_FILE_NAME).
bool readConfigFile(ConfigRecord& record, const char* fileName);
// Applies one key=value line; false when it is not one with a known key and
// a value the setting takes.
bool readConfigLine(const char* text, ConfigRecord& record);
// The same, telling a line that is no setting from a bad value; `why` says
// what is wrong ("not key=value", "no setting is named ...", or what the
// setting takes).
enum configLineT { CONFIG_OK, CONFIG_UNKNOWN, CONFIG_BAD_VALUE };
configLineT readSettingLine(const char* text, ConfigRecord& record, std::string& why);

// ---- Output and logging (output.cpp)
void output(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens the log (mode "w" starts it afresh, "a" appends) unless one is open;
// returns the open log, or nullptr when the file cannot be opened.
FILE* startLogging(const char* fileName, const char* mode = "w");
void stopLogging();
bool isLogging();
// The open log file, for the engine's own lines; nullptr when none is open.
FILE* currentLog();
// Writes an input line to the log, marked as input ("tolvane> " first).
void logInput(const char* line);

// ---- Replies (reply.cpp)
// Plays the first move of the list as the engine's reply, or announces
// mate, stalemate, a resignation or a draw offer. Reads the opponent's clock
// and keeps the draw offer and the count of level replies in the state.
void makeReply(Engine& engine, FrontEndState& state, MoveList& list, int32_t score);
// The move to play without a search: the only legal move, else a book move
// when `useBook` and the book has one. NO_SHORTCUT when a search decides.
enum shortcutT { NO_SHORTCUT, ONLY_MOVE, BOOK_MOVE };
shortcutT moveWithoutSearch(Engine& engine, MoveList& list, bool useBook, SimpleMove& move);
// Where the expected answer may come from, in this order: the last
// principal variation's second move, when its first is the move answered
// (any first move with `anyLine`); the table's move after the engine's move
// (`table`, only for a move not played yet); a book move (`book`).
struct ReplySources {
    bool anyLine = false;
    bool table = false;
    bool book = false;
};
// The opponent's expected answer to the engine's move `mine` (not played
// yet), or, when it is null, to the last move of the game. False when no
// source gives a legal move.
bool expectedReply(Engine& engine, const SimpleMove* mine, ReplySources from, SimpleMove& reply);
// The engine's material lead in the search position (side to move's view).
int32_t ScoreMaterial(const Engine& engine);
int32_t ScoreWhiteMaterial(const Engine& engine);
int32_t ScoreBlackMaterial(const Engine& engine);

// ---- Perft with input polling (perftpoll.cpp)
// Counts the leaves to the given depth from pos, reading input as it goes:
// "?" stops the count, and so does "quit" when no line waits before it;
// other lines wait in the queue, in order,
// until it ends, and so do the lines read before the end of input.
enum perftEndT { PERFT_COMPLETE, PERFT_STOPPED, PERFT_QUIT };
perftEndT pollingPerft(Position& pos, uint32_t depth, uint64_t& count);

// ---- Pondering (ponder.cpp)
// True with the expected opponent move in `move` when there is a guess.
bool guessPonderMove(Engine& engine, FrontEndState& state, SimpleMove& move);
// Ponders on the expected move; the outcome is left in the front-end state.
void ponder(Engine& engine, FrontEndState& state, const SimpleMove& move);

// ---- Analysis, hints and book moves (analyze.cpp)
// Enters analyze mode (again): the game position is analysed afresh.
void enterAnalyzeMode(FrontEndState& state);
// Leaves analyze mode, to force mode.
void leaveAnalyzeMode(FrontEndState& state);
// Analyses the game position unless it was analysed to the end already or
// input is waiting; returns when the analysis ends or input stops it.
void analyzeGame(Engine& engine, FrontEndState& state);
// "." in analyze mode: "stat01: time nodes ply mvleft mvtot mvname".
void reportAnalysisStatus(Engine& engine, const FrontEndState& state);
// "hint": "Hint: MOVE" with the move the engine expects next; nothing in a
// finished game.
void answerHint(Engine& engine, const FrontEndState& state);
// "bk": the book moves of the game position with their shares.
void answerBook(Engine& engine);

// ---- Play at a chosen strength (level.cpp)
// The search of a move to play (or to hint at): at config.strength when
// that is set, else at full strength. The move comes first in the list.
int32_t thinkAtLevel(Engine& engine, MoveList& list, const SearchRequest& request);
// The request of a search of play in xboard mode: the clocks' time limits,
// the "sd" depth, and input polled through the callback.
SearchRequest playRequest(Engine& engine, FrontEndState& state);
// A uniform random number in [0, 1) for the choices of a level.
double levelRandom();
// "# Strength: ..." or the like, describing config.strength, without a line end.
std::string strengthText();

// ---- Settings from the front end (options.cpp)
// The "feature option=..." lines and memory=1 of "protover".
void sendOptionFeatures();
// "option NAME=VALUE" and "memory N"; the whole line is given for errors.
void setOption(Engine& engine, FrontEndState& state, const char* args, const char* line);
void setMemory(FrontEndState& state, const char* args, const char* line);
// True when an "option" line names a setting that a running search reads
// (a ponder search then restarts for it).
bool optionChangesSearch(const char* args);
// Loads a new book in place of the one in use, with the "# Opening book"
// line; a file that is not a sound book leaves the book in use, with an
// error line that says why (false).
bool loadBook(const char* name);
// Reallocates the hash tables at a new game when a new size waits.
void applyPendingTableSizes(Engine& engine, FrontEndState& state);

// ---- Input (input.cpp)
enum inputReadT { INPUT_LINE, INPUT_REFUSED, INPUT_ENDED };
// True when a line can be read (or a held-back or queued line waits); never
// blocks.
bool inputReady(const FrontEndState& state);
// The same without the held-back line of the state: a queued line or one
// that can be read.
bool linesWaiting();
// The same for standard input alone, queued lines left out.
bool standardInputReady();
// Reads one line from standard input, without its line end. A refused line
// (it holds a NUL byte, or is longer than INPUT_LINE_SIZE - 1 characters)
// has had its error line printed, and none of it is kept.
inputReadT readStandardInput(std::string& line);
// Lines read ahead (by perft's input poll) wait here for the interpreter.
void queueInputLine(const std::string& line);
size_t queuedInputLines();
// The next line for the interpreter: a queued one, or one read from
// standard input (at most INPUT_LINE_SIZE - 1 characters).
inputReadT takeInputLine(char* line);
// Registered with the engine, with the front-end state as its data: polled
// during a search, true stops it.
bool callback(Engine* engine, void* data);

// ---- Benchmark (benchcommand.cpp)
// Searches the fixed benchmark set by the search of the given kind and
// prints its nodes, time and speed: each position to its own depth, or
// every one to `depth` when it is not 0.
void runBench(uint32_t depth = 0, SearchKind kind = SearchKind::CLASSIC);
// The bench command's form, with each search's depths: "bench [depth] ...".
std::string benchUsage();
