// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The real program searching with several threads: input during a search,
// pondering with its hit and miss, changing the thread count in a game,
// the test command, and quitting in the middle of a search.
#include <gtest/gtest.h>

#include <string>

#include "board/movelist.h"
#include "board/position.h"
#include "frontend/tolvane.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

using Clock = TolvaneSession::Clock;

bool IsPonderLine(const std::string& s) { return s.rfind("# Pondering: ", 0) == 0; }

// The program with four threads, and the game as the test follows it.
class ThreadedPlayTest : public ::testing::Test {
protected:
    void StartEngine(bool xboard) {
        ASSERT_TRUE(s.Start({"hash=4", "threads=4"}));
        if (xboard) {
            s.Send("xboard");
            s.Send("protover 2");
            ASSERT_TRUE(s.WaitFor("feature smp=1\n")) << s.Output();
            ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
        }
        game.StdStart();
    }
    // Plays a move (SAN or coordinates) on the test's copy of the game.
    void Track(const std::string& text) {
        SimpleMove m;
        ASSERT_EQ(game.ParseMove(m, text.c_str()), OK) << text << "\n" << s.Transcript();
        game.DoSimpleMove(m);
    }
    // The first legal move of the game in SAN, or another one than `not`.
    std::string SomeMove(const std::string& other = "") {
        MoveList list;
        game.GenerateMoves(&list);
        for (uint32_t i = 0; i < list.Size(); i++) {
            char text[16];
            game.WriteSAN(list.Get(i), text);
            if (text != other) return text;
        }
        return "";
    }
    // Waits for the engine's next move line from line `from` on, checks
    // that it is legal in the game and plays it there.
    std::optional<size_t> TakeReply(size_t from) {
        auto reply = s.WaitForLine(IsMoveLine, WAIT_MS, from);
        EXPECT_TRUE(reply) << s.Transcript();
        if (reply) Track(s.Lines()[*reply].substr(5));
        return reply;
    }
    void Quit() {
        s.Send("quit");
        EXPECT_EQ(s.WaitExit(), 0) << s.Transcript();
    }

    TolvaneSession s;
    Position game;
};

TEST_F(ThreadedPlayTest, PingIsAnsweredAndQuestionMarkMovesAtOnce) {
    StartEngine(true);
    s.Ask("post");
    s.Ask("st 30");
    const size_t from = s.Lines().size();
    s.Send("go");
    ASSERT_TRUE(s.WaitForLine([](const std::string& l) { return ThinkingDepth(l) >= 2; }, WAIT_MS, from))
        << s.Transcript();
    auto start = Clock::now();
    s.Send("ping 7");
    auto pong = s.WaitForLine("pong 7");
    ASSERT_TRUE(pong) << s.Transcript();
    EXPECT_LT(MillisSince(start), PROMPT_MS);
    for (size_t i = from; i < *pong; i++) EXPECT_FALSE(IsMoveLine(s.Lines()[i])) << "still thinking";
    start = Clock::now();
    s.Send("?");
    ASSERT_TRUE(TakeReply(from));
    EXPECT_LT(MillisSince(start), PROMPT_MS);
    Quit();
}

// A short game in which the thread count changes between the moves; every
// reply is legal and comes from a search of the depth asked for.
TEST_F(ThreadedPlayTest, CoresChangesTheThreadsBetweenMoves) {
    StartEngine(true);
    EXPECT_EQ(s.Ask("cores 2"), "");
    EXPECT_EQ(s.Ask("cores two"), "Error (bad number of cores): cores two\n");
    s.Ask("sd 4");
    s.Ask("new");
    s.Ask("force");
    // Out of the book: 1.a3 h6 2.h3 a6.
    for (const char* m : {"a3", "h6", "h3", "a6"}) {
        s.Ask(m);
        Track(m);
    }
    size_t from = s.Lines().size();
    s.Send("go");
    for (const char* cores : {"1", "3", "8", "2", "4"}) {
        ASSERT_TRUE(TakeReply(from));
        // More than the machine runs are held there, with a comment line.
        const std::string said = s.Ask(std::string("cores ") + cores);
        if (uint32_t(atoi(cores)) <= maxUsefulThreads()) EXPECT_EQ(said, "") << cores;
        else EXPECT_EQ(said.rfind("# ", 0), 0u) << said;
        const std::string answer = SomeMove();
        ASSERT_FALSE(answer.empty()) << s.Transcript();
        Track(answer);
        from = s.Lines().size();
        s.Send(answer);
    }
    ASSERT_TRUE(TakeReply(from));
    Quit();
}

// Pondering with four threads at the console (where every thinking line is
// shown): the expected move continues the search without starting again,
// pings are answered meanwhile, and another move gets a fresh search.
TEST_F(ThreadedPlayTest, PonderingHitAndMiss) {
    StartEngine(false);
    s.Send("hard");
    s.Send("post");
    s.Send("st 2");
    s.Send("e4");
    Track("e4");
    auto reply = TakeReply(0);
    ASSERT_TRUE(reply);
    auto pondering = s.WaitForLine(IsPonderLine, WAIT_MS, *reply);
    ASSERT_TRUE(pondering) << s.Transcript();
    std::string expected = s.Lines()[*pondering].substr(13);
    ASSERT_TRUE(s.WaitForLine([](const std::string& l) { return ThinkingDepth(l) >= 2; }, WAIT_MS, *pondering))
        << s.Transcript();

    auto start = Clock::now();
    s.Send("ping 1");
    auto pong = s.WaitForLine("pong 1", WAIT_MS);
    ASSERT_TRUE(pong) << s.Transcript();
    EXPECT_LT(MillisSince(start), PROMPT_MS);

    // The hit: the reply follows without a search from depth 1.
    const size_t hitAt = s.Lines().size();
    s.Send(expected);
    Track(expected);
    reply = TakeReply(hitAt);
    ASSERT_TRUE(reply);
    for (size_t i = hitAt; i < *reply; i++) EXPECT_NE(ThinkingDepth(s.Lines()[i]), 1) << s.Transcript();

    // The next pondering, then a miss: a fresh search from depth 1.
    pondering = s.WaitForLine(IsPonderLine, WAIT_MS, *reply);
    ASSERT_TRUE(pondering) << s.Transcript();
    expected = s.Lines()[*pondering].substr(13);
    s.Drain(300);
    const std::string other = SomeMove(expected);
    ASSERT_FALSE(other.empty());
    const size_t missAt = s.Lines().size();
    s.Send(other);
    Track(other);
    reply = TakeReply(missAt);
    ASSERT_TRUE(reply);
    bool depthOne = false;
    for (size_t i = missAt; i < *reply; i++) depthOne = depthOne || ThinkingDepth(s.Lines()[i]) == 1;
    EXPECT_TRUE(depthOne) << "a fresh search starts at depth 1\n" << s.Transcript();

    // Quitting while the engine ponders again.
    ASSERT_TRUE(s.WaitForLine(IsPonderLine, WAIT_MS, *reply)) << s.Transcript();
    Quit();
}

// The test command searches every position of a file with the thinking
// lines shown, each search with all its threads.
TEST_F(ThreadedPlayTest, TestCommandSearchesEveryPosition) {
    StartEngine(false);
    s.WriteFile("positions.fen",
                "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9\n"
                "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\n"
                "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1\n");
    s.Send("sd 5");
    s.Send("test positions.fen");
    // One last iteration per position, in the file's order (the mate in
    // one ends its search after depth 5 as well).
    auto lastIteration = [](const std::string& l) {
        return ThinkingDepth(l) == 5 && l.find(" >>> ") != std::string::npos;
    };
    size_t from = 0;
    for (const char* fen : {"r1bq1rk1/", "6k1/", "8/2p5/"}) {
        auto shown = s.WaitForLine([&](const std::string& l) { return l.rfind(fen, 0) == 0; }, WAIT_MS, from);
        ASSERT_TRUE(shown) << fen << "\n" << s.Transcript();
        auto last = s.WaitForLine(lastIteration, WAIT_MS, *shown);
        ASSERT_TRUE(last) << fen << "\n" << s.Transcript();
        from = *last + 1;
    }
    Quit();
}

// Quitting in the middle of a threaded search ends the program at once and
// cleanly.
TEST_F(ThreadedPlayTest, QuitDuringASearch) {
    StartEngine(true);
    s.Ask("st 30");
    s.Ask("post");
    const size_t from = s.Lines().size();
    s.Send("go");
    ASSERT_TRUE(s.WaitForLine([](const std::string& l) { return ThinkingDepth(l) >= 2; }, WAIT_MS, from))
        << s.Transcript();
    auto start = Clock::now();
    Quit();
    EXPECT_LT(MillisSince(start), PROMPT_MS);
}

}  // namespace
