// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of analyze mode over pipes: entering it, the thinking
// lines, moves, undo, new and setboard restarting the analysis, the "."
// status line, bk and hint inside it, exit to force mode, an idle wait once
// the analysis has ended, the console's analysis, and never a move.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/tolvane.h"
#include "support/tolvane_session.h"

namespace {

// The state letter and the CPU time (user and system, in clock ticks) of a
// process, from /proc.
struct ProcessStat {
    char state = '?';
    unsigned long long ticks = 0;
};

ProcessStat ReadProcessStat(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ProcessStat st;
    size_t close = text.rfind(')');
    if (close == std::string::npos) return st;
    std::istringstream rest(text.substr(close + 2));
    std::vector<std::string> fields;
    std::string field;
    while (rest >> field) fields.push_back(field);
    // From the state on: state is field 3 of the file, utime 14, stime 15.
    if (fields.size() < 13) return st;
    st.state = fields[0][0];
    st.ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
    return st;
}

bool IsThinking(const std::string& s) { return ThinkingDepth(s) >= 0; }

class AnalyzeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Start({"hash=1"}));
        s.Send("xboard");
        s.Send("protover 2");
        ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
        s.SetMark();
    }
    void TearDown() override {
        for (const std::string& line : s.Lines()) EXPECT_FALSE(IsMoveLine(line)) << "a move in analyze mode: " << line;
    }

    // Waits, from the line mark on, for a thinking line of the given depth
    // whose line starts with the given move; its index.
    std::optional<size_t> WaitForAnalysis(int depth, const std::string& firstMove = "") {
        return s.WaitForLine([&](const std::string& l) {
            if (ThinkingDepth(l) != depth) return false;
            std::vector<std::string> pv = PVMoves(l);
            return firstMove.empty() || (!pv.empty() && pv[0] == firstMove);
        });
    }
    // Sends the line and waits for a thinking line of the given depth that
    // passes the test (which tells the new position's lines from any late
    // line of the analysis before); the line mark moves past it.
    void ExpectRestart(const std::string& line, int depth, const TolvaneSession::LineTest& fits) {
        s.SetMark();
        s.Send(line);
        auto at = s.WaitForLine([&](const std::string& l) { return ThinkingDepth(l) == depth && fits(l); });
        ASSERT_TRUE(at) << "after " << line << ": no fitting line of depth " << depth << "\n" << s.Transcript();
        s.SetLineMark(*at + 1);
    }
    // Ask, without the thinking lines that a running analysis prints
    // meanwhile.
    std::string AskQuiet(const std::string& line) {
        std::istringstream said(s.Ask(line));
        std::string kept, l;
        while (std::getline(said, l))
            if (!IsThinking(l)) kept += l + "\n";
        return kept;
    }
    // Waits until the program sleeps in a read, then checks that it stays
    // asleep, using no CPU time, while nothing is sent.
    void ExpectIdleWait() {
        std::string ask = s.Ask("ping 1");  // every line of the analysis is out
        ProcessStat st;
        auto deadline = TolvaneSession::Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while ((st = ReadProcessStat(s.Pid())).state != 'S' && TolvaneSession::Clock::now() < deadline) s.Drain(5);
        ASSERT_EQ(st.state, 'S') << "the program does not wait for input in a blocking read";
        size_t before = s.Output().size();
        s.Drain(300);
        ProcessStat after = ReadProcessStat(s.Pid());
        EXPECT_EQ(after.state, 'S');
        EXPECT_LE(after.ticks - st.ticks, 2u) << "CPU time used while waiting";
        EXPECT_EQ(s.Output().size(), before) << "output while waiting: " << s.Since(before);
    }

    TolvaneSession s;
};

// Every iteration shows its lines from the start (no 50 ms silence), up to
// the depth bound; then the program waits without using the processor, and
// "." reports the finished analysis.
TEST_F(AnalyzeTest, ShowsEveryIterationUpToTheDepthBoundThenWaitsIdle) {
    size_t from = s.LineMark();
    s.Send("sd 4");
    s.Send("analyze");
    ASSERT_TRUE(WaitForAnalysis(4)) << s.Transcript();
    ExpectIdleWait();
    std::vector<int> depths;
    for (size_t i = from; i < s.Lines().size(); i++)
        if (IsThinking(s.Lines()[i])) depths.push_back(ThinkingDepth(s.Lines()[i]));
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.front(), 1) << "the first line of depth 1 comes within the first 50 ms\n" << s.Transcript();
    EXPECT_EQ(depths.back(), 4);
    for (int d = 1; d <= 4; d++)
        EXPECT_GE(std::count(depths.begin(), depths.end(), d), 2)
            << "depth " << d << ": a new best line and the iteration's line";

    // The finished analysis: depth 4, no root move left, 20 moves in all.
    std::string stat = s.Ask(".");
    int centis, depth, left, total;
    unsigned nodes;
    char move[16];
    ASSERT_EQ(sscanf(stat.c_str(), "stat01: %d %u %d %d %d %15s\n", &centis, &nodes, &depth, &left, &total, move), 6)
        << stat;
    EXPECT_EQ(depth, 4);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(total, 20);
    EXPECT_GT(nodes, 0u);
    // Commands that do not change the position do not start it again.
    EXPECT_EQ(s.Ask("post"), "");
    ExpectIdleWait();
}

// Moves, undo, setboard and new each restart the analysis on the position
// they leave; exit leaves analyze mode, to force mode.
TEST_F(AnalyzeTest, PositionChangesRestartTheAnalysisAndExitLeavesToForceMode) {
    auto any = [](const std::string&) { return true; };
    auto blackToMove = [](const std::string& l) { return l.find(" 1...") != std::string::npos; };
    auto mateInOne = [](const std::string& l) { return PVMoves(l).size() == 1 && PVMoves(l)[0] == "Rd8#"; };
    s.Send("sd 3");
    ExpectRestart("analyze", 3, any);
    // Black to move after 1.e4: the lines start with a black move.
    ExpectRestart("e4", 3, blackToMove);
    // A mate in one set up: found at once.
    ExpectRestart("setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3, mateInOne);
    ExpectRestart("Kf1", 3, blackToMove);
    ExpectRestart("undo", 3, mateInOne);
    ExpectRestart("new", 3, [&](const std::string& l) { return !blackToMove(l) && !mateInOne(l); });

    // exit: no more lines, force mode, and moves are only recorded.
    EXPECT_EQ(AskQuiet("exit"), "");
    EXPECT_EQ(s.Ask("modes"), "# Force: 1\n# Ponder: 0\n");
    std::string afterExit = s.Ask("e4");
    EXPECT_EQ(afterExit, "");
    EXPECT_EQ(s.Ask("."), "") << "outside analyze mode \".\" is ignored";
    ExpectRestart("analyze", 3, any);
    // A bad FEN in analyze mode gets its error and leaves the game as it
    // was: Black's answer to 1.e4 is still legal, and White is to move.
    std::string bad = s.Ask("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_NE(bad.find("tellusererror Illegal FEN position: 8/8/8/8/8/8/8/8 w - - 0 1\n"), std::string::npos) << bad;
    ExpectRestart("e5", 3, [](const std::string& l) { return l.find("  2.") != std::string::npos; });
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// Without a depth bound the analysis runs on: ".", bk, hint, ping and post
// are answered while it searches; a move restarts it, exit stops it.
TEST_F(AnalyzeTest, AnswersWhileSearchingAndRestartsOnAMove) {
    s.Send("analyze");
    ASSERT_TRUE(WaitForAnalysis(5)) << s.Transcript();
    auto start = TolvaneSession::Clock::now();
    std::string stat = AskQuiet(".");
    EXPECT_LT(MillisSince(start), PROMPT_MS);
    int centis, depth, left, total;
    unsigned nodes;
    char move[16];
    ASSERT_EQ(sscanf(stat.c_str(), "stat01: %d %u %d %d %d %15s\n", &centis, &nodes, &depth, &left, &total, move), 6)
        << stat;
    EXPECT_GE(depth, 5);
    EXPECT_EQ(total, 20);
    EXPECT_LT(left, total);
    EXPECT_EQ(AskQuiet("bk"), "   No book information.\n\n");
    EXPECT_EQ(AskQuiet("post"), "");
    // The hint is the best move of the analysis so far: the first move of
    // the last line printed before it.
    size_t from = s.Lines().size();
    std::string hint = AskQuiet("hint");
    ASSERT_EQ(hint.rfind("Hint: ", 0), 0u) << hint;
    std::string lastLine;
    for (size_t i = 0; i < s.Lines().size() && s.Lines()[i].rfind("Hint: ", 0) != 0; i++)
        if (IsThinking(s.Lines()[i])) lastLine = s.Lines()[i];
    ASSERT_FALSE(PVMoves(lastLine).empty()) << from << s.Transcript();
    EXPECT_EQ(hint, "Hint: " + PVMoves(lastLine)[0] + "\n");

    s.SetMark();
    s.Send("d4");
    auto black = s.WaitForLine(
        [](const std::string& l) { return ThinkingDepth(l) == 1 && l.find(" 1...") != std::string::npos; });
    ASSERT_TRUE(black) << "the analysis starts again at depth 1 with Black to move\n" << s.Transcript();
    ASSERT_TRUE(s.WaitForLine([](const std::string& l) { return ThinkingDepth(l) == 4; })) << s.Transcript();

    s.Send("exit");
    std::string after = s.Ask("modes");
    EXPECT_EQ(after.substr(after.size() - std::string("# Force: 1\n# Ponder: 0\n").size()),
              "# Force: 1\n# Ponder: 0\n");
    ExpectIdleWait();
}

// A forced mate ends the analysis by itself; the program then waits idle.
TEST_F(AnalyzeTest, AForcedMateEndsTheAnalysis) {
    s.Send("setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    s.Send("analyze");
    // Each depth shows the mate twice, as the new best line and as the
    // iteration's line; the analysis ends after the second at depth 5.
    int seen = 0;
    auto mate = s.WaitForLine([&](const std::string& l) {
        return ThinkingDepth(l) == 5 && l.find("Rd8#") != std::string::npos && ++seen == 2;
    });
    ASSERT_TRUE(mate) << s.Transcript();
    ExpectIdleWait();
    for (size_t i = s.LineMark(); i < s.Lines().size(); i++) EXPECT_LE(ThinkingDepth(s.Lines()[i]), 5) << s.Lines()[i];
}

// A checkmated side has nothing to analyse: no line, no status, no hint.
TEST_F(AnalyzeTest, ACheckmateHasNothingToAnalyse) {
    s.Send("setboard 3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
    EXPECT_EQ(s.Ask("analyze"), "");
    EXPECT_EQ(s.Ask("."), "");
    EXPECT_EQ(s.Ask("hint"), "");
    ExpectIdleWait();
}

// At the console the analysis prints the console's thinking lines until
// exit; a move restarts it.
TEST(ConsoleAnalysis, PrintsLinesUntilExit) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"hash=1"}));
    s.Send("sd 3");
    s.Send("analyze");
    ASSERT_TRUE(s.WaitForLine([](const std::string& l) {
        return ThinkingDepth(l) == 3 && l.find(">>>") != std::string::npos;
    })) << s.Transcript();
    s.SetMark();
    s.Send("e4");
    ASSERT_TRUE(s.WaitForLine([](const std::string& l) {
        return ThinkingDepth(l) == 3 && l.find(">>>") != std::string::npos && l.find(" 1...") != std::string::npos;
    })) << s.Transcript();
    s.Send("exit");
    s.SetMark();
    s.Send("ping 9");
    ASSERT_TRUE(s.WaitForLine("pong 9")) << s.Transcript();
    for (const std::string& l : s.Lines()) EXPECT_FALSE(IsMoveLine(l)) << l;
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// ---- The status line in process

// A node total past 2^32, of the main thread and a helper together, prints
// whole in the status line of a running analysis.
TEST(AnalysisStatus, NodeTotalAboveThirtyTwoBitsPrintsWhole) {
    FrontEndState state;
    Engine engine;
    engine.SetThreads(2);
    ASSERT_EQ(engine.NumWorkers(), 2u);
    SearchWorker& w = engine.Worker();
    w.nodeCount = 3000000000u;
    engine.Worker(1).publishedNodes.store(2000000007u);
    w.rootDepth = 7;
    w.rootMoveIndex = 3;
    w.rootMoveCount = 20;
    ASSERT_EQ(engine.GamePosition().ReadCoordMove(w.rootMove, "g1f3"), OK);
    state.searchState = SEARCH_ANALYZING;
    testing::internal::CaptureStdout();
    reportAnalysisStatus(engine, state);
    const std::string stat = testing::internal::GetCapturedStdout();
    state.searchState = SEARCH_IDLE;
    unsigned centis, depth, left, total;
    unsigned long long nodes;
    char move[16];
    ASSERT_EQ(sscanf(stat.c_str(), "stat01: %u %llu %u %u %u %15s\n", &centis, &nodes, &depth, &left, &total, move), 6)
        << stat;
    EXPECT_EQ(nodes, 5000000007ull);
    EXPECT_EQ(depth, 7u);
    EXPECT_EQ(left, 16u);
    EXPECT_EQ(total, 20u);
    EXPECT_STREQ(move, "Nf3");
}

}  // namespace
