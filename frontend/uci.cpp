// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI protocol. The front end speaks it for the whole run once the
// first command is "uci". The GUI owns the game: it sends the position
// before every search and adjudicates the result, so this mode keeps no
// clock state, never resigns, offers draws or prints results, and answers
// each "go" with exactly one "bestmove".
//
// The program stays single-threaded: while the engine searches, the
// search's input poll reads the lines that arrive. "isready", "stop",
// "ponderhit", "debug" and "quit" are handled on the spot; a line that
// would change the game or the settings waits until the search is over. A
// search with limits of its own runs to its end meanwhile (so a script may
// send its commands all at once); an infinite or pondering search, which
// only "stop" would end, ends at such a line, as if "stop" had come first.
#include "frontend/uci.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/book.h"
#include "frontend/misc.h"
#include "frontend/settings.h"
#include "frontend/tolvane.h"

namespace {

// A search without a clock: as long as pondering's (about twelve days).
constexpr int32_t UNLIMITED_MS = UNLIMITED_TIME_MS;
// The longest time a "go" may give, in milliseconds (about 24 days): what
// the search's limits hold.
constexpr int64_t MAX_GO_TIME_MS = INT32_MAX;
// The longest input line kept; the rest of a longer line is dropped and the
// line refused. A whole game of a thousand moves takes some 5 KB.
constexpr size_t MAX_LINE_LENGTH = 1 << 20;
// The room the line buffers get at the start, so that the lines read during
// a search need no allocation.
constexpr size_t LINE_RESERVE = 16384;
// Lines that have arrived are read ahead, so that "quit" ends the program
// at once whatever waits before it: up to this many lines at each look,
// while the lines waiting hold less than this many bytes.
constexpr size_t READ_AHEAD_LINES = 64;
constexpr size_t MAX_WAITING_BYTES = 16 << 20;

// ---- State of the UCI session

// One "go" command.
struct GoCommand {
    int64_t time[2] = {0, 0};  // wtime, btime (ms)
    bool hasTime[2] = {false, false};
    int64_t increment[2] = {0, 0};
    uint32_t movesToGo = 0;
    int64_t moveTime = -1;
    uint32_t depth = 0;
    uint64_t nodes = 0;
    uint32_t mate = 0;
    bool infinite = false;
    bool ponder = false;
    bool restricted = false;  // searchmoves given: only `searchMoves` are searched
    MoveList searchMoves;
};

struct Session {
    // Options.
    bool debug = false;
    bool ponderOption = false;
    bool ownBook = true;
    bool analyseMode = false;
    uint32_t multiPV = 1;
    // The strength options as "uci" shows them; config.strength holds the
    // level in force.
    bool limitStrength = false;
    uint32_t elo = STRENGTH_TOP_ELO;
    uint32_t skill = SKILL_LEVEL_MAX;
    // The running search.
    GoCommand go;
    bool searching = false;      // a "go" search runs
    bool pondering = false;      // "go ponder" and no "ponderhit" yet
    bool infinite = false;       // "go infinite"
    bool stopRequested = false;  // "stop" arrived
    bool inputEnded = false;     // the input is at its end, every line read ahead taken
    bool stdinEnded = false;     // standard input is at its end (lines read ahead may wait)
    bool bounded = false;        // the running search has a limit of its own: time, nodes, depth or level
    int64_t largestClock = 0;    // ms: the largest own clock since "ucinewgame"
    // Lines that arrived during a search and run after it, oldest first.
    std::deque<std::string> held;
    // Lines read ahead of the interpreter, in front of standard input; with
    // the held lines, the bytes they hold.
    std::deque<std::string> ahead;
    size_t waitingBytes = 0;
    std::string line;
    // The last info line sent, which tells a repeated line from a new one.
    std::string lastInfo;
};

Session session;

// ---- Text

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// The words of a line; UCI allows any white space between them.
std::vector<std::string_view> splitWords(const std::string& line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) i++;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) i++;
        if (i > start) words.emplace_back(line.data() + start, i - start);
    }
    return words;
}

std::string_view firstWord(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) i++;
    size_t start = i;
    while (i < line.size() && !isBlank(line[i])) i++;
    return std::string_view(line.data() + start, i - start);
}

// A whole word read as a decimal integer (optional sign); digits beyond
// the 64-bit range read as its end, for the caller to hold in its range.
bool readNumber(std::string_view word, int64_t& value) {
    if (word.size() > 1 && (word[0] == '+' || word[0] == '-')) {
        if (!readNumber(word.substr(1), value)) return false;
        if (word[0] == '-') value = value == INT64_MAX ? INT64_MIN : -value;
        return true;
    }
    if (word.empty()) return false;
    uint64_t v = 0;
    for (char ch : word) {
        if (ch < '0' || ch > '9') return false;
        v = std::min<uint64_t>(v * 10 + uint64_t(ch - '0'), uint64_t(INT64_MAX));
    }
    value = int64_t(v);
    return true;
}

// A move of pos in coordinates: e2e4, e7e8q for a promotion, castling as
// the king's move to its destination (e1g1), or with UCI_Chess960 as the
// king taking its own rook (e1h1).
void writeMove(const Position& pos, const SimpleMove& m, char* text) { pos.WriteCoordMove(m, text, config.chess960); }

// Reads a coordinate move of the side to move; false when the word is none
// or not legal there.
bool readMove(Position& pos, std::string_view word, SimpleMove& m) {
    if (word.size() < 4 || word.size() > 5) return false;
    char text[6] = {};
    word.copy(text, word.size());
    return pos.ReadCoordMove(m, text) == OK;
}

// ---- Input

// Reads one line without its line end and trailing white space (a carriage
// return included); false at the end of input. The log records it as the
// xboard mode's reader does.
bool readLine(std::string& line) {
    line.clear();
    bool any = false, tooLong = false;
    int ch;
    while ((ch = getc(stdin)) != EOF) {
        any = true;
        if (ch == '\n') break;
        if (line.size() < MAX_LINE_LENGTH) line.push_back(char(ch));
        else tooLong = true;
    }
    if (!any) return false;
    while (!line.empty() && isBlank(line.back())) line.pop_back();
    logInput(line.c_str());
    if (tooLong) {
        output("info string input line longer than %zu characters ignored\n", MAX_LINE_LENGTH);
        line.clear();
    }
    // A NUL byte would cut the line short where it is read as text
    // ("setoption name Hash value 6\0garbage"): the line is refused whole.
    if (line.find('\0') != std::string::npos) {
        output("info string input line with a NUL byte ignored: %s\n", strPrintable(line).c_str());
        line.clear();
    }
    return true;
}

// ---- Identification and options

// A spin option's line, its limits from the table of settings.
void sendSpin(const char* name, uint32_t value) {
    const SettingSpec* setting = findSetting(name, FROM_UCI);
    const uint32_t lowest = uint32_t(setting->min), highest = uint32_t(setting->max);
    output("option name %s type spin default %u min %u max %u\n", name, std::clamp(value, lowest, highest), lowest,
           highest);
}

void sendId() {
    output("id name Tolvane %s\n", TOLVANE_VERSION);
    output("id author the Tolvane developers\n");
    sendSpin("Hash", config.hash);
    output("option name Clear Hash type button\n");
    output("option name Ponder type check default %s\n", session.ponderOption ? "true" : "false");
    output("option name OwnBook type check default %s\n", session.ownBook ? "true" : "false");
    output("option name BookFile type string default %s\n",
           config.bookfile.empty() ? "<empty>" : config.bookfile.c_str());
    sendSpin("PawnHash", config.pawnhash);
    output("option name Futility Pruning type check default %s\n", config.pruning ? "true" : "false");
    output("option name IID type check default %s\n", config.useIID ? "true" : "false");
    output("option name Search type combo default %s var classic var strong\n", searchKindName(config.search));
    output("option name Evaluation type combo default %s var network var terms\n",
           config.network ? "network" : "terms");
    output("option name EvalFile type string default %s\n",
           config.evalfile.empty() ? "<built-in>" : config.evalfile.c_str());
    sendSpin("MultiPV", session.multiPV);
    sendSpin("Threads", config.threads);
    sendSpin("Move Overhead", config.moveOverhead);
    output("option name UCI_AnalyseMode type check default %s\n", session.analyseMode ? "true" : "false");
    output("option name UCI_Chess960 type check default %s\n", config.chess960 ? "true" : "false");
    // The level in force, on both scales. A GUI that sends every option back
    // in this order ends on the rating itself.
    sendSpin("Skill Level", session.skill);
    output("option name UCI_LimitStrength type check default %s\n", session.limitStrength ? "true" : "false");
    sendSpin("UCI_Elo", session.elo);
    output("uciok\n");
}

// Tables this large are cleared by allocating them afresh: the system hands
// out zeroed memory at once, where writing every byte would hold "isready"
// for seconds.
constexpr uint64_t LARGE_TABLE_BYTES = 64ull << 20;

void clearTables(Engine& engine) {
    const uint64_t hashBytes = uint64_t(engine.NumHashTableEntries()) * sizeof(HashEntry);
    const uint64_t pawnBytes = uint64_t(engine.NumPawnTableEntries()) * sizeof(PawnTableEntry);
    if (hashBytes < LARGE_TABLE_BYTES && pawnBytes < LARGE_TABLE_BYTES) {
        engine.ClearHashTables();
        return;
    }
    engine.SetHashTableKilobytes(uint32_t(hashBytes / 1024));
    engine.SetPawnTableKilobytes(uint32_t(pawnBytes / 1024));
}

// A new book replaces the one in use only when it reads whole. The book in
// use stays when the GUI repeats its name (as GUIs that send every option at
// the start do): it may have been found in the installed data directory
// rather than under this name. An empty name switches the book off.
void setBookFile(std::string name) {
    if (name == "<empty>") name.clear();
    if (name == config.bookfile) {
        output("info string opening book (%s): %u positions\n", name.c_str(), bookEntryCount());
        return;
    }
    uint32_t positions = 0;
    std::string why;
    if (name.empty()) {
        positions = readBook("");
    } else if (!replaceBook(name.c_str(), positions, why)) {
        if (bookEntryCount() == 0)
            output("info string opening book %s not loaded (%s); no book in use\n", name.c_str(), why.c_str());
        else
            output("info string opening book %s not loaded (%s); %u positions of %s stay in use\n", name.c_str(),
                   why.c_str(), bookEntryCount(), config.bookfile.c_str());
        return;
    }
    config.bookfile = name;
    output("info string opening book (%s): %u positions\n", name.c_str(), positions);
}

// The options show the level in force: UCI_LimitStrength on with it as
// UCI_Elo, and the nearest skill level; without a level, UCI_LimitStrength
// off and the last UCI_Elo.
void showLevel() {
    session.limitStrength = config.strength != 0;
    if (config.strength != 0) session.elo = config.strength;
    session.skill = eloSkillLevel(config.strength);
}

// The options of the level: the last one set wins, and the line that
// follows names the level in force. UCI_Elo is the level that
// UCI_LimitStrength turns on: given while that is off, it waits for it.
void setLevel(const std::string& option, const SettingValue& read) {
    if (option == "UCI_LimitStrength") {
        config.strength = read.on ? session.elo : 0;
    } else if (option == "UCI_Elo") {
        session.elo = uint32_t(read.number);
        if (session.limitStrength) config.strength = session.elo;
        else output("info string UCI_Elo %u counts once UCI_LimitStrength is on\n", session.elo);
    } else {
        config.strength = skillLevelElo(uint32_t(read.number));
    }
    showLevel();
    output("info string Strength: %s\n", strengthText().c_str());
}

// "setoption name NAME [value VALUE]": the name may hold spaces and is
// matched ignoring case; the value is the rest of the line, read as every
// setting is read. A bad value changes nothing.
void cmdSetOption(Engine& engine, const std::string& line, const std::vector<std::string_view>& words) {
    if (words.size() < 3 || words[1] != "name") {
        output("info string setoption: expected 'setoption name NAME [value VALUE]'\n");
        return;
    }
    size_t valueAt = 2;
    while (valueAt < words.size() && words[valueAt] != "value") valueAt++;
    if (valueAt == 2) {
        output("info string setoption: no option name\n");
        return;
    }
    // Runs of white space inside the name count as one space.
    std::string name;
    for (size_t i = 2; i < valueAt; i++) {
        if (!name.empty()) name += ' ';
        name += words[i];
    }
    const bool hasValue = valueAt < words.size();
    std::string value;
    if (hasValue && valueAt + 1 < words.size()) {
        const char* from = words[valueAt + 1].data();
        value.assign(from, size_t(line.data() + line.size() - from));
    }

    const SettingSpec* setting = findSetting(name.c_str(), FROM_UCI);
    if (setting == nullptr) {
        output("info string setoption: unknown option '%s'\n", name.c_str());
        return;
    }
    SettingValue read;
    std::string expected, note;
    if (!readSettingValue(*setting, value.c_str(), read, expected, note)) {
        output("info string setoption: bad value '%s' for %s (%s)\n", value.c_str(), name.c_str(), expected.c_str());
        return;
    }
    if (!note.empty()) output("info string %s: %s\n", setting->uciName, note.c_str());
    const std::string option = setting->uciName;
    const uint32_t n = uint32_t(read.number);
    if (option == "Hash" || option == "PawnHash") {
        storeSetting(*setting, read, config);
        sizeHashTables(engine, true);
    } else if (option == "Clear Hash") {
        clearTables(engine);
    } else if (option == "Ponder") {
        session.ponderOption = read.on;
    } else if (option == "OwnBook") {
        session.ownBook = read.on;
    } else if (option == "BookFile") {
        setBookFile(read.text);
    } else if (option == "EvalFile") {
        // The GUI's "<built-in>" names the built-in network, as the default says.
        setNetworkFile(engine, read.text == "<built-in>" ? std::string() : read.text, "info string ");
    } else if (option == "Futility Pruning" || option == "IID" || option == "Search" || option == "Evaluation") {
        storeSetting(*setting, read, config);
        applySearchOptions(engine);
    } else if (option == "MultiPV") {
        session.multiPV = n;
    } else if (option == "Threads") {
        setSearchThreads(engine, n, session.searching, true);
    } else if (option == "UCI_AnalyseMode") {
        session.analyseMode = read.on;
    } else if (option == "UCI_Chess960") {
        config.chess960 = read.on;
    } else if (option == "UCI_LimitStrength" || option == "UCI_Elo" || option == "Skill Level") {
        setLevel(option, read);
    } else {
        storeSetting(*setting, read, config);
    }
}

// ---- Position

// "position startpos|fen FEN [moves M ...]": the whole command is checked on
// a scratch position first, so that a bad FEN or move leaves the game as it
// was.
void cmdPosition(Engine& engine, const std::vector<std::string_view>& words) {
    Position start;
    size_t i = 2;
    if (words.size() >= 2 && words[1] == "startpos") {
        start.StdStart();
    } else if (words.size() >= 2 && words[1] == "fen") {
        std::string fen;
        for (; i < words.size() && words[i] != "moves"; i++) {
            if (!fen.empty()) fen += ' ';
            fen += words[i];
        }
        std::string why;
        if (!readFEN(start, fen.c_str(), why)) {
            output("info string illegal FEN (%s), position unchanged: %s\n", why.c_str(), fen.c_str());
            return;
        }
    } else {
        output("info string position: expected 'startpos' or 'fen', position unchanged\n");
        return;
    }
    while (i < words.size() && words[i] != "moves") i++;  // unknown words are skipped

    std::vector<SimpleMove> moves;
    Position work;
    work.CopyFrom(start);
    for (i++; i < words.size(); i++) {
        SimpleMove m;
        if (!readMove(work, words[i], m)) {
            output("info string illegal move %.*s, position unchanged\n", int(words[i].size()), words[i].data());
            return;
        }
        work.DoSimpleMove(m);
        moves.push_back(m);
    }
    engine.SetPosition(&start);
    for (const SimpleMove& m : moves) engine.PlayMove(m);
}

// ---- Search output

// A score as UCI shows it: centipawns, or the moves to a mate, negative
// when the engine is mated.
int scoreText(int32_t score, char* text, size_t size) {
    if (score > MATE_REPORT_BOUND) return snprintf(text, size, "mate %d", (MATE_SCORE - score + 1) / 2);
    if (score < -MATE_REPORT_BOUND) return snprintf(text, size, "mate %d", -((MATE_SCORE + score + 1) / 2));
    return snprintf(text, size, "cp %d", score);
}

}  // namespace

// The report function: one info line per root line of the search. A line
// that repeats the last one but for time and nodes (an iteration's result
// after its best move was reported) is left out.
void uciReportLine(Engine* engine, int32_t depth, int32_t score, int kind, uint32_t rank, const PVLine& line) {
    // A level searches lines of its own to choose among: only as many as
    // MultiPV asks for are shown.
    if (rank > session.multiPV) return;
    char head[96];
    int n = snprintf(head, sizeof head, "info depth %d", depth);
    if (session.multiPV > 1) n += snprintf(head + n, sizeof head - size_t(n), " multipv %u", rank);
    n += snprintf(head + n, sizeof head - size_t(n), " score ");
    n += scoreText(score, head + n, sizeof head - size_t(n));
    if (kind == SCORE_LOWER) snprintf(head + n, sizeof head - size_t(n), " lowerbound");
    if (kind == SCORE_UPPER) snprintf(head + n, sizeof head - size_t(n), " upperbound");

    // The line played out on the root position, up to a move it does not allow.
    char pvText[MAX_PLY * 6 + 1];
    size_t length = 0;
    ReplayLine(engine->GamePosition(), line, [&](const SimpleMove& m, uint32_t) {
        pvText[length++] = ' ';
        writeMove(engine->GamePosition(), m, pvText + length);
        length += strlen(pvText + length);
    });
    pvText[length] = '\0';

    // Compared without allocating: the lines fit the reserved room.
    const size_t headLength = strlen(head);
    if (session.lastInfo.size() == headLength + length && session.lastInfo.compare(0, headLength, head) == 0 &&
        session.lastInfo.compare(headLength, length, pvText) == 0)
        return;
    session.lastInfo.assign(head);
    session.lastInfo.append(pvText);

    const int32_t ms = std::max(engine->ElapsedMilliSecs(), 0);
    const uint64_t nodes = engine->TotalNodes();
    output("%s time %d nodes %llu nps %llu hashfull %u pv%s\n", head, ms, (unsigned long long)nodes,
           (unsigned long long)(nodes * 1000 / uint64_t(std::max(ms, 1))), engine->HashFull(), pvText);
}

// The totals of the search just ended.
void uciReportTotals(Engine& engine) {
    const int32_t ms = std::max(engine.ElapsedMilliSecs(), 0);
    const uint64_t nodes = engine.TotalNodes();
    output("info time %d nodes %llu nps %llu hashfull %u\n", ms, (unsigned long long)nodes,
           (unsigned long long)(nodes * 1000 / uint64_t(std::max(ms, 1))), engine.HashFull());
}

namespace {

void sendBestMove(Engine& engine, const SimpleMove& best) {
    char text[6], ponderText[6];
    Position& pos = engine.GamePosition();
    writeMove(pos, best, text);
    SimpleMove reply;
    // The reply the engine expects: the principal variation's second move,
    // else the table's move after the best move, else a book move there.
    if (expectedReply(engine, &best, {.table = true, .book = true}, reply)) {
        // Written on the position after the best move.
        SimpleMove played = best;
        pos.DoSimpleMove(played);
        writeMove(pos, reply, ponderText);
        pos.UndoSimpleMove(played);
        output("bestmove %s ponder %s\n", text, ponderText);
    } else {
        output("bestmove %s\n", text);
    }
}

// ---- Time

// The time limits of the search from the "go" command: a fixed time per
// move, spent whole but for the move overhead, or the mover's clock budgeted
// as the xboard clock is; without either, or with "infinite", the search
// runs until its other limits or "stop".
void setLimits(Engine& engine, const GoCommand& go, SearchLimits& searchLimits) {
    const colorT side = engine.GamePosition().GetToMove();
    TimeBudget limits = {UNLIMITED_MS, UNLIMITED_MS, UNLIMITED_MS};
    ClockState clock;
    clock.overheadMs = config.moveOverhead;
    searchLimits.exactTime = false;
    if (go.infinite) {
    } else if (go.moveTime >= 0) {
        const int32_t ms = int32_t(std::clamp<int64_t>(go.moveTime - int64_t(config.moveOverhead), 1, UNLIMITED_MS));
        limits = {ms, ms, ms};
        searchLimits.exactTime = true;
    } else if (go.hasTime[side]) {
        // UCI sends no base time: the largest clock of the game stands in.
        session.largestClock = std::max(session.largestClock, go.time[side]);
        clock.clockMs = go.time[side];
        clock.baseMs = session.largestClock;
        clock.movesToGo = go.movesToGo;
        clock.incrementMs = go.increment[side];
        limits = budgetSearchTime(clock);
    }
    searchLimits.time = limits.normal;
    searchLimits.minTime = limits.minimum;
    searchLimits.maxTime = limits.maximum;
    if (session.debug)
        output("info string search time %d ms (shortest %d, longest %d)\n", limits.normal, limits.minimum,
               limits.maximum);
}

// ---- Lines during a search

void pushLine(std::deque<std::string>& queue, const std::string& line) {
    queue.push_back(line);
    session.waitingBytes += line.size();
}

std::string popLine(std::deque<std::string>& queue) {
    std::string line;
    line.swap(queue.front());
    queue.pop_front();
    session.waitingBytes -= line.size();
    return line;
}

void holdLine(const std::string& line) { pushLine(session.held, line); }

// Reads the lines that have arrived into the queue in front of standard
// input, a few dozen at a time: a "quit" among them ends the program at
// once, whatever waits before it.
void readAhead() {
    for (size_t n = 0;
         n < READ_AHEAD_LINES && !session.stdinEnded && session.waitingBytes < MAX_WAITING_BYTES && linesWaiting();
         n++) {
        std::string line;
        if (!readLine(line)) {
            session.stdinEnded = true;
            return;
        }
        if (firstWord(line) == "quit") quitProgram();
        pushLine(session.ahead, line);
    }
}

// The next input line: one read ahead, else one from standard input
// (waiting for it); false at the end of input.
bool nextLine(std::string& line) {
    if (!session.ahead.empty()) {
        line = popLine(session.ahead);
        return true;
    }
    if (session.stdinEnded || !readLine(line)) {
        session.stdinEnded = session.inputEnded = true;
        return false;
    }
    return true;
}

// True when a line can be taken without waiting (or the input has ended).
bool lineWaiting() { return !session.ahead.empty() || session.stdinEnded || linesWaiting(); }

// Handles a line that arrived while the engine searches (or waits for
// "stop" after an infinite or pondering search). True when the search must
// end: "stop", or a line that runs after it.
bool handleDuringSearch(Engine& engine, const std::string& line) {
    const std::string_view word = firstWord(line);
    if (word.empty() || word == "register") return false;
    if (word == "isready") {
        output("readyok\n");
        return false;
    }
    if (word == "stop") {
        session.stopRequested = true;
        return true;
    }
    if (word == "ponderhit") {
        if (session.pondering) {
            // The clock runs from now, and the search's clock has been
            // running since pondering began: the time spent counts.
            session.pondering = false;
            SearchLimits limits;
            setLimits(engine, session.go, limits);
            engine.SetRunningTimeLimits(limits.time, limits.minTime, limits.maxTime);
        }
        return false;
    }
    if (word == "quit") quitProgram();
    if (word == "uci") {
        sendId();
        return false;
    }
    if (word == "debug") {
        const std::vector<std::string_view> words = splitWords(line);
        if (words.size() >= 2 && words[1] == "on") session.debug = true;
        if (words.size() >= 2 && words[1] == "off") session.debug = false;
        return false;
    }
    if (word == "position" || word == "go" || word == "setoption" || word == "ucinewgame") {
        holdLine(line);
        return session.pondering || session.infinite;
    }
    if (session.debug) output("info string unknown command: %s\n", line.c_str());
    return false;
}

// Whether the running search ends by itself: one with a limit of its own
// that is neither pondering nor infinite.
bool endsByItself() { return session.bounded && !session.pondering && !session.infinite; }

// The search's input poll. Once input has ended nobody will send "stop": an
// open-ended search (infinite, pondering, or without any limit) ends at
// once, also one that starts later from a line read before the end; one with
// limits of its own finishes and gives its move.
//
// The lines that have arrived are read ahead first, so that a "quit"
// behind a backlog of commands is seen during the first search; then the
// lines are handled one per look, as they come.
bool uciCallback(Engine* engine, void* /*data*/) {
    readAhead();
    if (session.inputEnded) return !endsByItself();
    if (!lineWaiting()) return false;
    if (!nextLine(session.line)) return !endsByItself();
    return handleDuringSearch(*engine, session.line);
}

// "go infinite" and "go ponder" give their move only after "stop" (or the
// ponder hit), even when the search ends by itself.
void waitForStop(Engine& engine) {
    while ((session.pondering || session.infinite) && !session.stopRequested && !session.inputEnded &&
           session.held.empty()) {
        if (!nextLine(session.line)) break;
        if (handleDuringSearch(engine, session.line)) break;
    }
}

// ---- go

bool isGoKeyword(std::string_view w) {
    return w == "wtime" || w == "btime" || w == "winc" || w == "binc" || w == "movestogo" || w == "movetime" ||
           w == "depth" || w == "nodes" || w == "mate" || w == "infinite" || w == "ponder" || w == "searchmoves";
}

void parseGo(Engine& engine, const std::vector<std::string_view>& words, GoCommand& go) {
    for (size_t i = 1; i < words.size(); i++) {
        const std::string_view w = words[i];
        if (w == "infinite") {
            go.infinite = true;
        } else if (w == "ponder") {
            go.ponder = true;
        } else if (w == "searchmoves") {
            go.restricted = true;
            for (; i + 1 < words.size() && !isGoKeyword(words[i + 1]); i++) {
                SimpleMove m;
                if (readMove(engine.GamePosition(), words[i + 1], m)) go.searchMoves.Push(m);
                else
                    output("info string searchmoves: %.*s is not a legal move\n", int(words[i + 1].size()),
                           words[i + 1].data());
            }
        } else if (isGoKeyword(w)) {
            int64_t v;
            if (i + 1 >= words.size() || !readNumber(words[i + 1], v)) {
                output("info string go: %.*s needs a number\n", int(w.size()), w.data());
                continue;
            }
            const std::string_view given = words[++i];
            // A value outside its range is held at its end, and the line
            // says so: a depth, node count or mate of 0 or less would leave
            // a search that only "stop" ends.
            const bool isTime = w == "wtime" || w == "btime" || w == "winc" || w == "binc" || w == "movetime";
            const bool isCount = w == "depth" || w == "nodes" || w == "mate";
            const int64_t held = isTime ? std::min<int64_t>(v, MAX_GO_TIME_MS) : isCount ? std::max<int64_t>(v, 1) : v;
            if (held != v) {
                const std::string range = isTime ? "at most " + std::to_string(MAX_GO_TIME_MS) + " ms" : "1 or more";
                output("info string go: %.*s %.*s is out of range (%s); using %lld\n", int(w.size()), w.data(),
                       int(given.size()), given.data(), range.c_str(), (long long)held);
            }
            v = held;
            const uint32_t count = uint32_t(std::clamp<int64_t>(v, 0, UINT32_MAX));
            if (w == "wtime") go.time[WHITE] = v, go.hasTime[WHITE] = true;
            else if (w == "btime") go.time[BLACK] = v, go.hasTime[BLACK] = true;
            else if (w == "winc") go.increment[WHITE] = v;
            else if (w == "binc") go.increment[BLACK] = v;
            else if (w == "movestogo") go.movesToGo = count;
            else if (w == "movetime") go.moveTime = std::max<int64_t>(v, 0);
            else if (w == "depth") go.depth = count;
            else if (w == "nodes") go.nodes = uint64_t(v);
            else if (w == "mate") go.mate = count;
        } else {
            // Unknown words are ignored, as UCI asks, but said.
            output("info string go: unknown word %.*s ignored\n", int(w.size()), w.data());
        }
    }
}

// "go perft N": each legal move with the leaves below it, in the order of
// the generator, then the total, as UCI front ends and tools expect it.
void goPerft(Engine& engine, const std::vector<std::string_view>& words) {
    int64_t depth = 0;
    if (words.size() != 3 || !readNumber(words[2], depth) || depth < 1 || depth > int64_t(MAX_PERFT_DEPTH)) {
        output("info string go perft: expected a depth of 1 to %u\n", MAX_PERFT_DEPTH);
        return;
    }
    Position& pos = engine.GamePosition();
    MoveList list;
    pos.GenerateMoves(&list);
    uint64_t total = 0;
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        char text[6];
        writeMove(pos, m, text);
        pos.DoSimpleMove(m);
        const uint64_t leaves = Perft(pos, uint32_t(depth - 1));
        pos.UndoSimpleMove(m);
        output("%s: %llu\n", text, (unsigned long long)leaves);
        total += leaves;
    }
    output("\nNodes searched: %llu\n", (unsigned long long)total);
}

void cmdGo(Engine& engine, const std::vector<std::string_view>& words) {
    GoCommand& go = session.go;
    go = GoCommand{};
    parseGo(engine, words, go);
    session.pondering = go.ponder;
    session.infinite = go.infinite;
    session.stopRequested = false;
    session.lastInfo.clear();

    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    if (go.restricted) {
        MoveList allowed;
        for (uint32_t i = 0; i < list.Size(); i++)
            if (go.searchMoves.Find(list.Get(i)) >= 0) allowed.Push(list.Get(i));
        if (allowed.Size() > 0) list = allowed;
        else output("info string searchmoves: no legal move given, all moves searched\n");
    }

    if (list.Size() == 0) {
        waitForStop(engine);
        output("info depth 0 score %s\n", engine.GamePosition().IsKingInCheck() ? "mate 0" : "cp 0");
        output("bestmove 0000\n");
        return;
    }

    // In play, a single legal move or a book move needs no search; a
    // pondering GUI gets it at the ponder hit.
    const bool playing = !go.infinite && !go.restricted && !session.analyseMode && session.multiPV == 1 && go.mate == 0;
    SimpleMove move;
    const shortcutT shortcut = playing ? moveWithoutSearch(engine, list, session.ownBook, move) : NO_SHORTCUT;
    if (shortcut != NO_SHORTCUT) {
        waitForStop(engine);
        if (shortcut == BOOK_MOVE) {
            char text[6];
            writeMove(engine.GamePosition(), move, text);
            output("info string book move %s\n", text);
        }
        sendBestMove(engine, move);
        return;
    }

    // The limits of this search as one value: the times (none while
    // pondering), the depth, nodes and mate of the command.
    SearchRequest request;
    if (!go.ponder) setLimits(engine, go, request.limits);
    const uint32_t deepest = Engine::MaxDepth(engine.GetSearchOptions().kind);
    uint32_t depth = go.depth;
    if (depth == 0 && go.mate != 0) depth = uint32_t(std::min<uint64_t>(2ull * go.mate + 2, deepest));
    request.limits.depth = depth;
    request.limits.nodes = go.nodes;
    request.limits.mate = go.mate;
    request.lines = std::min(session.multiPV, list.Size());
    request.callback = uciCallback;

    // The strength setting limits play; analysis runs at full strength. A
    // level's node budget ends its search (the top level has none).
    const bool limited = config.strength != 0 && !go.infinite && !session.analyseMode && go.mate == 0;
    const bool budgeted = limited && strengthLevel(config.strength).nodes != 0;
    if (config.strength != 0 && !limited)
        output("info string analysis at full strength: the strength setting (%u Elo) limits play only\n",
               config.strength);
    // A depth or a mate at the deepest the search goes is no limit.
    const colorT side = engine.GamePosition().GetToMove();
    session.bounded = budgeted || go.moveTime >= 0 || go.hasTime[side] || go.nodes != 0 ||
                      (go.depth != 0 && go.depth < deepest) || (go.mate != 0 && 2ull * go.mate + 2 < deepest);
    session.searching = true;
    if (limited) engine.ThinkAtStrength(&list, request, strengthLevel(config.strength), levelRandom());
    else engine.Think(&list, request);
    session.searching = false;

    waitForStop(engine);
    uciReportTotals(engine);
    sendBestMove(engine, list.Get(0));
}

// ---- The interpreter

void execute(Engine& engine, const std::string& line) {
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) return;
    const std::string_view word = words[0];
    if (word == "uci") {
        sendId();
    } else if (word == "isready") {
        output("readyok\n");
    } else if (word == "ucinewgame") {
        engine.SetPosition(nullptr);
        clearTables(engine);
        session.largestClock = 0;
    } else if (word == "position") {
        cmdPosition(engine, words);
    } else if (word == "go" && words.size() >= 2 && words[1] == "perft") {
        goPerft(engine, words);
    } else if (word == "go") {
        cmdGo(engine, words);
        session.pondering = false;
        session.infinite = false;
    } else if (word == "setoption") {
        cmdSetOption(engine, line, words);
    } else if (word == "debug") {
        if (words.size() >= 2 && words[1] == "on") session.debug = true;
        else if (words.size() >= 2 && words[1] == "off") session.debug = false;
        else output("info string debug: expected 'on' or 'off'\n");
    } else if (word == "quit") {
        quitProgram();
    } else if (word == "stop" || word == "ponderhit" || word == "register") {
        // Nothing runs: nothing to stop, and no registration is needed.
    } else if (session.debug) {
        output("info string unknown command: %s\n", line.c_str());
    }
}

}  // namespace

bool isUciCommand(const char* word) {
    size_t n = strlen(word);
    while (n > 0 && isBlank(word[n - 1])) n--;
    return n == 3 && strncmp(word, "uci", 3) == 0;
}

void uciMain(Engine& engine) {
    // The console prompt is already out: end its line, so that the GUI's
    // first line is the identification.
    if (!engine.InXBoardMode()) output("\n");
    session.line.reserve(LINE_RESERVE);
    session.lastInfo.reserve(LINE_RESERVE);
    // A level from the configuration is what the strength options show.
    showLevel();
    engine.SetReportFunction(uciReportLine);
    sendId();
    for (;;) {
        std::string line;
        if (!session.held.empty()) {
            readAhead();
            line = popLine(session.held);
        } else if (session.inputEnded || !nextLine(line)) {
            quitProgram();
        }
        execute(engine, line);
    }
}
