// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Input polling: inputReady on pipes, files, terminals and a closed input,
// the callback's hand-over to the interpreter, and, with the real program
// over pipes, what input does while the engine searches.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "frontend/tolvane.h"
#include "support/tempdir.h"
#include "support/tolvane_session.h"

namespace {

// Standard input gets a real stdio buffer before anything reads from it, as
// it would have in a program that does not make it unbuffered: then a line
// can be read ahead into the buffer, out of sight of poll().
[[maybe_unused]] const int stdinBuffered = setvbuf(stdin, nullptr, _IOFBF, 4096);

bool DescriptorZeroHasData() {
    struct pollfd p = {0, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Puts another file on descriptor 0 for one test and restores the real one
// afterwards. An alarm bounds every test: a read that blocks by mistake
// ends the test program instead of hanging it.
class InputReadyTest : public ::testing::Test {
protected:
    FrontEndState state;  // the front end's state, as the program hands it on
    void SetUp() override {
        savedStdin = dup(0);
        ASSERT_GE(savedStdin, 0);
        clearerr(stdin);
        state.pendingCommand[0] = '\0';
        alarm(10);
    }
    void TearDown() override {
        alarm(0);
        if (writeEnd >= 0) close(writeEnd);
        dup2(savedStdin, 0);
        close(savedStdin);
        clearerr(stdin);
        state.pendingCommand[0] = '\0';
        state.searchState = SEARCH_IDLE;
    }
    // Descriptor 0 becomes the read end of a new pipe; writeEnd is the other.
    void UsePipe() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        dup2(fds[0], 0);
        close(fds[0]);
        writeEnd = fds[1];
    }
    void Write(const char* text) { ASSERT_EQ(write(writeEnd, text, strlen(text)), ssize_t(strlen(text))); }
    void CloseWriter() {
        close(writeEnd);
        writeEnd = -1;
    }
    std::string ReadLine() {
        char buf[512];
        if (fgets(buf, sizeof buf, stdin) == nullptr) return "<end>";
        return buf;
    }
    // Descriptor 0 becomes a regular file holding text.
    void UseFile(const char* text) {
        std::string nameTemplate = TempTemplate("tolvane-input");
        char* name = nameTemplate.data();
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text, strlen(text)), ssize_t(strlen(text)));
        lseek(fd, 0, SEEK_SET);
        unlink(name);
        dup2(fd, 0);
        close(fd);
    }

    int savedStdin = -1;
    int writeEnd = -1;
};

TEST_F(InputReadyTest, PipeIsReadyWhenBytesWaitOrTheWriterHasGone) {
    UsePipe();
    EXPECT_FALSE(inputReady(state)) << "empty pipe, writer still open";
    Write("p");
    EXPECT_TRUE(inputReady(state)) << "a single byte counts; the read then waits for the line";
    Write("ing 1\n");
    EXPECT_TRUE(inputReady(state));
    EXPECT_EQ(ReadLine(), "ping 1\n");
    EXPECT_FALSE(inputReady(state)) << "the line was consumed";
    CloseWriter();
    EXPECT_TRUE(inputReady(state)) << "a closed input counts, so the next read sees its end";
    EXPECT_EQ(ReadLine(), "<end>");
    EXPECT_TRUE(inputReady(state)) << "a stream at its end stays ready";
}

TEST_F(InputReadyTest, HeldBackLineCountsWithoutLookingAtInput) {
    UsePipe();
    strcpy(state.pendingCommand, "undo");
    EXPECT_TRUE(inputReady(state));
    state.pendingCommand[0] = '\0';
    EXPECT_FALSE(inputReady(state));
}

// Two lines arrive in one write; the first read takes both into the stdio
// buffer and leaves the pipe empty. The second line must still count.
TEST_F(InputReadyTest, LineReadAheadIntoTheStdioBufferCounts) {
    UsePipe();
    Write("ping 1\n?\n");
    EXPECT_EQ(ReadLine(), "ping 1\n");
    ASSERT_FALSE(DescriptorZeroHasData()) << "the second line should sit in the stdio buffer";
    EXPECT_TRUE(inputReady(state));
    EXPECT_EQ(ReadLine(), "?\n");
    EXPECT_FALSE(inputReady(state));

    // A character pushed back into the stream counts as well.
    ASSERT_EQ(ungetc('x', stdin), 'x');
    EXPECT_TRUE(inputReady(state));
    EXPECT_EQ(getc(stdin), 'x');
    EXPECT_FALSE(inputReady(state));
}

TEST_F(InputReadyTest, FileIsAlwaysReady) {
    for (const char* content : {"ping 1\nquit\n", ""}) {
        SCOPED_TRACE(std::string("file content: '") + content + "'");
        UseFile(content);
        clearerr(stdin);
        EXPECT_TRUE(inputReady(state));
        while (ReadLine() != "<end>") {}
        EXPECT_TRUE(inputReady(state)) << "at the end of the file";
    }
}

TEST_F(InputReadyTest, ClosedDescriptorCountsAsWaiting) {
    close(0);
    EXPECT_TRUE(inputReady(state));
    EXPECT_EQ(ReadLine(), "<end>");
}

// Reads from the terminal's master side until `text` has come (the echo of
// typed characters), or for five seconds at most; what came.
std::string ReadEcho(int master, const std::string& text) {
    std::string seen;
    for (int waited = 0; seen.find(text) == std::string::npos && waited < 5000; waited += 10) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buf[64];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) seen.append(buf, size_t(n));
    }
    return seen;
}

// A terminal in line mode: typed characters are waiting only once the line
// is finished with Return, so half a typed word does not stop a search. The
// terminal hands typed characters to its line discipline in the background;
// their echo shows that they have arrived there.
TEST_F(InputReadyTest, TerminalIsReadyOnlyForACompleteLine) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    dup2(slave, 0);
    close(slave);
    EXPECT_FALSE(inputReady(state));
    ASSERT_EQ(write(master, "pi", 2), 2);
    ASSERT_EQ(ReadEcho(master, "pi"), "pi");
    EXPECT_FALSE(inputReady(state)) << "an unfinished line";
    ASSERT_EQ(write(master, "ng\n", 3), 3);
    ASSERT_EQ(ReadEcho(master, "ng\r\n"), "ng\r\n");
    EXPECT_TRUE(inputReady(state));
    EXPECT_EQ(ReadLine(), "ping\n");
    EXPECT_FALSE(inputReady(state));
    close(master);
}

// The callback leaves the input alone when nothing waits (the interpreter
// would block the search on its read), and otherwise runs one line and
// passes the interpreter's verdict to the search.
TEST_F(InputReadyTest, CallbackRunsOneWaitingLineAndPassesItsVerdict) {
    Engine engine;
    engine.SetXBoardMode(true);
    UsePipe();
    state.searchState = SEARCH_THINKING;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(callback(&engine, &state)) << "nothing waiting";

    struct Case {
        const char* line;
        bool stops;
    };
    const Case cases[] = {{"ping 9\n", false}, {"?\n", true}, {"otim 500\n", false}, {"undo\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        state.pendingCommand[0] = '\0';
        Write(c.line);
        EXPECT_EQ(callback(&engine, &state), c.stops);
        EXPECT_FALSE(DescriptorZeroHasData()) << "exactly the waiting line was read";
    }
    EXPECT_STREQ(state.pendingCommand, "undo") << "the deferred line is held back";
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("pong 9\n"), std::string::npos) << out;
    EXPECT_EQ(state.clocks.opponentClock, 500u);
    state.clocks.opponentClock = 4000;
}

// ---- The real program over pipes

// An engine in xboard mode, ready (it has answered a ping).
class SearchInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Start({"hash=1"}));
        engine.Send("xboard");
        engine.Send("ping 0");
        ASSERT_TRUE(engine.WaitForLine("pong 0")) << engine.Transcript();
        engine.SetMark();
    }
    // Sends the commands and "go", and waits until the search runs, so that
    // what follows arrives while it thinks: the search reads input as it
    // goes, so the pong of a ping sent after "go" comes from inside it.
    void StartLongSearch(const std::string& setup = "") {
        if (!setup.empty()) engine.Send(setup);
        engine.Send("st 30");
        engine.Send("go");
        Barrier(90);
        ASSERT_FALSE(engine.WaitForLine(IsMoveLine, 0)) << "the search ended early\n" << engine.Transcript();
    }
    // Stops the search with "?"; the index of the "move" line.
    size_t StopSearch() {
        engine.Send("?");
        auto move = engine.WaitForLine(IsMoveLine);
        EXPECT_TRUE(move) << "no move after ?\n" << engine.Transcript();
        return move ? *move : 0;
    }
    // Sends a ping and waits for its pong: everything sent before it has
    // been executed. The index of the pong line.
    size_t Barrier(int id) {
        engine.Send("ping " + std::to_string(id));
        auto pong = engine.WaitForLine("pong " + std::to_string(id));
        EXPECT_TRUE(pong) << engine.Transcript();
        return pong ? *pong : 0;
    }
    bool AnyLineBetween(size_t from, size_t to, const std::function<bool(const std::string&)>& pred) {
        for (size_t i = from; i < to && i < engine.Lines().size(); i++)
            if (pred(engine.Lines()[i])) return true;
        return false;
    }

    TolvaneSession engine;
};

TEST_F(SearchInputTest, PingIsAnsweredAtOnceWhileTheSearchGoesOn) {
    StartLongSearch();
    auto sent = TolvaneSession::Clock::now();
    engine.Send("ping 7");
    auto pong = engine.WaitForLine("pong 7");
    ASSERT_TRUE(pong) << engine.Transcript();
    EXPECT_LT(MillisSince(sent), PROMPT_MS);
    EXPECT_FALSE(AnyLineBetween(engine.LineMark(), *pong, IsMoveLine)) << "ping must not stop the search";
    engine.Drain(300);
    EXPECT_FALSE(engine.WaitForLine(IsMoveLine, 0)) << "the search goes on after the pong\n" << engine.Transcript();
    StopSearch();
}

TEST_F(SearchInputTest, QuestionMarkMakesItMoveAtOnce) {
    StartLongSearch();
    auto sent = TolvaneSession::Clock::now();
    engine.Send("?");
    auto move = engine.WaitForLine(IsMoveLine);
    ASSERT_TRUE(move) << engine.Transcript();
    EXPECT_LT(MillisSince(sent), PROMPT_MS);
    Position start;
    start.StdStart();
    SimpleMove m;
    EXPECT_EQ(start.ParseMove(m, engine.Lines()[*move].c_str() + 5), OK)
        << "a legal first move: " << engine.Lines()[*move];
}

// "time" sent during a search replaces the fixed time per move, so the
// engine's next move comes after half a second instead of thirty (well
// within a third of them, however loaded the machine).
TEST_F(SearchInputTest, TimeSentDuringTheSearchIsTaken) {
    StartLongSearch();
    engine.Send("time 50");
    size_t move = StopSearch();
    engine.SetLineMark(move + 1);
    auto sent = TolvaneSession::Clock::now();
    engine.Send("Nf6");  // legal after any first move of White
    ASSERT_TRUE(engine.WaitForLine(IsMoveLine)) << engine.Transcript();
    EXPECT_LT(MillisSince(sent), PROMPT_MS);
}

// "otim" sent during a search is seen by the reply: a hopeless engine
// resigns only while the opponent has more than 20 seconds left.
TEST_F(SearchInputTest, OtimSentDuringTheSearchIsTaken) {
    struct Case {
        const char* otim;
        bool resigns;
    };
    for (const Case c : {Case{"otim 1000", false}, Case{"otim 3000", true}}) {
        SCOPED_TRACE(c.otim);
        engine.SetMark();
        // Queen and knight against a pawn: hopeless, but no mate within reach.
        StartLongSearch("setboard 1n1q3k/8/8/8/4K3/8/P7/8 w - - 0 1");
        engine.Send(c.otim);
        engine.Send("?");
        auto answer =
            engine.WaitForLine([](const std::string& s) { return IsMoveLine(s) || s == "0-1 {White resigns}"; });
        ASSERT_TRUE(answer) << engine.Transcript();
        EXPECT_EQ(engine.Lines()[*answer] == "0-1 {White resigns}", c.resigns) << engine.Transcript();
    }
}

TEST_F(SearchInputTest, NopostDuringTheSearchSilencesIt) {
    engine.Send("post");
    StartLongSearch();
    ASSERT_TRUE(engine.WaitForLine([](const std::string& s) { return ThinkingDepth(s) >= 0; }))
        << "post mode shows thinking lines\n"
        << engine.Transcript();
    engine.Send("nopost");
    size_t pong = Barrier(1);
    engine.Drain(500);
    size_t move = StopSearch();
    EXPECT_FALSE(AnyLineBetween(pong, move, [](const std::string& s) { return ThinkingDepth(s) >= 0; }))
        << engine.Transcript();
}

TEST_F(SearchInputTest, PostDuringTheSearchShowsItsThinking) {
    engine.Send("nopost");
    StartLongSearch();
    size_t pong = Barrier(1);
    engine.Send("post");
    auto thinking = engine.WaitForLine([](const std::string& s) { return ThinkingDepth(s) >= 0; }, WAIT_MS, pong);
    EXPECT_TRUE(thinking) << engine.Transcript();
    StopSearch();
    EXPECT_FALSE(AnyLineBetween(engine.LineMark(), pong, [](const std::string& s) { return ThinkingDepth(s) >= 0; }))
        << "no thinking lines before post\n"
        << engine.Transcript();
}

// A legal move typed while the engine thinks is refused and not played;
// an illegal one is an illegal move.
TEST_F(SearchInputTest, MoveInputWhileThinkingIsRefused) {
    StartLongSearch();
    engine.Send("e4");
    engine.Send("e5");
    ASSERT_TRUE(engine.WaitForLine("Error (move input while thinking): e4")) << engine.Transcript();
    ASSERT_TRUE(engine.WaitForLine("Illegal move: e5")) << engine.Transcript();
    size_t move = StopSearch();
    // The engine's reply was a first move for White, so e4 was not played.
    Position start;
    start.StdStart();
    SimpleMove m;
    EXPECT_EQ(start.ParseMove(m, engine.Lines()[move].c_str() + 5), OK) << engine.Lines()[move];
}

// Commands that change the game stop the search, wait until the reply has
// been played and then run. Each case checks the effect with a move that
// is legal only if the deferred command ran after the reply.
TEST_F(SearchInputTest, GameChangingCommandsRunAfterTheReply) {
    struct Case {
        const char* name;
        const char* setup;    // before "go"
        const char* command;  // sent during the search
        const char* probe;    // in force mode afterwards: legal only if the command ran
    };
    const Case cases[] = {
        // The deferred undo takes back the reply: White is to move again.
        {"undo", "", "undo", "e3"},
        // After 1.e4 e5 and the reply, two plies back: Black's e-pawn is on e7.
        {"remove", "e4\ne5", "remove", "e5"},
        {"new", "setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "new", "e4"},
        {"setboard", "", "setboard 4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra7"},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.Send("new");
        engine.Send("force");
        engine.SetMark();
        StartLongSearch(c.setup);
        auto sent = TolvaneSession::Clock::now();
        engine.Send(c.command);
        auto move = engine.WaitForLine(IsMoveLine);
        ASSERT_TRUE(move) << "the deferred command stops the search\n" << engine.Transcript();
        EXPECT_LT(MillisSince(sent), PROMPT_MS);
        engine.Send("force");
        engine.Send(c.probe);
        size_t pong = Barrier(id++);
        EXPECT_FALSE(AnyLineBetween(*move, pong, [](const std::string& s) { return s.rfind("Error", 0) == 0; }))
            << engine.Transcript();
    }
}

// perft and test also wait for the reply; their output follows the move.
TEST_F(SearchInputTest, PerftAndTestRunAfterTheReply) {
    std::string fenFile = engine.Path("one.fen");
    std::ofstream(fenFile) << "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n";
    struct Case {
        std::string command;
        std::string output;  // a line it prints
    };
    const Case cases[] = {{"perft 1", "Moves: 20  Time:"}, {"test " + fenFile, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        engine.Send("new");
        engine.Send("sd 40");
        engine.SetMark();
        StartLongSearch();
        engine.Send(c.command);
        engine.Send("sd 3");  // keeps the search of "test" short
        auto move = engine.WaitForLine(IsMoveLine);
        ASSERT_TRUE(move) << engine.Transcript();
        auto shown = engine.WaitForPrefix(c.output);
        ASSERT_TRUE(shown) << engine.Transcript();
        EXPECT_GT(*shown, *move);
        Barrier(20);
    }
}

// The end of input ends the program with status 0 as "quit" does: while
// idle, in the middle of a search, and after half a line.
TEST_F(SearchInputTest, ClosedInputDuringASearchEndsTheProgram) {
    StartLongSearch();
    engine.CloseInput();
    auto closed = TolvaneSession::Clock::now();
    EXPECT_EQ(engine.WaitExit(), 0) << engine.Transcript();
    EXPECT_LT(MillisSince(closed), PROMPT_MS);
}

TEST(EndOfInput, EndsTheProgramWithStatusZero) {
    for (const char* last : {"", "pin"}) {
        SCOPED_TRACE(std::string("last text '") + last + "'");
        TolvaneSession engine;
        ASSERT_TRUE(engine.Start({"hash=1"}));
        engine.Send("xboard");
        engine.SendRaw(last);
        engine.CloseInput();
        auto closed = TolvaneSession::Clock::now();
        EXPECT_EQ(engine.WaitExit(), 0) << engine.Transcript();
        EXPECT_LT(MillisSince(closed), PROMPT_MS);
    }
}

}  // namespace
