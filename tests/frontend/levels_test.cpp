// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Play at a chosen strength end to end, as an xboard front end and the
// start-up settings see it: the strength from tolvane.ini and the command
// line, the xboard options, a limited search answering within its node
// budget, pondering at a level, and analysis at full strength.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/strength.h"
#include "support/tolvane_session.h"

namespace {

constexpr const char* LEVEL_FEN = "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9";
// The nodes a search visits past its node budget: those of the unwinding.
constexpr uint64_t UNWINDING_NODES = 100;

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// An xboard thinking line: "ply score time nodes pv...".
bool IsThinkingLine(const std::string& line) {
    const std::vector<std::string> w = Words(line);
    if (w.size() < 5) return false;
    for (size_t i = 0; i < 4; i++)
        if (w[i].find_first_not_of("-0123456789") != std::string::npos) return false;
    return true;
}
uint64_t ThinkingNodes(const std::string& line) { return std::stoull(Words(line)[3]); }
bool IsMoveLine(const std::string& line) { return line.rfind("move ", 0) == 0; }

void StartXBoard(TolvaneSession& s, const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(s.Start(args));
    s.Send("xboard");
    s.Send("protover 2");
    ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
    s.SetMark();
}

// The strength of the configuration file and the command line (which
// comes later and wins) is in the banner, the xboard option and the UCI
// options; 0 and ratings from full strength up mean no limit, and a rating
// below the weakest level is raised to it.
TEST(Levels, StrengthFromTheConfigurationFileAndTheCommandLine) {
    struct Case {
        const char* ini;
        std::vector<std::string> args;
        uint32_t strength;  // 0: full strength
    };
    const Case cases[] = {
        {"strength=1500\n", {}, 1500},
        {"Strength = 1500\n", {"strength=1200"}, 1200},
        {"strength=1500\n", {"-strength=0"}, 0},
        {"", {"--strength=300"}, STRENGTH_MIN_ELO},
        {"", {"strength=4000"}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.ini) + (c.args.empty() ? "" : c.args[0]);
        const std::string elo = std::to_string(c.strength);
        {
            TolvaneSession s;
            s.WriteFile("tolvane.ini", c.ini);
            ASSERT_TRUE(s.Start(c.args));
            ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
            const bool said = s.Output().find("# Strength: " + elo + " Elo.\n") != std::string::npos;
            EXPECT_EQ(said, c.strength != 0) << what << "\n" << s.Output();
            EXPECT_EQ(s.Output().find("# Strength: ") != std::string::npos, c.strength != 0) << what;
            s.Send("xboard");
            const std::string features = s.Ask("protover 2");
            EXPECT_NE(features.find("feature option=\"Strength -spin " + elo + " 0 1900\"\n"), std::string::npos)
                << what << "\n"
                << features;
        }
        TolvaneSession u;
        u.WriteFile("tolvane.ini", c.ini);
        ASSERT_TRUE(u.Start(c.args));
        u.Send("uci");
        ASSERT_TRUE(u.WaitForLine("uciok")) << u.Transcript();
        const std::string limit = c.strength != 0 ? "true" : "false";
        const std::string uciElo = c.strength != 0 ? elo : "1900";
        for (const std::string& line : {"option name UCI_LimitStrength type check default " + limit,
                                        "option name UCI_Elo type spin default " + uciElo + " min 800 max 1900"})
            EXPECT_TRUE(u.WaitForLine(line, 0)) << what << ": " << line << "\n" << u.Transcript();
    }
}

// On a clock of thirty seconds a move, which a full-strength search uses to
// the end, a level answers at once (before the test stops waiting) and its
// thinking line shows a search within the level's budget. The skill level
// gives the same levels.
TEST(Levels, ALimitedSearchAnswersWithinItsBudget) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"option Strength=800", 800},
        {"option Strength=1600", 1600},
        {"option Skill Level=5", skillLevelElo(5)},
    };
    for (const auto& [option, elo] : cases) {
        TolvaneSession s;
        StartXBoard(s, {"bookfile=none"});
        EXPECT_NE(s.Ask(option).find("# Strength: " + std::to_string(elo) + " Elo.\n"), std::string::npos);
        s.Send("post");
        s.Send("st 30");
        s.Send(std::string("setboard ") + LEVEL_FEN);
        s.SetMark();
        const size_t from = s.LineMark();
        s.Send("go");
        auto move = s.WaitForLine(IsMoveLine);
        ASSERT_TRUE(move) << option << "\n" << s.Transcript();
        auto thinking = s.WaitForLine(IsThinkingLine, 0, from);
        ASSERT_TRUE(thinking) << option << "\n" << s.Transcript();
        for (size_t i = *thinking; i < *move; i++) {
            if (!IsThinkingLine(s.Lines()[i])) continue;
            EXPECT_LE(ThinkingNodes(s.Lines()[i]), strengthLevel(elo).nodes + UNWINDING_NODES) << s.Lines()[i];
        }
        // A hint at the level: the engine's expected answer, a legal move.
        EXPECT_EQ(s.Ask("hint").rfind("Hint: ", 0), 0u) << option;
        s.Send("quit");
        EXPECT_EQ(s.WaitExit(), 0);
    }
}

// A level ponders: after each reply it ponders on its guess (the "Hint:"
// line), and both a hit and a miss are answered within the budget.
TEST(Levels, PonderingAtALevel) {
    TolvaneSession s;
    StartXBoard(s, {"bookfile=none", "strength=1400"});
    s.Send("new");
    s.Send("hard");
    s.Send("post");
    s.Send("st 30");
    for (const char* move : {"e4", "d4", "Nf3"}) {
        s.SetMark();
        const size_t from = s.LineMark();
        s.Send(move);
        auto reply = s.WaitForLine(IsMoveLine);
        ASSERT_TRUE(reply) << move << "\n" << s.Transcript();
        auto hint = s.WaitForLine([](const std::string& l) { return l.rfind("Hint: ", 0) == 0; }, WAIT_MS, *reply);
        ASSERT_TRUE(hint) << move << "\n" << s.Transcript();
        for (size_t i = from; i < *reply; i++) {
            if (!IsThinkingLine(s.Lines()[i])) continue;
            EXPECT_LE(ThinkingNodes(s.Lines()[i]), strengthLevel(1400).nodes + UNWINDING_NODES) << s.Lines()[i];
        }
        s.Ask("ping 1");
    }
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// Analysis ignores the level and says so: its thinking lines go past the
// weakest level's budget, and "exit" ends it.
TEST(Levels, AnalysisRunsAtFullStrength) {
    TolvaneSession s;
    StartXBoard(s, {"bookfile=none"});
    s.Ask("option Strength=800");
    s.Send(std::string("setboard ") + LEVEL_FEN);
    s.SetMark();
    s.Send("analyze");
    ASSERT_TRUE(
        s.WaitForLine("# Analysis at full strength: the strength setting (800 Elo) limits play and hints only."))
        << s.Transcript();
    auto deep = s.WaitForLine(
        [](const std::string& l) { return IsThinkingLine(l) && ThinkingNodes(l) > strengthLevel(800).nodes * 10; });
    EXPECT_TRUE(deep) << s.Transcript();
    s.Send("exit");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
