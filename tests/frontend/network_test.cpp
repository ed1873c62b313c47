// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's evaluation settings from every source: a network file
// that is no sound network (missing, truncated, of another kind) is refused
// with its reason and the network in use stays; a sound one is taken; the
// hand-written terms can be chosen instead, and each choice plays its own
// search.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

// The built-in network's bytes, from the file the build takes in.
std::string BuiltInBytes() {
    std::ifstream in(TOLVANE_SOURCE_DIR "/data/strong.nnue", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void StartXBoard(TolvaneSession& s, const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(s.Start(args));
    s.Send("xboard");
    s.Send("protover 2");
    ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
    s.SetMark();
}

// The node count of a strong search to depth 6, after the given lines.
unsigned long long StrongNodes(TolvaneSession& s, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) s.Send(l);
    s.SetMark();
    s.Send("uci");
    s.Send("setoption name Search value strong");
    s.Send("setoption name Clear Hash");
    s.Send("position startpos moves e2e4 e7e5");
    s.Send("go depth 6");
    auto best = s.WaitForPrefix("bestmove ");
    EXPECT_TRUE(best) << s.Transcript();
    if (!best) return 0;
    const std::string& totals = s.Lines()[*best - 1];
    const size_t at = totals.find(" nodes ");
    EXPECT_NE(at, std::string::npos) << totals;
    s.SetLineMark(*best + 1);
    return at == std::string::npos ? 0 : std::stoull(totals.substr(at + 7));
}

TEST(NetworkSettings, BadFilesAreRefusedWithTheReasonFromEverySource) {
    TolvaneSession files;
    const std::string good = BuiltInBytes();
    ASSERT_GT(good.size(), 1000u);
    files.WriteFile("truncated.nnue", good.substr(0, good.size() / 2));
    files.WriteFile("junk.nnue", std::string(good.size(), 'x'));
    const struct {
        std::string file;
        std::string reason;  // a piece of the reason
    } bad[] = {
        {files.Path("missing.nnue"), "cannot open"}, {files.Path("truncated.nnue"), ""}, {files.Path("junk.nnue"), ""}};
    for (const auto& b : bad) {
        // The command line (or tolvane.ini): the banner says so and names the
        // built-in network.
        TolvaneSession s;
        ASSERT_TRUE(s.Start({"evalfile=" + b.file}));
        ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
        const std::string& out = s.Output();
        EXPECT_NE(out.find("# Error (network not loaded: " + b.reason), std::string::npos) << out;
        EXPECT_NE(out.find("): " + b.file + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("# Evaluation (the strong search's): network (built in).\n"), std::string::npos) << out;

        // xboard's option.
        TolvaneSession x;
        StartXBoard(x);
        const std::string said = x.Ask("option Eval File=" + b.file);
        EXPECT_EQ(said.rfind("# Error (network not loaded: " + b.reason, 0), 0u) << said;
        EXPECT_NE(x.Ask("protover 2").find("feature option=\"Eval File -file \"\n"), std::string::npos);

        // UCI's setoption.
        TolvaneSession u;
        ASSERT_TRUE(u.Start());
        u.Send("uci");
        ASSERT_TRUE(u.WaitFor("uciok\n"));
        u.SetMark();
        const size_t from = u.Mark();
        u.Send("setoption name EvalFile value " + b.file);
        u.Send("isready");
        ASSERT_TRUE(u.WaitFor("readyok\n"));
        const std::string since = u.Since(from);
        EXPECT_EQ(since.rfind("info string Error (network not loaded: " + b.reason, 0), 0u) << since;
    }
}

// A sound file is taken (the built-in network's own bytes, so the search is
// the same); the hand-written terms play another search, and the built-in
// network's name brings it back.
TEST(NetworkSettings, ASoundFileOrTheTermsAreTakenFromTheNextSearch) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"bookfile="}));
    s.WriteFile("copy.nnue", BuiltInBytes());
    const unsigned long long builtIn = StrongNodes(s, {});
    ASSERT_GT(builtIn, 0u);
    EXPECT_EQ(StrongNodes(s, {"setoption name EvalFile value " + s.Path("copy.nnue")}), builtIn);
    const unsigned long long terms = StrongNodes(s, {"setoption name Evaluation value terms"});
    EXPECT_NE(terms, builtIn);
    EXPECT_EQ(StrongNodes(s, {"setoption name Evaluation value network", "setoption name EvalFile value <built-in>"}),
              builtIn);

    TolvaneSession x;
    StartXBoard(x, {"bookfile="});
    EXPECT_EQ(x.Ask("option Evaluation=terms"), "# Evaluation: hand-written terms.\n");
    EXPECT_EQ(x.Ask("option Eval File=" + s.Path("copy.nnue")), "# Evaluation: hand-written terms.\n");
    EXPECT_EQ(x.Ask("option Evaluation=network"), "# Evaluation: network (" + s.Path("copy.nnue") + ").\n");
    EXPECT_EQ(x.Ask("option Eval File="), "# Evaluation: network (built in).\n");
}

}  // namespace
