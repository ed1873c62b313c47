// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The command interpreter run in-process: standard input is a script file,
// and the front-end state is checked after each line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "frontend/tolvane.h"

namespace {

class CommandTest : public ::testing::Test {
protected:
    FrontEndState state;  // the front end's state, as the program hands it on
    void SetUp() override {
        config = ConfigRecord{};
        engine = std::make_unique<Engine>();
        engine->SetXBoardMode(true);  // no console prompt in the captured output
        state.depthLimit = 1;
        path = std::filesystem::temp_directory_path() / ("tolvane-commands-" + std::to_string(getpid()));
    }
    void TearDown() override {
        std::filesystem::remove(path);
        state.searchState = SEARCH_IDLE;
    }
    // Makes the script standard input.
    void Script(const std::string& text) {
        {
            std::ofstream f(path, std::ios::binary);
            f << text;
        }
        ASSERT_NE(freopen(path.c_str(), "r", stdin), nullptr);
    }
    // Executes one line; its result, with what it printed in `printed`.
    bool Run() {
        testing::internal::CaptureStdout();
        bool result = executeCommand(*engine, state);
        printed = testing::internal::GetCapturedStdout();
        return result;
    }
    std::string Fen() {
        // The board as DumpBoard prints it, to compare game states.
        testing::internal::CaptureStdout();
        engine->GamePosition().DumpBoard(stdout);
        fflush(stdout);
        return testing::internal::GetCapturedStdout() + char('0' + engine->GamePosition().GetToMove());
    }
    SimpleMove Move(const char* text) {
        SimpleMove m;
        EXPECT_EQ(engine->GamePosition().ParseMove(m, text), OK) << text;
        return m;
    }

    std::unique_ptr<Engine> engine;
    std::filesystem::path path;
    std::string printed;
};

// Each clock command sets its part of the clock state; a number that
// cannot be read gets the bad-number line and leaves every part as it was.
TEST_F(CommandTest, ClockCommandsSetTheClockState) {
    struct Case {
        const char* line;
        uint32_t moves;
        int32_t clock;
        uint32_t increment;
        bool fixed;
        uint32_t otim;
        bool bad;
    };
    const Case cases[] = {
        {"level 40 5 0", 40, 30000, 0, false, 4000, false},
        {"st 5", 40, 500, 0, true, 4000, false},
        {"level 40 0:3x 0", 40, 500, 0, true, 4000, true},
        {"level 40 5", 40, 500, 0, true, 4000, true},
        {"level x", 40, 500, 0, true, 4000, true},
        {"level 40 5 2x", 40, 500, 0, true, 4000, true},
        {"level 0 2 12", 0, 12000, 12, false, 4000, false},
        {"level 0 1 0.5", 0, 6000, 0, false, 4000, false},
        {"time 4321", 0, 4321, 0, false, 4000, false},
        {"otim -5", 0, 4321, 0, false, uint32_t(-5), false},
        {"time abc", 0, 4321, 0, false, uint32_t(-5), true},
        {"time 12abc", 0, 4321, 0, false, uint32_t(-5), true},
        {"otim", 0, 4321, 0, false, uint32_t(-5), true},
        {"otim -", 0, 4321, 0, false, uint32_t(-5), true},
        {"st x", 0, 4321, 0, false, uint32_t(-5), true},
        {"st -1", 0, 4321, 0, false, uint32_t(-5), true},
        {"st 0", 0, 4321, 0, false, uint32_t(-5), true},
        // Huge numbers are held at the ends of the clock's range.
        {"st 99999999999", 0, INT32_MAX, 0, true, uint32_t(-5), false},
        {"time -99999999999", 0, INT32_MIN, 0, true, uint32_t(-5), false},
    };
    for (const Case& c : cases) {
        Script(std::string(c.line) + "\n");
        EXPECT_FALSE(Run()) << c.line;
        EXPECT_EQ(printed, c.bad ? "Error (bad number): " + std::string(c.line) + "\n" : "") << c.line;
        EXPECT_EQ(state.clocks.movesPerControl, c.moves) << c.line;
        EXPECT_EQ(state.clocks.ownClock, c.clock) << c.line;
        EXPECT_EQ(state.clocks.incrementSeconds, c.increment) << c.line;
        EXPECT_EQ(state.clocks.fixedTime, c.fixed) << c.line;
        EXPECT_EQ(state.clocks.opponentClock, c.otim) << c.line;
    }
}

// The depth limit: 0 counts as 1, the engine holds the rest to 40, and a
// depth that is no count is refused and changes nothing.
TEST_F(CommandTest, SearchDepthIsHeldBetweenOneAndForty) {
    const struct {
        const char* line;
        uint32_t depth;
        bool bad;
    } cases[] = {{"sd 5", 5, false},   {"sd 0", 1, false},  {"sd 100", 40, false},
                 {"sd x", 40, true},   {"sd -3", 40, true}, {"sd 99999999999999999", 40, false},
                 {"sd 7 x", 40, true}, {"sd 6", 6, false}};
    state.depthLimit = 7;
    for (const auto& c : cases) {
        Script(std::string(c.line) + "\n");
        EXPECT_FALSE(Run());
        EXPECT_EQ(state.depthLimit, c.depth) << c.line;
        EXPECT_EQ(printed, c.bad ? "Error (bad number): " + std::string(c.line) + "\n" : "") << c.line;
    }
}

// "cores N" sets the threads of the next search, whatever the engine is
// doing, and never stops a running search; a missing or negative number is
// an error, and a count above what the machine runs is held there with a
// comment line. The count set is confirmed in post mode.
TEST_F(CommandTest, CoresSetsTheThreadsWithoutStoppingASearch) {
    const uint32_t most = maxUsefulThreads();
    const std::string held =
        "# 99999999999 search threads are more than this machine runs; using " + std::to_string(most) + ".\n";
    struct Case {
        const char* line;
        searchStateT state;
        bool post;
        uint32_t threads;
        std::string printed;
    } cases[] = {
        {"cores 2", SEARCH_IDLE, false, 2, ""},
        {"cores 1", SEARCH_THINKING, false, 1, ""},
        {"cores 2", SEARCH_PONDERING, true, 2, "# Search threads: 2.\n"},
        {"cores 0", SEARCH_IDLE, false, 1, ""},
        {"cores 99999999999", SEARCH_IDLE, false, most, held},
        {"cores", SEARCH_IDLE, false, most, "Error (bad number of cores): cores\n"},
        {"cores -1", SEARCH_IDLE, true, most, "Error (bad number of cores): cores -1\n"},
        {"cores many", SEARCH_THINKING, false, most, "Error (bad number of cores): cores many\n"},
    };
    for (const Case& c : cases) {
        Script(std::string(c.line) + "\n");
        state.searchState = c.state;
        engine->SetPostMode(c.post);
        EXPECT_FALSE(Run()) << c.line;
        EXPECT_EQ(engine->NumThreads(), c.threads) << c.line;
        EXPECT_EQ(printed, c.printed) << c.line;
        EXPECT_STREQ(state.pendingCommand, "") << c.line;
    }
}

// While the engine thinks, commands that change the game are held back:
// the true result stops the search, and the next call runs the line.
TEST_F(CommandTest, GameChangesAreDeferredWhileThinking) {
    struct Case {
        const char* line;
        bool changesGame;
        const char* printedAfter;  // start of what the held-back line prints
    };
    const Case cases[] = {
        {"new", true, ""},
        {"undo", true, ""},
        {"remove", true, ""},
        {"setboard 4k3/8/8/8/8/8/8/R3K3 w - - 0 1", true, ""},
        {"perft 1", false, "Moves: 29  Time: "},
        {"test nofile.fen", false, ""},
    };
    for (const Case& c : cases) {
        Script(std::string(c.line) + "\nping 9\n");
        engine->SetPosition(nullptr);
        engine->PlayMove(Move("e4"));
        engine->PlayMove(Move("e5"));
        std::string before = Fen();
        state.searchState = SEARCH_THINKING;
        EXPECT_TRUE(Run()) << c.line;
        EXPECT_STREQ(state.pendingCommand, c.line);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(Fen(), before) << c.line;
        EXPECT_EQ(engine->NumGameMoves(), 2u);
        // After the search: the held-back line runs, and only then is the
        // next line read from the input.
        state.searchState = SEARCH_IDLE;
        EXPECT_FALSE(Run());
        EXPECT_EQ(printed.rfind(c.printedAfter, 0), 0u) << c.line << ": " << printed;
        EXPECT_STREQ(state.pendingCommand, "");
        EXPECT_EQ(Fen() != before, c.changesGame) << c.line;
        EXPECT_FALSE(Run());
        EXPECT_EQ(printed, "pong 9\n");
    }
}

// Bases written as minutes:seconds, as xboard sends every base that is not
// a whole number of minutes; a negative increment counts as none.
TEST_F(CommandTest, LevelReadsMinutesAndSecondsAndNoNegativeIncrement) {
    const struct {
        const char* line;
        uint32_t moves;
        int32_t clock;
        uint32_t increment;
    } cases[] = {
        {"level 0 0:30 10", 0, 3000, 10}, {"level 40 4:30 0", 40, 27000, 0}, {"level 0 5 -1", 0, 30000, 0},
        {"level 0 1:05 2", 0, 6500, 2},   {"level 60 0:00 3", 60, 0, 3},     {"level 0 2:7 -30", 0, 12700, 0},
    };
    for (const auto& c : cases) {
        state = FrontEndState{};
        Script(std::string(c.line) + "\n");
        EXPECT_FALSE(Run());
        EXPECT_EQ(printed, "") << c.line;
        EXPECT_EQ(state.clocks.movesPerControl, c.moves) << c.line;
        EXPECT_EQ(state.clocks.ownClock, c.clock) << c.line;
        EXPECT_EQ(state.clocks.incrementSeconds, c.increment) << c.line;
        EXPECT_FALSE(state.clocks.fixedTime) << c.line;
    }
    // "level 0 5 -1" is sudden death: a thirtieth of the five minutes above
    // the reserve, not four fifths of them as a huge increment would give.
    state = FrontEndState{};
    Script("level 0 5 -1\n");
    Run();
    SearchLimits limits;
    setSearchTime(limits, *engine, state.clocks);
    EXPECT_EQ(limits.time, (300000 - 30 - 15000) / 30);
    // A base broken after its colon changes nothing.
    for (const char* line : {"level 0 1: 5", "level 0 1:x 5", "level 0 1:30"}) {
        state = FrontEndState{};
        Script(std::string(line) + "\n");
        Run();
        EXPECT_EQ(state.clocks.ownClock, 4000) << line;
        EXPECT_EQ(state.clocks.incrementSeconds, 0u) << line;
    }
}

TEST_F(CommandTest, WhileThinkingOthersTakeEffectAtOnce) {
    Script("ping 3\n?\ngo\ne4\nxyz\nst 2\npost\n?\n");
    state.searchState = SEARCH_THINKING;
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "pong 3\n");
    EXPECT_TRUE(Run());  // "?" stops the search
    state.forceMode = true;
    EXPECT_TRUE(Run());  // "go" stops it too and leaves force mode
    EXPECT_FALSE(state.forceMode);
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "Error (move input while thinking): e4\n");
    EXPECT_EQ(engine->NumGameMoves(), 0u);
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "Error (unknown command): xyz\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(state.clocks.ownClock, 200);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(engine->InPostMode());
    EXPECT_STREQ(state.pendingCommand, "");
    state.searchState = SEARCH_IDLE;
    EXPECT_FALSE(Run());  // "?" when idle does nothing
}

// Pondering on 1...e5 after 1.e4: the expected move is a ponder hit that
// lets the search go on; anything else stops it and is run afterwards.
class PonderCommandTest : public CommandTest {
protected:
    void StartPondering(const char* played, const char* expected) {
        engine->SetPosition(nullptr);
        engine->PlayMove(Move(played));
        state.expectedMove = Move(expected);
        engine->PlayMove(state.expectedMove);
        state.searchState = SEARCH_PONDERING;
        state.ponderHit = false;
        state.pendingCommand[0] = '\0';
    }
};

TEST_F(PonderCommandTest, TheExpectedMoveIsAHit) {
    for (const char* line : {"e5", "e7e5", "  e5"}) {
        Script(std::string(line) + "\n");
        StartPondering("e4", "e5");
        std::string before = Fen();
        state.clocks.fixedTime = true;
        state.clocks.ownClock = 300;
        EXPECT_FALSE(Run()) << line;
        EXPECT_TRUE(state.ponderHit) << line;
        EXPECT_EQ(state.searchState, SEARCH_THINKING);
        EXPECT_EQ(engine->Worker().limits.time, 2870);  // the real limits are set
        EXPECT_EQ(Fen(), before);
        EXPECT_STREQ(state.pendingCommand, "");
    }
}

TEST_F(PonderCommandTest, AnyOtherLineStopsThePondering) {
    for (const char* line : {"d5", "e7e6", "force", "new", "quit", "?", "go", "nonsense", "undo"}) {
        Script(std::string(line) + "\n");
        StartPondering("e4", "e5");
        std::string before = Fen();
        EXPECT_TRUE(Run()) << line;
        EXPECT_FALSE(state.ponderHit);
        EXPECT_EQ(state.searchState, SEARCH_PONDERING);
        EXPECT_STREQ(state.pendingCommand, line);
        EXPECT_EQ(Fen(), before) << line;
        EXPECT_EQ(printed, "");
    }
}

TEST_F(PonderCommandTest, SomeCommandsAreAnsweredWithoutStopping) {
    Script("ping 4\ntime 1234\notim 555\ndraw\n.\nhint\n");
    StartPondering("e4", "e5");
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "pong 4\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(state.clocks.ownClock, 1234);
    EXPECT_FALSE(Run());
    EXPECT_EQ(state.clocks.opponentClock, 555u);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(state.drawOffered);
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Run());
    EXPECT_FALSE(state.ponderHit);
    EXPECT_STREQ(state.pendingCommand, "");
}

TEST_F(PonderCommandTest, ADifferentPromotionIsNoHit) {
    Script("e8=N\n");
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("7k/4P3/8/8/8/8/8/K7 b - - 0 1"), OK);
    engine->SetPosition(&pos);
    engine->PlayMove(Move("Kg8"));
    // The engine (Black) ponders on White's e8=Q; White plays e8=N.
    state.expectedMove = Move("e8=Q+");
    engine->PlayMove(state.expectedMove);
    state.searchState = SEARCH_PONDERING;
    EXPECT_TRUE(Run());
    EXPECT_FALSE(state.ponderHit);
    EXPECT_STREQ(state.pendingCommand, "e8=N");
}

// A line longer than 511 characters is refused whole with one error line:
// no part of it runs, not even a command at its end. 511 characters fit, a
// carriage return after them included.
TEST_F(CommandTest, LongLinesAreRefusedWhole) {
    const std::string fits = "ping " + std::string(506, 'y');
    Script("ping " + std::string(600, 'x') + "\n" + "#" + std::string(520, ' ') + "quit\n" + fits + "\r\n" + fits +
           "z\nping 2\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed,
              "Error (input line longer than 511 characters, 605, ignored): ping " + std::string(35, 'x') + "...\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed,
              "Error (input line longer than 511 characters, 525, ignored): #" + std::string(39, ' ') + "...\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "pong " + std::string(506, 'y') + "\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed.rfind("Error (input line longer than 511 characters, 512, ignored): ping y", 0), 0u) << printed;
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "pong 2\n");
}

TEST_F(CommandTest, BlankLinesAndLeadingWhiteSpace) {
    Script("\n   \n\t\r\n  ping 5\nping\t5\n");
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(Run());
        EXPECT_EQ(printed, "");
    }
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "pong 5\n");
    // A tab does not end the command word.
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "Error (unknown command): ping\t5\n");
}

TEST_F(CommandTest, LogEchoesLinesReadButNotHeldBackOnes) {
    std::filesystem::path logPath = path.string() + ".log";
    startLogging(logPath.c_str());
    ASSERT_TRUE(isLogging());
    Script("ping 1\nundo\nping 2\n");
    EXPECT_FALSE(Run());
    state.searchState = SEARCH_THINKING;
    EXPECT_TRUE(Run());
    state.searchState = SEARCH_IDLE;
    EXPECT_FALSE(Run());  // the held-back "undo"
    EXPECT_FALSE(Run());
    stopLogging();
    EXPECT_FALSE(isLogging());
    std::ifstream f(logPath);
    std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "tolvane> ping 1\npong 1\ntolvane> undo\ntolvane> ping 2\npong 2\n");
    std::filesystem::remove(logPath);
}

}  // namespace
