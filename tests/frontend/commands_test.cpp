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
    void SetUp() override {
        initFrontEndState();
        config = ConfigRecord{};
        engine = std::make_unique<Engine>();
        engine->SetXBoardMode(true);  // no console prompt in the captured output
        engine->SetSearchDepth(1);
        path = std::filesystem::temp_directory_path() / ("tolvane-commands-" + std::to_string(getpid()));
    }
    void TearDown() override {
        std::filesystem::remove(path);
        searchState = SEARCH_IDLE;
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
        bool result = executeCommand(*engine);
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

TEST_F(CommandTest, ClockCommandsSetTheClockState) {
    Script(
        "level 40 5 0\n"
        "st 5\n"
        "level 40 0:3x 0\n"
        "level 40 5\n"
        "level 0 2 12\n"
        "time 4321\n"
        "otim -5\n"
        "time abc\n"
        "otim\n"
        "st x\n"
        "st 99999999999\n"
        "time -99999999999\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(movesPerControl, 40u);
    EXPECT_EQ(ownClock, 30000);
    EXPECT_EQ(incrementSeconds, 0u);
    EXPECT_FALSE(fixedTime);
    EXPECT_FALSE(Run());
    EXPECT_EQ(ownClock, 500);
    EXPECT_TRUE(fixedTime);
    // A broken base, or a missing number, changes nothing.
    for (int i = 0; i < 2; i++) {
        EXPECT_FALSE(Run());
        EXPECT_EQ(ownClock, 500);
        EXPECT_TRUE(fixedTime);
        EXPECT_EQ(movesPerControl, 40u);
    }
    EXPECT_FALSE(Run());
    EXPECT_EQ(movesPerControl, 0u);
    EXPECT_EQ(ownClock, 12000);
    EXPECT_EQ(incrementSeconds, 12u);
    EXPECT_FALSE(fixedTime);
    EXPECT_FALSE(Run());
    EXPECT_EQ(ownClock, 4321);
    EXPECT_FALSE(Run());
    EXPECT_EQ(opponentClock, uint32_t(-5));
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Run());
    EXPECT_EQ(ownClock, 4321);
    EXPECT_EQ(opponentClock, uint32_t(-5));
    EXPECT_FALSE(fixedTime);
    EXPECT_EQ(printed, "");
    // Huge numbers are held at the ends of the clock's range.
    EXPECT_FALSE(Run());
    EXPECT_EQ(ownClock, INT32_MAX);
    EXPECT_FALSE(Run());
    EXPECT_EQ(ownClock, INT32_MIN);
}

TEST_F(CommandTest, SearchDepthIsHeldBetweenOneAndForty) {
    Script("sd 5\nsd 0\nsd 100\nsd x\nsd -3\nsd 99999999999999999\n");
    const uint32_t expected[] = {5, 1, 40, 40, 40, 40};
    engine->SetSearchDepth(7);
    for (uint32_t depth : expected) {
        EXPECT_FALSE(Run());
        EXPECT_EQ(engine->Worker().limits.depth, depth);
    }
}

// "cores N" sets the threads of the next search, whatever the engine is
// doing, and never stops a running search; a missing number is an error.
TEST_F(CommandTest, CoresSetsTheThreadsWithoutStoppingASearch) {
    struct Case {
        const char* line;
        searchStateT state;
        uint32_t threads;
        const char* printed;
    } cases[] = {
        {"cores 4", SEARCH_IDLE, 4, ""},
        {"cores 2", SEARCH_THINKING, 2, ""},
        {"cores 3", SEARCH_PONDERING, 3, ""},
        {"cores 0", SEARCH_IDLE, 1, ""},
        {"cores 99999999999", SEARCH_IDLE, MAX_THREADS, ""},
        {"cores", SEARCH_IDLE, MAX_THREADS, "Error (bad number of cores): cores\n"},
        {"cores many", SEARCH_THINKING, MAX_THREADS, "Error (bad number of cores): cores many\n"},
    };
    for (const Case& c : cases) {
        Script(std::string(c.line) + "\n");
        searchState = c.state;
        EXPECT_FALSE(Run()) << c.line;
        EXPECT_EQ(engine->NumThreads(), c.threads) << c.line;
        EXPECT_EQ(printed, c.printed) << c.line;
        EXPECT_STREQ(pendingCommand, "") << c.line;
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
        searchState = SEARCH_THINKING;
        EXPECT_TRUE(Run()) << c.line;
        EXPECT_STREQ(pendingCommand, c.line);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(Fen(), before) << c.line;
        EXPECT_EQ(engine->NumGameMoves(), 2u);
        // After the search: the held-back line runs, and only then is the
        // next line read from the input.
        searchState = SEARCH_IDLE;
        EXPECT_FALSE(Run());
        EXPECT_EQ(printed.rfind(c.printedAfter, 0), 0u) << c.line << ": " << printed;
        EXPECT_STREQ(pendingCommand, "");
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
        initFrontEndState();
        Script(std::string(c.line) + "\n");
        EXPECT_FALSE(Run());
        EXPECT_EQ(printed, "") << c.line;
        EXPECT_EQ(movesPerControl, c.moves) << c.line;
        EXPECT_EQ(ownClock, c.clock) << c.line;
        EXPECT_EQ(incrementSeconds, c.increment) << c.line;
        EXPECT_FALSE(fixedTime) << c.line;
    }
    // "level 0 5 -1" is sudden death: a thirtieth of the five minutes,
    // not four fifths of them as a huge increment would give.
    initFrontEndState();
    Script("level 0 5 -1\n");
    Run();
    setSearchTime(*engine);
    EXPECT_EQ(engine->Worker().limits.time, 10000);
    // A base broken after its colon changes nothing.
    for (const char* line : {"level 0 1: 5", "level 0 1:x 5", "level 0 1:30"}) {
        initFrontEndState();
        Script(std::string(line) + "\n");
        Run();
        EXPECT_EQ(ownClock, 4000) << line;
        EXPECT_EQ(incrementSeconds, 0u) << line;
    }
}

TEST_F(CommandTest, WhileThinkingOthersTakeEffectAtOnce) {
    Script("ping 3\n?\ngo\ne4\nxyz\nst 2\npost\n?\n");
    searchState = SEARCH_THINKING;
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "pong 3\n");
    EXPECT_TRUE(Run());  // "?" stops the search
    forceMode = true;
    EXPECT_TRUE(Run());  // "go" stops it too and leaves force mode
    EXPECT_FALSE(forceMode);
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "Error (move input while thinking): e4\n");
    EXPECT_EQ(engine->NumGameMoves(), 0u);
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "Error (unknown command): xyz\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(ownClock, 200);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(engine->InPostMode());
    EXPECT_STREQ(pendingCommand, "");
    searchState = SEARCH_IDLE;
    EXPECT_FALSE(Run());  // "?" when idle does nothing
}

// Pondering on 1...e5 after 1.e4: the expected move is a ponder hit that
// lets the search go on; anything else stops it and is run afterwards.
class PonderCommandTest : public CommandTest {
protected:
    void StartPondering(const char* played, const char* expected) {
        engine->SetPosition(nullptr);
        engine->PlayMove(Move(played));
        expectedMove = Move(expected);
        engine->PlayMove(expectedMove);
        searchState = SEARCH_PONDERING;
        ponderHit = false;
        pendingCommand[0] = '\0';
    }
};

TEST_F(PonderCommandTest, TheExpectedMoveIsAHit) {
    for (const char* line : {"e5", "e7e5", "  e5"}) {
        Script(std::string(line) + "\n");
        StartPondering("e4", "e5");
        std::string before = Fen();
        fixedTime = true;
        ownClock = 300;
        EXPECT_FALSE(Run()) << line;
        EXPECT_TRUE(ponderHit) << line;
        EXPECT_EQ(searchState, SEARCH_THINKING);
        EXPECT_EQ(engine->Worker().limits.time, 2900);  // the real limits are set
        EXPECT_EQ(Fen(), before);
        EXPECT_STREQ(pendingCommand, "");
    }
}

TEST_F(PonderCommandTest, AnyOtherLineStopsThePondering) {
    for (const char* line : {"d5", "e7e6", "force", "new", "quit", "?", "go", "nonsense", "undo"}) {
        Script(std::string(line) + "\n");
        StartPondering("e4", "e5");
        std::string before = Fen();
        EXPECT_TRUE(Run()) << line;
        EXPECT_FALSE(ponderHit);
        EXPECT_EQ(searchState, SEARCH_PONDERING);
        EXPECT_STREQ(pendingCommand, line);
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
    EXPECT_EQ(ownClock, 1234);
    EXPECT_FALSE(Run());
    EXPECT_EQ(opponentClock, 555u);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(drawOffered);
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Run());
    EXPECT_FALSE(ponderHit);
    EXPECT_STREQ(pendingCommand, "");
}

TEST_F(PonderCommandTest, ADifferentPromotionIsNoHit) {
    Script("e8=N\n");
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("7k/4P3/8/8/8/8/8/K7 b - - 0 1"), OK);
    engine->SetPosition(&pos);
    engine->PlayMove(Move("Kg8"));
    // The engine (Black) ponders on White's e8=Q; White plays e8=N.
    expectedMove = Move("e8=Q+");
    engine->PlayMove(expectedMove);
    searchState = SEARCH_PONDERING;
    EXPECT_TRUE(Run());
    EXPECT_FALSE(ponderHit);
    EXPECT_STREQ(pendingCommand, "e8=N");
}

// A line longer than 511 characters is read on as a line of its own.
TEST_F(CommandTest, LongLinesAreReadInPieces) {
    std::string longLine = "ping " + std::string(600, 'x');
    Script(longLine + "\nping 2\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "pong " + std::string(506, 'x') + "\n");
    EXPECT_FALSE(Run());
    EXPECT_EQ(printed, "Error (unknown command): " + std::string(94, 'x') + "\n");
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
    searchState = SEARCH_THINKING;
    EXPECT_TRUE(Run());
    searchState = SEARCH_IDLE;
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
