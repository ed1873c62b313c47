// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Play at a chosen strength end to end, as front ends and the start-up
// settings see it: the level from tolvane.ini and the command line, the
// options of both protocols and the last of them winning, a limited search
// answering within its node budget, the weak levels never walking into a
// mate, the top level playing the strong search, pondering at a level, and
// analysis at full strength.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "engine/strength.h"
#include "support/tolvane_session.h"

namespace {

constexpr const char* LEVEL_FEN = "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9";
// The nodes a search visits past its node budget: those of the unwinding;
// the strong search looks at its count every 1024 nodes.
constexpr uint64_t UNWINDING_NODES = 100;
constexpr uint64_t STRONG_UNWINDING_NODES = 1024 + UNWINDING_NODES;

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

// The level of the configuration file and the command line (the last
// setting of the level wins, whichever names it) is in the banner, the
// xboard options and the UCI options; 0 is no level, and a rating past the
// scale is held at its end.
TEST(Levels, StrengthFromTheConfigurationFileAndTheCommandLine) {
    struct Case {
        const char* ini;
        std::vector<std::string> args;
        uint32_t strength;  // 0: no level
    };
    const Case cases[] = {
        {"strength=1500\n", {}, 1500},
        {"Strength = 1500\n", {"strength=1200"}, 1200},
        {"strength=1500\n", {"-strength=0"}, 0},
        {"", {"--strength=300"}, STRENGTH_MIN_ELO},
        {"", {"strength=4000"}, STRENGTH_TOP_ELO},
        {"skill=5\n", {}, skillLevelElo(5)},
        {"skill=5\nstrength=2000\n", {}, 2000},
        {"strength=2000\n", {"skill=20"}, STRENGTH_TOP_ELO},
        {"", {}, 0},
    };
    const std::string top = std::to_string(STRENGTH_TOP_ELO);
    for (const Case& c : cases) {
        const std::string what = std::string(c.ini) + (c.args.empty() ? "" : c.args[0]);
        const std::string elo = std::to_string(c.strength);
        {
            TolvaneSession s;
            s.WriteFile("tolvane.ini", c.ini);
            ASSERT_TRUE(s.Start(c.args));
            ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
            const bool said = s.Output().find("# Strength: " + elo + " Elo (") != std::string::npos;
            EXPECT_EQ(said, c.strength != 0) << what << "\n" << s.Output();
            EXPECT_EQ(s.Output().find("# Strength: ") != std::string::npos, c.strength != 0) << what;
            s.Send("xboard");
            const std::string features = s.Ask("protover 2");
            const std::string skill = std::to_string(eloSkillLevel(c.strength));
            for (const std::string& line : {"feature option=\"Strength -spin " + elo + " 0 " + top + "\"\n",
                                            "feature option=\"Skill Level -spin " + skill + " 0 20\"\n"})
                EXPECT_NE(features.find(line), std::string::npos) << what << "\n" << features;
        }
        TolvaneSession u;
        u.WriteFile("tolvane.ini", c.ini);
        ASSERT_TRUE(u.Start(c.args));
        u.Send("uci");
        ASSERT_TRUE(u.WaitForLine("uciok")) << u.Transcript();
        const std::string limit = c.strength != 0 ? "true" : "false";
        const std::string uciElo = c.strength != 0 ? elo : top;
        for (const std::string& line : {"option name UCI_LimitStrength type check default " + limit,
                                        "option name UCI_Elo type spin default " + uciElo + " min 800 max " + top,
                                        "option name Skill Level type spin default " +
                                            std::to_string(eloSkillLevel(c.strength)) + " min 0 max 20"})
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
        {"option Strength=2100", 2100},
    };
    for (const auto& [option, elo] : cases) {
        TolvaneSession s;
        StartXBoard(s, {"bookfile=none"});
        EXPECT_NE(s.Ask(option).find("# Strength: " + std::to_string(elo) + " Elo ("), std::string::npos);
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
        const StrengthLevel level = strengthLevel(elo);
        for (size_t i = *thinking; i < *move; i++) {
            if (!IsThinkingLine(s.Lines()[i])) continue;
            EXPECT_LE(ThinkingNodes(s.Lines()[i]),
                      level.nodes + (level.strong ? STRONG_UNWINDING_NODES : UNWINDING_NODES))
                << s.Lines()[i];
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

// GNOME Chess's Easy lines in the position of 1.e4 e5 2.Bc4 Nc6 3.Qh5,
// where most of Black's moves let 4.Qxf7# come: the weak levels never play
// one of them.
TEST(Levels, GnomeChessEasyNeverWalksIntoTheMateInOne) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3";
    for (uint32_t elo : {800u, 1000u, 1100u}) {
        for (int run = 0; run < 20; run++) {
            TolvaneSession s;
            ASSERT_TRUE(s.Start({"bookfile="}));
            s.SendRaw("xboard\nrandom\noption Strength=" + std::to_string(elo) +
                      "\neasy\npost\nforce\ne2e4\ne7e5\nf1c4\nb8c6\nd1h5\ngo\n");
            auto move = s.WaitForLine(IsMoveLine);
            ASSERT_TRUE(move) << s.Transcript();
            Position pos;
            ASSERT_EQ(pos.ReadFromFEN(fen), OK);
            SimpleMove m{};
            ASSERT_EQ(pos.ParseMove(m, s.Lines()[*move].substr(5).c_str()), OK) << s.Lines()[*move];
            EXPECT_FALSE(allowsMate(pos, m, 1)) << elo << ": " << s.Lines()[*move];
            s.Send("quit");
            EXPECT_EQ(s.WaitExit(), 0);
        }
    }
}

// The nodes of the last search in its thinking lines (xboard) or its
// totals line (UCI).
uint64_t LastThinkingNodes(const TolvaneSession& s) {
    for (auto l = s.Lines().rbegin(); l != s.Lines().rend(); ++l)
        if (IsThinkingLine(*l)) return ThinkingNodes(*l);
    return 0;
}
uint64_t LastUciNodes(const TolvaneSession& s) {
    for (auto l = s.Lines().rbegin(); l != s.Lines().rend(); ++l) {
        const std::vector<std::string> w = Words(*l);
        if (w.size() >= 5 && w[0] == "info" && w[1] == "time" && w[3] == "nodes") return std::stoull(w[4]);
    }
    return 0;
}

// The top of the scale is the strong search at full strength, whatever the
// search setting: a depth-limited search at the top level, from either
// protocol, searches the tree the strong search does without a level. Its
// level is named as such.
TEST(Levels, TheTopLevelPlaysTheStrongSearch) {
    const std::string top = std::to_string(STRENGTH_TOP_ELO);
    auto xboardNodes = [](const std::vector<std::string>& lines, std::string* said) {
        TolvaneSession s;
        StartXBoard(s, {"bookfile=none"});
        for (const std::string& line : lines) *said += s.Ask(line);
        s.Send("post");
        s.Send("sd 7");
        s.Send(std::string("setboard ") + LEVEL_FEN);
        s.SetMark();
        s.Send("go");
        EXPECT_TRUE(s.WaitForLine(IsMoveLine)) << s.Transcript();
        return LastThinkingNodes(s);
    };
    std::string said;
    const uint64_t strong = xboardNodes({"option Search=strong", "option Strength=0"}, &said);
    EXPECT_NE(said.find("# Strength: full, no level (the strong search at full strength).\n"), std::string::npos)
        << said;
    ASSERT_GT(strong, 0u);
    said.clear();
    EXPECT_EQ(xboardNodes({"option Strength=" + top}, &said), strong);
    EXPECT_NE(said.find("# Strength: " + top + " Elo (the top level: the strong search at full strength).\n"),
              std::string::npos)
        << said;
    said.clear();
    EXPECT_EQ(xboardNodes({"option Skill Level=20"}, &said), strong);

    auto uciNodes = [](const std::vector<std::string>& options) {
        TolvaneSession s;
        EXPECT_TRUE(s.Start({"bookfile=none"}));
        s.Send("uci");
        for (const std::string& option : options) s.Send("setoption name " + option);
        s.Send(std::string("position fen ") + LEVEL_FEN);
        s.Send("go depth 7");
        EXPECT_TRUE(s.WaitForPrefix("bestmove ")) << s.Transcript();
        return LastUciNodes(s);
    };
    const uint64_t uciStrong = uciNodes({"Search value strong"});
    ASSERT_GT(uciStrong, 0u);
    EXPECT_EQ(uciNodes({"Skill Level value 20"}), uciStrong);
    EXPECT_EQ(uciNodes({"UCI_LimitStrength value true", "UCI_Elo value " + top}), uciStrong);
}

// The setting of the level that comes last wins, whichever names it, and
// its line names the level in force: a skill level from tolvane.ini is the
// UCI options' level, and a later Skill Level 20 plays the top level (a
// search far past the budget of the file's level) after saying so.
TEST(Levels, TheLastSettingOfTheLevelWinsAndIsNamed) {
    TolvaneSession s;
    s.WriteFile("tolvane.ini", "skill=5\n");
    ASSERT_TRUE(s.Start({"bookfile=none"}));
    const std::string five = std::to_string(skillLevelElo(5));
    s.Send("uci");
    for (const std::string& line :
         {std::string("option name Skill Level type spin default 5 min 0 max 20"),
          std::string("option name UCI_LimitStrength type check default true"),
          "option name UCI_Elo type spin default " + five + " min 800 max " + std::to_string(STRENGTH_TOP_ELO)})
        EXPECT_TRUE(s.WaitForLine(line)) << line << "\n" << s.Transcript();
    s.SetMark();
    s.Send("setoption name Skill Level value 20");
    EXPECT_TRUE(s.WaitForLine("info string Strength: " + std::to_string(STRENGTH_TOP_ELO) +
                              " Elo (the top level: the strong search at full strength)"))
        << s.Transcript();
    s.Send(std::string("position fen ") + LEVEL_FEN);
    s.Send("go movetime 1000");
    ASSERT_TRUE(s.WaitForPrefix("bestmove ")) << s.Transcript();
    EXPECT_GT(LastUciNodes(s), 10 * uint64_t(strengthLevel(skillLevelElo(5)).nodes)) << s.Transcript();
    // Turning UCI_LimitStrength off is no level: the search the settings name.
    s.SetMark();
    s.Send("setoption name UCI_LimitStrength value false");
    EXPECT_TRUE(s.WaitForLine("info string Strength: full, no level (the classic search at full strength)"))
        << s.Transcript();
    // UCI_Elo waits for UCI_LimitStrength, and says so.
    s.Send("setoption name UCI_Elo value 1200");
    EXPECT_TRUE(s.WaitForLine("info string UCI_Elo 1200 counts once UCI_LimitStrength is on")) << s.Transcript();
    s.Send("setoption name UCI_LimitStrength value true");
    EXPECT_TRUE(s.WaitForLine("info string Strength: 1200 Elo (the classic search)")) << s.Transcript();
}

// The scale as the README gives it is the one the engine announces: the
// rating's range in the settings table, the options table and the levels'
// table, UCI_Elo's and Strength's ranges.
TEST(Levels, TheOptionsRangesAreTheReadmesScale) {
    std::ifstream file(std::string(TOLVANE_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty());
    const std::string low = std::to_string(STRENGTH_MIN_ELO), top = std::to_string(STRENGTH_TOP_ELO);
    for (const std::string& text : {"| `strength` | 0 | Elo of play and hints, " + low + " to " + top,
                                    "| `Strength` | spin, 0 or " + low + " to " + top + " Elo |",
                                    "| " + top + " (top) |", "The scale runs from " + low + " (a beginner) to " + top})
        EXPECT_NE(readme.find(text), std::string::npos) << text;

    TolvaneSession s;
    StartXBoard(s, {"bookfile=none"});
    const std::string features = s.Ask("protover 2");
    EXPECT_NE(features.find("feature option=\"Strength -spin 0 0 " + top + "\"\n"), std::string::npos) << features;
    EXPECT_NE(features.find("feature option=\"Skill Level -spin 20 0 20\"\n"), std::string::npos) << features;
    TolvaneSession u;
    ASSERT_TRUE(u.Start({"bookfile=none"}));
    u.Send("uci");
    EXPECT_TRUE(u.WaitForLine("option name UCI_Elo type spin default " + top + " min " + low + " max " + top))
        << u.Transcript();
}

}  // namespace
