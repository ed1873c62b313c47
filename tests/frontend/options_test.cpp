// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the settings a front end offers: every "option
// NAME=VALUE" with its "#" line and its effect, bad values of each kind
// changing nothing, "memory N" split between the two tables, and new table
// sizes taking effect at the next "new".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/strength.h"
#include "frontend/settings.h"
#include "support/tolvane_session.h"

namespace {

// The option lines of "protover", one per line.
std::string OptionLines(TolvaneSession& s) {
    std::string all = s.Ask("protover 2"), kept;
    size_t at = 0;
    while ((at = all.find("feature option=", at)) != std::string::npos) {
        size_t end = all.find('\n', at);
        kept += all.substr(at, end + 1 - at);
        at = end;
    }
    return kept;
}

void StartXBoard(TolvaneSession& s, const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(s.Start(args));
    s.Send("xboard");
    s.Send("protover 2");
    ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
    s.SetMark();
}

void MakeBook(TolvaneSession& s) {
    s.WriteFile("book.txt", "10 1.e4\n");
    ASSERT_NE(s.Ask("makebook book.txt").find("# Wrote 1 positions"), std::string::npos) << s.Transcript();
}

TEST(Options, EverySettingIsAppliedWithACommentLine) {
    TolvaneSession s;
    StartXBoard(s);
    MakeBook(s);
    const std::string top = std::to_string(STRENGTH_TOP_ELO);
    const std::pair<std::string, std::string> cases[] = {
        {"option Hash=8", "# Main hash table: 8 MB from the next new game.\n"},
        {"option Pawn Hash=2", "# Pawn hash table: 2 MB from the next new game.\n"},
        {"option Futility Pruning=1", "# Futility pruning: on.\n"},
        {"option IID=0", "# Internal iterative deepening: off.\n"},
        {"option Resign=0", "# Resigning: off.\n"},
        {"option Draw=0", "# Draw offers: off.\n"},
        {"option Log=1", "# Log file (tolvane.log): on.\n"},
        {"option Book File=book.tbk", "# Opening book (book.tbk): 1 positions.\n"},
        // The configuration keys name the settings too, in any case, and
        // white space around name and value does not count.
        {"option pawnhash = 3", "# Pawn hash table: 3 MB from the next new game.\n"},
        {"option USEIID=true", "# Internal iterative deepening: on.\n"},
        // Strength in Elo, each change naming the level and its search: 0
        // is no level, a rating past the scale is held at its end; the skill
        // level maps 0 to 20 onto the same scale, 20 being the top.
        {"option Strength=1500", "# Strength: 1500 Elo (the classic search).\n"},
        {"option Strength=0", "# Strength: full, no level (the classic search at full strength).\n"},
        {"option Strength=100",
         "# Strength: 100 is outside 800 to " + top + " Elo; using 800.\n# Strength: 800 Elo (the classic search).\n"},
        {"option Strength=1950", "# Strength: 1950 Elo (the strong search).\n"},
        {"option Skill Level=20", "# Strength: " + top + " Elo (the top level: the strong search at full strength).\n"},
        {"option Skill Level=0", "# Strength: 800 Elo (the classic search).\n"},
        {"option skill = 10", "# Strength: " + std::to_string(skillLevelElo(10)) + " Elo (the classic search).\n"},
        // Keys of settings that xboard does not list work too.
        {"option threads=2", "# Search threads: 2.\n"},
        {"option MoveOverhead=100", "# Move overhead: 100 ms.\n"},
    };
    for (const auto& [line, reply] : cases) EXPECT_EQ(s.Ask(line), reply) << line;

    // The front end sees the new values.
    EXPECT_EQ(OptionLines(s),
              "feature option=\"Hash -spin 8 0 65535\"\n"
              "feature option=\"Pawn Hash -spin 3 0 4095\"\n"
              "feature option=\"Futility Pruning -check 1\"\n"
              "feature option=\"IID -check 1\"\n"
              "feature option=\"Search -combo *classic /// strong\"\n"
              "feature option=\"Evaluation -combo *network /// terms\"\n"
              "feature option=\"Eval File -file \"\n"
              "feature option=\"Resign -check 0\"\n"
              "feature option=\"Draw -check 0\"\n"
              "feature option=\"Log -check 1\"\n"
              "feature option=\"Book File -file book.tbk\"\n"
              "feature option=\"Strength -spin " +
                  std::to_string(skillLevelElo(10)) + " 0 " + top +
                  "\"\n"
                  "feature option=\"Skill Level -spin 10 0 20\"\n");
    // The tables are reallocated at the next new game, and only once.
    EXPECT_EQ(s.Ask("new"),
              "# Main hash table size:   8 MB =   524288 entries.\n"
              "# Pawn hash table size:   3 MB =   196608 entries.\n");
    EXPECT_EQ(s.Ask("new"), "");
    // The book is in use: the hint at the start is its only move.
    EXPECT_EQ(s.Ask("hint"), "Hint: e4\n");
    // An empty name switches it off.
    EXPECT_EQ(s.Ask("option Book File="), "# Opening book (): 0 positions.\n");
    EXPECT_EQ(s.Ask("bk"), "   No book information.\n\n");

    // The log holds what came after it was switched on, until it is off.
    EXPECT_EQ(s.Ask("option Log=0"), "# Log file (tolvane.log): off.\n");
    s.Ask("ping 77");
    std::string log = s.ReadFile("tolvane.log");
    EXPECT_NE(log.find("tolvane> new\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tolvane> option Log=0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ping 77"), std::string::npos) << log;
    // Switched on again, it keeps what it held.
    EXPECT_EQ(s.Ask("option Log=1"), "# Log file (tolvane.log): on.\n");
    s.Ask("ping 78");
    log = s.ReadFile("tolvane.log");
    EXPECT_NE(log.find("tolvane> new\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tolvane> ping 78\n"), std::string::npos) << log;
    // A new log file name takes the log under way to that file.
    EXPECT_EQ(s.Ask("option logfile=other.log"), "# Log file (other.log): on.\n");
    s.Ask("ping 79");
    EXPECT_EQ(s.ReadFile("tolvane.log").find("ping 79"), std::string::npos);
    EXPECT_NE(s.ReadFile("other.log").find("tolvane> ping 79\n"), std::string::npos) << s.ReadFile("other.log");
}

// A value the setting does not take gets an error line that says what it
// takes, a book that does not load says why, and nothing changes.
TEST(Options, BadValuesGetAnErrorAndChangeNothing) {
    TolvaneSession s;
    StartXBoard(s);
    s.WriteFile("notabook.txt", "10 1.e4\n");
    std::string before = OptionLines(s);
    const std::string hash = "Error (bad option value, Hash takes 0 to 65535 MB): ";
    const std::string check = "takes true or false): ";
    const std::string strength =
        "Error (bad option value, Strength takes 0 or 800 to " + std::to_string(STRENGTH_TOP_ELO) + " Elo): ";
    const std::string skill = "Error (bad option value, Skill Level takes 0 to 20): ";
    const struct {
        const char* line;
        std::string reply;
    } cases[] = {
        {"option Hash=abc", hash},
        {"option Hash=-1", hash},
        {"option Hash=+5", hash},
        {"option Hash=0x10", hash},
        {"option Hash=1e9", hash},
        {"option Hash=12x", hash},
        {"option Hash=", hash},
        {"option Hash", hash},
        {"option Pawn Hash=-4096", "Error (bad option value, Pawn Hash takes 0 to 4095 MB): "},
        {"option IID=maybe", "Error (bad option value, IID " + check},
        {"option Log=2", "Error (bad option value, Log " + check},
        {"option Resign=", "Error (bad option value, Resign " + check},
        {"option Draw=o", "Error (bad option value, Draw " + check},
        {"option Strength=-1", strength},
        {"option Strength=strong", strength},
        {"option Strength=", strength},
        {"option Skill Level=-1", skill},
        {"option Skill Level=1.5", skill},
        // Past the range, however many digits: the value as typed is shown.
        {"option Hash=65536", hash},
        {"option Hash=99999999999999999999", hash},
        {"option threads=0", "Error (bad option value, threads takes 1 to 256): "},
        {"option moveoverhead=5001", "Error (bad option value, moveoverhead takes 0 to 5000 ms): "},
        {"option Colour=1", "Error (unknown option): "},
        {"option =1", "Error (unknown option): "},
        {"option", "Error (unknown option): "},
        {"memory", "Error (bad memory size): "},
        {"memory lots", "Error (bad memory size): "},
        {"memory -5", "Error (bad memory size): "},
        {"memory 12 MB", "Error (bad memory size): "},
    };
    for (const auto& c : cases) EXPECT_EQ(s.Ask(c.line), c.reply + c.line + "\n");
    // Books: the name given is the one the error line shows.
    for (const char* name : {"missing.tbk", "notabook.txt"}) {
        const std::string said = s.Ask(std::string("option Book File=") + name);
        EXPECT_EQ(said.rfind("Error (book not loaded: the file ", 0), 0u) << said;
        EXPECT_EQ(said.substr(said.size() - strlen(name) - 4), std::string("): ") + name + "\n") << said;
    }
    EXPECT_EQ(OptionLines(s), before);
    EXPECT_EQ(s.Ask("new"), "") << "no table waits to be reallocated";
}

// "memory N": one part in 17 for the pawn table, the rest for the main
// table; the last value before "new" counts, and a repeated value changes
// nothing.
TEST(Options, MemorySplitsBetweenTheTables) {
    TolvaneSession s;
    StartXBoard(s);
    // More than both tables take is held there, however large the number;
    // the cap on all tables together applies when they are made (see
    // tables_test).
    const std::string split =
        "# Memory 69630 MB: main hash table 65535 MB, pawn hash table 4095 MB from the next new game.\n";
    EXPECT_EQ(s.Ask("memory 69630"), split);
    for (const std::string& huge : std::vector<std::string>{"69631", "99999999999999", std::string(40, '9')})
        EXPECT_EQ(s.Ask("memory " + huge),
                  "# Memory " + huge + " MB is more than the hash tables take; using 69630 MB.\n" + split);
    EXPECT_EQ(s.Ask("memory 0"), "# Memory 0 MB: main hash table 0 MB, pawn hash table 0 MB from the next new game.\n");
    EXPECT_EQ(s.Ask("memory 34"),
              "# Memory 34 MB: main hash table 32 MB, pawn hash table 2 MB from the next new game.\n");
    EXPECT_EQ(s.Ask("new"),
              "# Main hash table size:  32 MB =  2097152 entries.\n"
              "# Pawn hash table size:   2 MB =   131072 entries.\n");
    EXPECT_NE(OptionLines(s).find("feature option=\"Hash -spin 32 0 65535\"\n"), std::string::npos);

    // xboard sends its value again before every new game: a table size set
    // by an option since then stays, until the memory value changes.
    EXPECT_EQ(s.Ask("option Hash=8"), "# Main hash table: 8 MB from the next new game.\n");
    EXPECT_EQ(s.Ask("memory 34"), "# Memory 34 MB, as before: the table sizes stay.\n");
    EXPECT_EQ(s.Ask("new"),
              "# Main hash table size:   8 MB =   524288 entries.\n"
              "# Pawn hash table size:   2 MB =   131072 entries.\n");
    EXPECT_EQ(s.Ask("memory 17"),
              "# Memory 17 MB: main hash table 16 MB, pawn hash table 1 MB from the next new game.\n");
    EXPECT_EQ(s.Ask("new"),
              "# Main hash table size:  16 MB =  1048576 entries.\n"
              "# Pawn hash table size:   1 MB =    65536 entries.\n");
}

// The node count of a search to depth 5 of a middlegame position, after
// the given lines (and with the given start-up parameters besides hash=1):
// the search's signature under those settings. Nothing is sent while it
// runs, and its last line (sent before the move however fast the search
// was) holds the count of the whole search.
constexpr const char* ITALIAN_FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// The node count of the search that ends with the next move line.
unsigned NodesOfTheMove(TolvaneSession& s) {
    auto move = s.WaitForLine(IsMoveLine);
    EXPECT_TRUE(move) << s.Transcript();
    if (!move || *move == 0) return 0;
    const std::string& last = s.Lines()[*move - 1];
    int depth, score, time;
    unsigned nodes = 0;
    EXPECT_EQ(ThinkingDepth(last), 5) << s.Transcript();
    sscanf(last.c_str(), "%d %d %d %u", &depth, &score, &time, &nodes);
    s.SetLineMark(*move + 1);
    return nodes;
}

unsigned SearchNodes(const std::vector<std::string>& lines, std::vector<std::string> args = {}) {
    TolvaneSession s;
    args.insert(args.begin(), "hash=1");
    StartXBoard(s, args);
    for (const std::string& l : lines) s.Send(l);
    s.Send("force");
    s.Send("post");
    s.Send("sd 5");
    s.Send("st 600");
    s.Send(std::string("setboard ") + ITALIAN_FEN);
    s.Send("go");
    auto move = s.WaitForLine(IsMoveLine);
    EXPECT_TRUE(move) << s.Transcript();
    if (!move || *move == 0) return 0;
    const std::string& last = s.Lines()[*move - 1];
    int depth, score, time;
    unsigned nodes = 0;
    EXPECT_EQ(ThinkingDepth(last), 5) << s.Transcript();
    sscanf(last.c_str(), "%d %d %d %u", &depth, &score, &time, &nodes);
    return nodes;
}

TEST(Options, PruningAndIIDChangeTheSearchAtOnce) {
    unsigned plain = SearchNodes({});
    ASSERT_GT(plain, 0u);
    EXPECT_EQ(SearchNodes({}), plain) << "the count is the search's signature";
    EXPECT_NE(SearchNodes({"option Futility Pruning=1"}), plain);
    EXPECT_NE(SearchNodes({"option IID=0"}), plain);
    EXPECT_EQ(SearchNodes({"option Futility Pruning=1", "option Futility Pruning=0", "option IID=0", "option IID=1"}),
              plain);
}

// The search setting chooses the search of the next move; switching back
// gives the classic search's count again, and the command-line setting
// gives the same search as the option.
TEST(Options, SearchOptionChoosesTheSearchOfTheNextMove) {
    const unsigned classic = SearchNodes({});
    ASSERT_GT(classic, 0u);
    const unsigned strong = SearchNodes({"option Search=strong"});
    ASSERT_GT(strong, 0u);
    EXPECT_NE(strong, classic);
    EXPECT_EQ(SearchNodes({}, {"search=strong"}), strong);
    EXPECT_EQ(SearchNodes({"option search=STRONG", "option Search=classic"}), classic);
    EXPECT_EQ(SearchNodes({"option Search=classic"}, {"search=strong"}), classic);
}

// A search setting sent while the engine thinks is confirmed at once but
// takes effect from the next search: the running one ends as it began,
// and the next is the one the setting sent between the two gives.
TEST(Options, ASearchSettingSentDuringASearchHoldsFromTheNext) {
    const struct {
        const char* line;
        const char* confirmation;
    } changes[] = {{"option Search=strong", "# Search: strong."},
                   {"option IID=0", "# Internal iterative deepening: off."}};
    for (const auto& change : changes) {
        unsigned first[2], second[2];
        for (int during = 0; during < 2; during++) {
            TolvaneSession s;
            StartXBoard(s, {"hash=1"});
            for (const char* line : {"force", "post", "sd 5", "st 600"}) s.Send(line);
            s.Send(std::string("setboard ") + ITALIAN_FEN);
            s.Send("go");
            if (during) s.Send(change.line);
            first[during] = NodesOfTheMove(s);
            if (during) {
                // The confirmation came while the search ran, before its move.
                const std::string& out = s.Output();
                EXPECT_LT(out.find(change.confirmation), out.find("\nmove ")) << change.line << "\n" << out;
            } else {
                s.Send(change.line);
            }
            s.Send("force");
            s.Send(std::string("setboard ") + ITALIAN_FEN);
            s.Send("go");
            second[during] = NodesOfTheMove(s);
        }
        EXPECT_EQ(first[1], first[0]) << change.line;
        EXPECT_EQ(second[1], second[0]) << change.line;
        EXPECT_NE(second[0], first[0]) << change.line;
    }
}

// The option is offered as a combo with the setting in force marked, each
// change is confirmed, and a name that is no search changes nothing.
TEST(Options, SearchOptionIsAComboOfTheTwoSearches) {
    {
        TolvaneSession s;
        StartXBoard(s);
        EXPECT_NE(OptionLines(s).find("feature option=\"Search -combo *classic /// strong\"\n"), std::string::npos);
        EXPECT_EQ(s.Ask("option Search=strong"), "# Search: strong.\n");
        for (const char* line : {"option Search=fast", "option Search=", "option Search"})
            EXPECT_EQ(s.Ask(line),
                      std::string("Error (bad option value, Search takes classic or strong): ") + line + "\n");
        EXPECT_NE(OptionLines(s).find("feature option=\"Search -combo classic /// *strong\"\n"), std::string::npos);
    }
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"search=strong"}));
    EXPECT_TRUE(s.WaitFor("# Search: strong.\n")) << s.Output();
}

// The settings of the command line (as of the configuration file) reach the
// search from the start, just as the options do later.
TEST(Options, StartUpSettingsReachTheSearch) {
    unsigned plain = SearchNodes({});
    ASSERT_GT(plain, 0u);
    EXPECT_EQ(SearchNodes({}, {"useIID=off"}), SearchNodes({"option IID=0"}));
    EXPECT_EQ(SearchNodes({}, {"pruning=on"}), SearchNodes({"option Futility Pruning=1"}));
    EXPECT_NE(SearchNodes({}, {"useIID=off", "pruning=on"}), plain);
    EXPECT_EQ(SearchNodes({"option IID=1", "option Futility Pruning=0"}, {"useIID=off", "pruning=on"}), plain);
}

// A hopeless position for Black, the engine's side, with the opponent's
// offer of a draw: it resigns, or with resigning off accepts the draw, or
// with draws off too just plays.
TEST(Options, ResignAndDrawDecideTheReply) {
    TolvaneSession s;
    StartXBoard(s, {"hash=1"});
    s.Send("sd 3");
    auto reply = [&](const std::vector<std::string>& setup) {
        s.Send("force");
        s.Send("setboard 4k3/8/8/8/8/8/8/QQ2K3 b - - 0 1");
        for (const std::string& l : setup) s.Send(l);
        s.Send("draw");
        size_t from = s.Lines().size();
        s.Send("go");
        auto end =
            s.WaitForLine([](const std::string& l) { return IsMoveLine(l) || l.find("resigns") != std::string::npos; },
                          WAIT_MS, from);
        EXPECT_TRUE(end) << s.Transcript();
        std::string said;
        for (size_t i = from; end && i <= *end; i++) said += s.Lines()[i] + "\n";
        return said;
    };
    std::string resigned = reply({});
    EXPECT_NE(resigned.find("1-0 {Black resigns}"), std::string::npos) << resigned;
    std::string accepted = reply({"option Resign=0"});
    EXPECT_EQ(accepted.find("resigns"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("offer draw\n"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("move K"), std::string::npos) << accepted;
    std::string played = reply({"option Draw=0"});
    EXPECT_EQ(played.find("offer draw"), std::string::npos) << played;
    EXPECT_NE(played.find("move K"), std::string::npos) << played;
}

}  // namespace
