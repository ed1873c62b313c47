// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The command interpreter: one input line at a time, an xboard command, a
// console command or a move. Its behaviour depends on what the engine is
// doing: idle, thinking on its own move, or pondering on the opponent's time.
#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "board/movetext.h"
#include "frontend/book.h"
#include "frontend/misc.h"
#include "frontend/tolvane.h"
#include "frontend/uci.h"

namespace {

// The longest file name the "test" command accepts.
constexpr size_t MAX_TEST_FILE_NAME = 259;
// The longest line of the "test" command's FEN file; a longer one is refused.
constexpr size_t TEST_LINE_LENGTH = 8095;

// The keywords "help" lists, in this order ("test" is left out on purpose).
// clang-format off
const char* const HELP_KEYWORDS[] = {
    ".",        "?",         "accepted", "analyze",  "bench",      "bk",       "computer", "cores",
    "draw",     "easy",      "exit",     "fen",      "force",      "go",       "hard",     "help",     "hint",
    "level",    "makebook",  "memory",   "modes",    "new",        "nopost",   "option",   "otim",
    "perft",    "ping",      "playother", "post",    "printboard", "protover", "quit",     "random",
    "rejected", "remove",    "result",   "sd",       "setboard",   "st",       "time",     "undo",
    "variant",  "xboard"};
// clang-format on

// One interpreted line: the line as read, its command word and the text
// after the first space, with the front-end state it works on.
struct Command {
    const char* line;
    const char* args;
    FrontEndState& state;
};

// A handler's result: true when the engine is to move now, or when the
// running search must stop.
typedef bool (*handlerT)(Engine& engine, const Command& cmd);

// Holds the whole line back until the search has returned; the true result
// stops the search.
bool defer(const Command& cmd) {
    strncpy(cmd.state.pendingCommand, cmd.line, INPUT_LINE_SIZE - 1);
    cmd.state.pendingCommand[INPUT_LINE_SIZE - 1] = '\0';
    return true;
}

// Reads perft's depth: only digits, with white space around them. A depth
// too large to hold reads as one above every depth allowed.
bool readPerftDepth(const char* text, uint32_t& depth) {
    text = strTrimLeft(text);
    if (*text < '0' || *text > '9') return false;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        value = value > MAX_PERFT_DEPTH ? value : value * 10 + uint32_t(*text - '0');
    if (*strTrimLeft(text) != '\0') return false;
    depth = value;
    return true;
}

int32_t clampToInt32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// ---- Handlers of the main table

bool cmdIgnore(Engine&, const Command&) { return false; }

// The game is over: a running search stops and its move is not sent, and
// the engine does not ponder until the game changes.
bool cmdResult(Engine&, const Command& cmd) {
    cmd.state.gameEnded = true;
    if (cmd.state.searchState != SEARCH_THINKING) return false;
    cmd.state.searchAbandoned = true;
    return true;
}

bool cmdStop(Engine&, const Command& cmd) { return cmd.state.searchState == SEARCH_THINKING; }

bool cmdHelp(Engine&, const Command&) {
    for (const char* word : HELP_KEYWORDS) printf("%s\n", word);
    return false;
}

bool cmdBk(Engine& engine, const Command&) {
    answerBook(engine);
    return false;
}

bool cmdHint(Engine& engine, const Command& cmd) {
    answerHint(engine, cmd.state);
    return false;
}

// "." asks for the progress of an analysis; outside analyze mode it is ignored.
bool cmdStatus(Engine& engine, const Command& cmd) {
    if (cmd.state.analyzeMode) reportAnalysisStatus(engine, cmd.state);
    return false;
}

bool cmdOption(Engine& engine, const Command& cmd) {
    setOption(engine, cmd.state, cmd.args, cmd.line);
    return false;
}

bool cmdMemory(Engine&, const Command& cmd) {
    setMemory(cmd.state, cmd.args, cmd.line);
    return false;
}

bool cmdDraw(Engine&, const Command& cmd) {
    cmd.state.drawOffered = true;
    return false;
}

bool cmdEasy(Engine&, const Command& cmd) {
    cmd.state.ponderMode = false;
    return false;
}

bool cmdHard(Engine&, const Command& cmd) {
    cmd.state.ponderMode = true;
    return false;
}

// Force mode; a running search of the engine's own move stops, and its
// move is not sent.
bool cmdForce(Engine&, const Command& cmd) {
    cmd.state.forceMode = true;
    if (cmd.state.searchState != SEARCH_THINKING) return false;
    cmd.state.searchAbandoned = true;
    return true;
}

// A Chess960 game has no position until its "setboard": until then no
// search starts and no move is taken.
bool awaitsSetboard(const Command& cmd) {
    if (!cmd.state.awaitingSetboard) return false;
    output("Error (fischerandom waits for setboard): %s\n", cmd.line);
    return true;
}

bool cmdGo(Engine&, const Command& cmd) {
    if (awaitsSetboard(cmd)) return false;
    cmd.state.forceMode = false;
    cmd.state.gameEnded = false;
    return true;
}

bool cmdPlayOther(Engine& engine, const Command& cmd) {
    if (awaitsSetboard(cmd)) return false;
    cmd.state.forceMode = false;
    cmd.state.gameEnded = false;
    cmd.state.engineSide = color_Flip(engine.GamePosition().GetToMove());
    return false;
}

// The error line of a command whose number cannot be read; what it would
// have set stays as it was.
bool badNumber(const Command& cmd) {
    output("Error (bad number): %s\n", cmd.line);
    return false;
}

// Reads an unsigned decimal number of at most `max` after optional white
// space, moving the text past it.
bool readField(const char*& p, int64_t max, int64_t& value) {
    p = strTrimLeft(p);
    const char* start = p;
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = std::min<int64_t>(value * 10 + (*p - '0'), max + 1);
        p++;
    }
    return p > start && value <= max;
}

// "level MPS BASE INC". The base is minutes, or minutes:seconds as xboard
// sends every base that is not a whole number of minutes ("0:30", "4:30");
// the increment is seconds, a fraction such as 0.1 included (a negative one
// counts as none). Huge values are held at the clock's range.
bool cmdLevel(Engine&, const Command& cmd) {
    constexpr int64_t MAX_FIELD = INT32_MAX;
    int64_t moves, minutes, seconds = 0, increment;
    const char* p = cmd.args;
    if (!readField(p, MAX_FIELD, moves) || !readField(p, MAX_FIELD, minutes)) return badNumber(cmd);
    if (*p == ':') {
        p++;
        if (*p < '0' || *p > '9' || !readField(p, MAX_FIELD, seconds)) return badNumber(cmd);
    }
    if (!strIsWhiteSpace(*p)) return badNumber(cmd);
    p = strTrimLeft(p);
    const bool negative = *p == '-';
    if (negative) p++;
    if (*p < '0' || *p > '9' || !readField(p, MAX_FIELD, increment)) return badNumber(cmd);
    int64_t fractionMs = 0;
    if (*p == '.') {
        p++;
        for (int64_t scale = 100; *p >= '0' && *p <= '9'; p++, scale /= 10) fractionMs += (*p - '0') * scale;
    }
    if (*strTrimLeft(p) != '\0') return badNumber(cmd);
    cmd.state.clocks.movesPerControl = uint32_t(moves);
    cmd.state.clocks.fixedTime = false;
    cmd.state.clocks.ownClock = clampToInt32(minutes * 6000 + seconds * 100);
    cmd.state.clocks.controlBase = cmd.state.clocks.ownClock;
    cmd.state.clocks.incrementSeconds = negative ? 0 : uint32_t(increment);
    cmd.state.clocks.incrementMillis = negative ? 0 : increment * 1000 + fractionMs;
    return false;
}

// "st SEC": whole seconds, at least one.
bool cmdSt(Engine&, const Command& cmd) {
    int64_t seconds;
    if (!strReadInteger(cmd.args, 1, INT64_MAX, seconds)) return badNumber(cmd);
    cmd.state.clocks.ownClock = clampToInt32(std::min<int64_t>(seconds, INT32_MAX) * 100);
    cmd.state.clocks.fixedTime = true;
    return false;
}

// "time" and "otim": centiseconds. A clock may be negative when a front end
// lets a flag pass, so the sign is allowed.
bool cmdTime(Engine&, const Command& cmd) {
    int64_t centis;
    if (!strReadInteger(cmd.args, INT64_MIN, INT64_MAX, centis)) return badNumber(cmd);
    cmd.state.clocks.ownClock = clampToInt32(centis);
    return false;
}

bool cmdOtim(Engine&, const Command& cmd) {
    int64_t centis;
    if (!strReadInteger(cmd.args, INT64_MIN, INT64_MAX, centis)) return badNumber(cmd);
    cmd.state.clocks.opponentClock = uint32_t(clampToInt32(centis));
    return false;
}

// "sd D": a depth from 0 up (0 counts as 1, the engine limits the rest).
bool cmdSd(Engine& engine, const Command& cmd) {
    int64_t depth;
    if (!strReadInteger(cmd.args, 0, INT64_MAX, depth)) return badNumber(cmd);
    cmd.state.depthLimit = uint32_t(std::clamp<int64_t>(depth, 1, engine.MaxDepth(engine.GetSearchOptions().kind)));
    return false;
}

bool cmdPost(Engine& engine, const Command&) {
    engine.SetPostMode(true);
    return false;
}

bool cmdNoPost(Engine& engine, const Command&) {
    engine.SetPostMode(false);
    return false;
}

bool cmdModes(Engine&, const Command& cmd) {
    output("# Force: %d\n", cmd.state.forceMode ? 1 : 0);
    output("# Ponder: %d\n", cmd.state.ponderMode ? 1 : 0);
    return false;
}

// "cores N": the number of search threads from the next search on. A
// count above what the machine can run is held there, with a comment line;
// the count set is confirmed where thinking output is shown.
bool cmdCores(Engine& engine, const Command& cmd) {
    int64_t cores;
    if (!strReadInteger(cmd.args, 0, INT64_MAX, cores)) {
        output("Error (bad number of cores): %s\n", cmd.line);
        return false;
    }
    setSearchThreads(engine, capThreads(cores), cmd.state.searchState != SEARCH_IDLE);
    if (engine.InPostMode() || !engine.InXBoardMode()) output("# Search threads: %u.\n", engine.NumThreads());
    return false;
}

bool cmdPing(Engine&, const Command& cmd) {
    output("pong %s\n", cmd.args);
    return false;
}

bool cmdProtover(Engine&, const Command&) {
    output("feature myname=\"Tolvane %s\"\n", TOLVANE_VERSION);
    output("feature san=1 analyze=1 time=1 draw=1\n");
    output("feature ping=1 setboard=1 playother=1 sigint=0\n");
    output("feature smp=1\n");
    output("feature variants=\"normal,fischerandom\"\n");
    sendOptionFeatures();
    output("feature colors=0 done=1\n");
    return false;
}

bool cmdXBoard(Engine& engine, const Command&) {
    engine.SetXBoardMode(true);
    printf("\n");
    return false;
}

bool cmdPrintBoard(Engine& engine, const Command&) {
    engine.GamePosition().DumpBoard(stdout);
    return false;
}

bool cmdMakeBook(Engine&, const Command& cmd) {
    if (cmd.args[0] != '\0') {
        makeBook(cmd.args);
        return false;
    }
    output("\n");
    output("Usage: makebook file.txt\n");
    output("\n");
    output("Creates Tolvane opening book (TBK) file from a text file.\n");
    output("Does not affect the current opening book data in memory.\n");
    output("The text file should have one position per line, in the format\n");
    output(" '<frequency> <moves>', e.g. '1234  1.e4 c5 2.Nf3'.\n");
    output("\n");
    return false;
}

// A new game: the starting position, the game record emptied, force mode
// left and the engine playing Black, as xboard expects. Pondering, post
// mode, the clocks and the depth limit stay as they were.
bool cmdNew(Engine& engine, const Command& cmd) {
    if (cmd.state.searchState == SEARCH_THINKING) return defer(cmd);
    // A new game is standard chess until a "variant" line says otherwise.
    config.chess960 = false;
    cmd.state.awaitingSetboard = false;
    engine.SetPosition(nullptr);
    cmd.state.drawOffered = false;
    cmd.state.drawScoreCount = 0;
    applyPendingTableSizes(engine, cmd.state);
    cmd.state.forceMode = false;
    cmd.state.engineSide = BLACK;
    cmd.state.gameEnded = false;
    return false;
}

// "variant fischerandom" (after "new", before the position) makes the game
// Chess960: castling on any files, no book. The game then waits for the
// "setboard" that xboard sends next with the game's own position: "go",
// "playother" and moves are refused until it comes. "variant normal" returns
// to standard chess.
bool cmdVariant(Engine&, const Command& cmd) {
    if (cmd.state.searchState == SEARCH_THINKING) return defer(cmd);
    const char* name = strTrimLeft(cmd.args);
    std::string word(name, strcspn(name, " \t"));
    if (word == "fischerandom") config.chess960 = cmd.state.awaitingSetboard = true;
    else if (word == "normal") config.chess960 = cmd.state.awaitingSetboard = false;
    else output("Error (unsupported variant): %s\n", cmd.line);
    return false;
}

// "fen": the game position as FEN, its castling field in the form the
// position was given in.
bool cmdFen(Engine& engine, const Command&) {
    output("%s\n", engine.GamePosition().WriteFEN().c_str());
    return false;
}

bool cmdUndo(Engine& engine, const Command& cmd) {
    if (cmd.state.searchState == SEARCH_THINKING) return defer(cmd);
    engine.RetractMove();
    cmd.state.gameEnded = false;
    return false;
}

bool cmdRemove(Engine& engine, const Command& cmd) {
    if (cmd.state.searchState == SEARCH_THINKING) return defer(cmd);
    engine.RetractMove();
    engine.RetractMove();
    cmd.state.gameEnded = false;
    return false;
}

// What a refused FEN gets told, after the "Illegal FEN position" line.
const char* fenErrorText(fenErrorT why) {
    switch (why) {
    case FEN_OK: break;
    case FEN_BAD_PLACEMENT: return "the piece placement cannot be read";
    case FEN_KING_COUNT: return "each side needs exactly one king";
    case FEN_TOO_MANY_PIECES: return "a side has more than 16 pieces";
    case FEN_BAD_SIDE_TO_MOVE: return "the side to move (w or b) cannot be read";
    case FEN_KINGS_ADJACENT: return "the kings stand side by side";
    case FEN_PAWN_ON_END_RANK: return "a pawn stands on the first or last rank";
    case FEN_OPPONENT_IN_CHECK: return "the side not to move is in check";
    case FEN_BAD_CASTLING: return "the castling field cannot be read";
    case FEN_BAD_EN_PASSANT_FIELD: return "the en passant field is no square on rank 3 or 6";
    case FEN_BAD_EN_PASSANT: return "no pawn can have just passed the en passant square";
    case FEN_CASTLING_KING_AWAY: return "a castling right for a king off its first rank";
    case FEN_CASTLING_NO_ROOK: return "a castling letter names no rook of that colour on its king's rank";
    case FEN_CASTLING_ROOKS_ASIDE: return "the king does not stand between its castling rooks";
    }
    return "the position cannot be read";
}

// The refusal line front ends know, then a comment line saying why. In xboard mode the refusal repeats the FEN: front ends that stop an
// analysis with an empty board recognise their own position in it and do
// not show the message.
void reportIllegalFEN(const Engine& engine, const char* reason, const char* fen) {
    std::string text = strTrimLeft(fen);
    while (!text.empty() && strIsWhiteSpace(text.back())) text.pop_back();
    if (!engine.InXBoardMode()) output("Illegal FEN position.\n");
    else if (text.empty()) output("tellusererror Illegal FEN position.\n");
    else output("tellusererror Illegal FEN position: %s\n", text.c_str());
    output("# Illegal FEN: %s.\n", reason);
}

// The half-move clock, the fifth field of a FEN, when there is one, must be
// a count the position can hold: the board reader would take "abc" as 0 and
// "-5" as 65531, which the fifty-move rule would then count.
bool halfMoveFieldIsCount(const char* fen) {
    constexpr uint32_t MOST = 65535;
    const char* p = strTrimLeft(fen);
    for (int field = 1; field < 5 && *p != '\0'; field++) {
        while (*p != '\0' && !strIsWhiteSpace(*p)) p++;
        p = strTrimLeft(p);
    }
    if (*p == '\0') return true;
    uint32_t value = 0;
    const char* start = p;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + uint32_t(*p - '0');
        if (value > MOST) return false;
    }
    return p > start && (*p == '\0' || strIsWhiteSpace(*p));
}

// A position is read into a scratch position first, so a rejected FEN
// leaves the game as it was.
bool cmdSetBoard(Engine& engine, const Command& cmd) {
    if (cmd.state.searchState == SEARCH_THINKING) return defer(cmd);
    Position pos;
    std::string why;
    if (!readFEN(pos, cmd.args, why)) {
        reportIllegalFEN(engine, why.c_str(), cmd.args);
        return false;
    }
    engine.SetPosition(&pos);
    cmd.state.awaitingSetboard = false;
    cmd.state.drawOffered = false;
    cmd.state.gameEnded = false;
    return false;
}

// Counts the leaves of the legal move tree of the current position, a check
// and benchmark of move generation. The count is 64-bit: deep counts from
// the starting position pass four billion. Input is read while it counts:
// "?" stops it, "quit" stops it and ends the program once the count so far
// is printed, and every other line (a "ping", the next "perft") runs after
// it, in order, also when the input has ended meanwhile.
bool cmdPerft(Engine& engine, const Command& cmd) {
    if (cmd.state.searchState == SEARCH_THINKING) return defer(cmd);
    uint32_t depth;
    if (!readPerftDepth(cmd.args, depth)) {
        output("Usage: perft <depth>\n");
        return false;
    }
    if (depth > MAX_PERFT_DEPTH) {
        const char* digits = strTrimLeft(cmd.args);
        output("Error (perft depth above %u): %.*s\n", MAX_PERFT_DEPTH, int(strspn(digits, "0123456789")), digits);
        return false;
    }
    Timer timer;
    uint64_t count = 0;
    perftEndT end = pollingPerft(engine.GamePosition(), depth, count);
    int32_t centis = timer.CentiSecs();
    if (end != PERFT_COMPLETE) {
        output("Perft stopped before the count was complete (%" PRIu64 " moves counted, %u.%02u s).\n", count,
               unsigned(centis / 100), unsigned(centis % 100));
        if (end == PERFT_QUIT) quitProgram();
        return false;
    }
    output("Moves: %" PRIu64 "  Time: %u.%02u s\n", count, unsigned(centis / 100), unsigned(centis % 100));
    return false;
}

// Searches every position of a file of FEN lines with the thinking lines
// shown, as a check of the search; the moves found are not played. Each
// search gets the limits of "st" or "level", whatever search (pondering,
// say) set the engine's limits last. While a search runs the command waits
// for it to end, as "setboard" does; the end of input ends the file.
bool cmdTest(Engine& engine, const Command& cmd) {
    if (cmd.state.searchState != SEARCH_IDLE) return defer(cmd);
    const char* start = strTrimLeft(cmd.args);
    size_t length = strcspn(start, " \t\r\n");
    if (length == 0) return false;
    if (length > MAX_TEST_FILE_NAME) {
        output("Error (test file name longer than %zu characters): %.*s\n", MAX_TEST_FILE_NAME, int(length), start);
        return false;
    }
    char fileName[MAX_TEST_FILE_NAME + 1];
    memcpy(fileName, start, length);
    fileName[length] = '\0';
    FILE* fp = fopen(fileName, "r");
    if (fp == nullptr) {
        output("Error (cannot read test file): %s\n", fileName);
        return false;
    }
    std::string line;
    bool tooLong = false;
    uint32_t lineNumber = 0;
    while (readTextLine(fp, line, TEST_LINE_LENGTH, tooLong)) {
        lineNumber++;
        engine.SetPostMode(true);
        // A line too long is refused whole, so that no part of it is read
        // as a position of its own.
        if (tooLong) {
            output("Error (test file line %u longer than %zu characters): %.40s...\n", lineNumber, TEST_LINE_LENGTH,
                   line.c_str());
            continue;
        }
        Position pos;
        std::string why;
        if (!readFEN(pos, line.c_str(), why)) {
            reportIllegalFEN(engine, why.c_str(), line.c_str());
            continue;
        }
        engine.SetPosition(&pos);
        cmd.state.forceMode = false;
        output("%s", line.c_str());
        const SearchRequest request = playRequest(engine, cmd.state);
        cmd.state.searchState = SEARCH_THINKING;
        engine.Think(nullptr, request);
        cmd.state.searchState = SEARCH_IDLE;
        cmd.state.searchAbandoned = false;
        output("\n");
        if (cmd.state.inputEnded) break;
    }
    // A directory opens, and a read can fail half way: both are said.
    if (ferror(fp)) output("Error (cannot read test file): %s\n", fileName);
    fclose(fp);
    return false;
}

bool cmdQuit(Engine&, const Command&) { quitProgram(); }

// The fixed benchmark set, each position to its own depth or all to the
// depth given, by the search in use or the one named ("bench strong",
// "bench 5 classic"); during a search it waits as "test" does.
bool cmdBench(Engine& engine, const Command& cmd) {
    if (cmd.state.searchState != SEARCH_IDLE) return defer(cmd);
    // The depth (digits only) and the search, each optional, in either order.
    uint32_t depth = 0;
    SearchKind kind = engine.GetSearchOptions().kind;
    bool depthGiven = false, kindGiven = false;
    char words[3][INPUT_LINE_SIZE];
    const char* args = strTrimLeft(cmd.args);
    const int n = args[0] == '\0' ? 0 : sscanf(args, "%s %s %s", words[0], words[1], words[2]);
    bool ok = n <= 2;
    for (int i = 0; ok && i < n; i++) {
        const char* w = words[i];
        int64_t value = 0;
        if (!kindGiven && parseSearchKind(w, &kind)) {
            kindGiven = true;
        } else if (!depthGiven && w[0] >= '0' && w[0] <= '9' && strReadInteger(w, 1, UINT32_MAX, value)) {
            depth = uint32_t(value);
            depthGiven = true;
        } else {
            ok = false;
        }
    }
    if (!ok || depth > Engine::MaxDepth(kind)) {
        output("Usage: %s\n", benchUsage().c_str());
        return false;
    }
    runBench(depth, kind);
    return false;
}

// Analyze mode; a second "analyze" starts the analysis afresh.
bool cmdAnalyze(Engine&, const Command& cmd) {
    if (cmd.state.searchState == SEARCH_THINKING) return defer(cmd);
    enterAnalyzeMode(cmd.state);
    return false;
}

bool cmdMove(Engine& engine, const Command& cmd);

// "exit" leaves analyze mode; elsewhere it is no command.
bool cmdExit(Engine& engine, const Command& cmd) {
    if (!cmd.state.analyzeMode) return cmdMove(engine, cmd);
    leaveAnalyzeMode(cmd.state);
    return false;
}

// Anything that is no command is tried as a move of the side to move. A
// line written as a move that is not legal (or not unique) here gets the
// reply on which xboard takes the move back; other words are unknown
// commands.
bool cmdMove(Engine& engine, const Command& cmd) {
    SimpleMove move;
    if (engine.GamePosition().ParseMove(move, cmd.line) != OK) {
        if (IsMoveText(cmd.line)) output("Illegal move: %s\n", cmd.line);
        else output("Error (unknown command): %s\n", cmd.line);
        return false;
    }
    if (cmd.state.searchState == SEARCH_THINKING) {
        output("Error (move input while thinking): %s\n", cmd.line);
        return false;
    }
    if (cmd.state.awaitingSetboard) {
        output("Illegal move (fischerandom waits for setboard): %s\n", cmd.line);
        return false;
    }
    engine.PlayMove(move);
    cmd.state.gameEnded = false;
    return true;
}

// ---- Handlers of the pondering table

// Every line the pondering table does not handle: the expected move itself
// is a ponder hit and the search goes on as the engine's own, with the real
// time limits; anything else stops the pondering search and runs after it.
bool ponderHitTest(Engine& engine, const Command& cmd) {
    if (engine.NumGameMoves() == 0) return defer(cmd);
    SimpleMove played = *engine.LastMove();
    engine.GamePosition().UndoSimpleMove(played);
    SimpleMove move;
    errorT err = engine.GamePosition().ParseMove(move, cmd.line);
    engine.GamePosition().DoSimpleMove(played);
    if (err != OK || !move.SameMove(cmd.state.expectedMove)) return defer(cmd);
    cmd.state.ponderHit = true;
    SearchLimits limits;
    setSearchTime(limits, engine, cmd.state.clocks);
    engine.SetRunningTimeLimits(limits.time, limits.minTime, limits.maxTime);
    cmd.state.searchState = SEARCH_THINKING;
    return false;
}

bool deferCommand(Engine&, const Command& cmd) { return defer(cmd); }

// A setting that the pondering search does not read (table sizes for the
// next game, resigning, draws, the log, the book) is set while it goes on;
// one that it reads stops it, and it starts again with the new setting.
bool ponderOption(Engine& engine, const Command& cmd) {
    if (optionChangesSearch(cmd.args)) return defer(cmd);
    return cmdOption(engine, cmd);
}

// "bk" while pondering answers for the game as the opponent sees it, before
// the expected move that the pondering search plays on it.
bool ponderBook(Engine& engine, const Command& cmd) {
    if (engine.NumGameMoves() == 0) return defer(cmd);
    SimpleMove played = *engine.LastMove();
    engine.GamePosition().UndoSimpleMove(played);
    answerBook(engine);
    engine.GamePosition().DoSimpleMove(played);
    return false;
}

struct CommandEntry {
    const char* word;
    handlerT handler;
};

const CommandEntry MAIN_TABLE[] = {
    {"?", cmdStop},
    {".", cmdStatus},
    {"accepted", cmdIgnore},
    {"computer", cmdIgnore},
    {"hint", cmdHint},
    {"random", cmdIgnore},
    {"rejected", cmdIgnore},
    {"result", cmdResult},
    {"help", cmdHelp},
    {"bk", cmdBk},
    {"draw", cmdDraw},
    {"easy", cmdEasy},
    {"hard", cmdHard},
    {"force", cmdForce},
    {"go", cmdGo},
    {"playother", cmdPlayOther},
    {"level", cmdLevel},
    {"st", cmdSt},
    {"time", cmdTime},
    {"otim", cmdOtim},
    {"sd", cmdSd},
    {"post", cmdPost},
    {"nopost", cmdNoPost},
    {"modes", cmdModes},
    {"ping", cmdPing},
    {"protover", cmdProtover},
    {"xboard", cmdXBoard},
    {"printboard", cmdPrintBoard},
    {"makebook", cmdMakeBook},
    {"new", cmdNew},
    {"undo", cmdUndo},
    {"remove", cmdRemove},
    {"setboard", cmdSetBoard},
    {"perft", cmdPerft},
    {"test", cmdTest},
    {"quit", cmdQuit},
    {"analyze", cmdAnalyze},
    {"exit", cmdExit},
    {"option", cmdOption},
    {"memory", cmdMemory},
    {"bench", cmdBench},
    {"cores", cmdCores},
    {"variant", cmdVariant},
    {"fen", cmdFen},
};

const CommandEntry PONDER_TABLE[] = {
    {".", cmdIgnore},         {"hint", cmdHint},     {"draw", cmdDraw},      {"otim", cmdOtim},
    {"time", cmdTime},        {"ping", cmdPing},     {"test", deferCommand}, {"cores", cmdCores},
    {"option", ponderOption}, {"memory", cmdMemory}, {"bk", ponderBook},
};

// During an analysis: reports and settings are handled while the search
// goes on; every other line stops it and runs after it, and the analysis
// then starts again on the position that line leaves.
const CommandEntry ANALYZE_TABLE[] = {
    {".", cmdStatus},        {"bk", cmdBk},         {"hint", cmdHint},       {"ping", cmdPing},
    {"post", cmdPost},       {"nopost", cmdNoPost}, {"time", cmdTime},       {"otim", cmdOtim},
    {"draw", cmdDraw},       {"easy", cmdEasy},     {"hard", cmdHard},       {"force", cmdForce},
    {"computer", cmdIgnore}, {"random", cmdIgnore}, {"accepted", cmdIgnore}, {"rejected", cmdIgnore},
    {"option", cmdOption},   {"memory", cmdMemory}, {"level", cmdLevel},     {"st", cmdSt},
    {"modes", cmdModes},     {"help", cmdHelp},
};

template <size_t N>
handlerT findHandler(const CommandEntry (&table)[N], const char* word, handlerT fallback) {
    for (const CommandEntry& e : table)
        if (strcmp(e.word, word) == 0) return e.handler;
    return fallback;
}

// Takes the held-back line, or the next line of input (at most 511
// characters; the rest of a longer line comes as the next line). False when
// there is no line to run: a refused line, or the end of input during the
// engine's own search, which then stops so that its move is sent. The end of
// input at any other time ends the program as "quit" does.
bool readLine(FrontEndState& state, char* line) {
    if (state.pendingCommand[0] != '\0') {
        strcpy(line, state.pendingCommand);
        state.pendingCommand[0] = '\0';
        return true;
    }
    inputReadT result = takeInputLine(line);
    if (result == INPUT_ENDED) {
        if (state.searchState != SEARCH_THINKING) quitProgram();
        state.inputEnded = true;
        return false;
    }
    if (result == INPUT_REFUSED) return false;
    logInput(line);
    return true;
}

}  // namespace

bool readFEN(Position& pos, const char* fen, std::string& why) {
    fenErrorT code;
    if (pos.ReadFromFEN(fen, &code) != OK) {
        why = fenErrorText(code);
        return false;
    }
    if (!halfMoveFieldIsCount(fen)) {
        why = "the half-move clock is not a count of 0 to 65535";
        return false;
    }
    return true;
}

bool executeCommand(Engine& engine, FrontEndState& state) {
    // The prompt is for a person at a terminal; a GUI, a script or a match
    // runner reading a pipe would take it for output.
    static const bool interactive = isatty(0) != 0;
    if (!engine.InXBoardMode() && interactive) {
        fputs("\n", stdout);
        fputs("tolvane> ", stdout);
    }
    char line[INPUT_LINE_SIZE];
    if (!readLine(state, line)) return state.inputEnded;

    // The command word runs from the first non-blank character to the first
    // space; a tab does not end it.
    const char* start = strTrimLeft(line);
    if (*start == '\0') return false;
    const char* space = strchr(start, ' ');
    size_t wordLength = space != nullptr ? size_t(space - start) : strlen(start);
    char word[INPUT_LINE_SIZE];
    memcpy(word, start, wordLength);
    word[wordLength] = '\0';
    Command cmd{line, space != nullptr ? space + 1 : "", state};

    // A first command "uci" makes the rest of the run a UCI session.
    static bool firstCommand = true;
    if (firstCommand && state.searchState == SEARCH_IDLE) {
        firstCommand = false;
        if (isUciCommand(word)) uciMain(engine);
    }

    handlerT handler = state.searchState == SEARCH_PONDERING   ? findHandler(PONDER_TABLE, word, ponderHitTest)
                       : state.searchState == SEARCH_ANALYZING ? findHandler(ANALYZE_TABLE, word, deferCommand)
                                                               : findHandler(MAIN_TABLE, word, cmdMove);
    return handler(engine, cmd);
}
