// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line forms that do one job and exit: "bench [depth]",
// "perft N [FEN]", "--help" and "--version". Each is run as a test worker
// or a script runs it: no input is sent, so a form that started the engine
// instead would wait at its prompt and fail to exit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/bench.h"
#include "frontend/settings.h"
#include "support/tolvane_session.h"

namespace {

struct FormRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string output;
};

FormRun RunForm(const std::vector<std::string>& args, int timeoutMs = WAIT_MS) {
    TolvaneSession s;
    FormRun run;
    EXPECT_TRUE(s.Start(args));
    run.status = s.WaitExit(timeoutMs);
    run.lines = s.Lines();
    run.output = s.Output();
    return run;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A bench line: "# NAME depth D  MOVE SCORE N nodes"; the name may hold spaces.
struct BenchLine {
    std::string name;
    unsigned depth = 0;
    unsigned long long nodes = 0;
};

bool ParseBenchLine(const std::string& line, BenchLine& b) {
    size_t at = line.find(" depth ");
    if (!StartsWith(line, "# ") || at == std::string::npos) return false;
    b.name = line.substr(2, at - 2);
    while (!b.name.empty() && b.name.back() == ' ') b.name.pop_back();
    std::istringstream rest(line.substr(at + 7));
    std::string move, nodesWord;
    int score;
    rest >> b.depth >> move >> score >> b.nodes >> nodesWord;
    return !rest.fail() && nodesWord == "nodes";
}

// The per-position lines and the total of a bench run.
void ReadBench(const FormRun& run, std::vector<BenchLine>& positions, unsigned long long& total) {
    total = 0;
    for (const std::string& line : run.lines) {
        BenchLine b;
        if (ParseBenchLine(line, b)) positions.push_back(b);
        if (StartsWith(line, "Nodes: ")) {
            total = std::stoull(line.substr(7));
            EXPECT_NE(line.find("  Time: "), std::string::npos) << line;
            EXPECT_NE(line.find(" s  NPS: "), std::string::npos) << line;
        }
    }
}

}  // namespace

// "tolvane bench" searches the set at its own depths, prints its usual
// lines (the search's name, a line per position, then the total) and
// nothing else, and exits 0.
TEST(CommandLine, BenchSearchesTheSetAndExitsZero) {
    const FormRun run = RunForm({"bench"}, 20 * WAIT_MS);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<BenchLine> positions;
    unsigned long long total = 0, sum = 0;
    ReadBench(run, positions, total);
    ASSERT_EQ(positions.size(), BenchSetSize) << run.output;
    for (size_t i = 0; i < BenchSetSize; i++) {
        EXPECT_EQ(positions[i].name, BenchSet[i].name);
        EXPECT_EQ(positions[i].depth, BenchSet[i].depth) << BenchSet[i].name;
        sum += positions[i].nodes;
    }
    EXPECT_EQ(total, sum);
    // Nothing else (no banner of a started engine) but the search's name.
    EXPECT_EQ(run.lines.size(), BenchSetSize + 2) << run.output;
    EXPECT_EQ(run.lines[0], "# Search: classic.");
}

// "tolvane bench D" searches every position to depth D, node for node as
// the benchmark's own search of that depth; with a search named (before
// or after the depth) by that search, which it names first.
TEST(CommandLine, BenchDepthSearchesEveryPositionToThatDepth) {
    const struct {
        std::vector<std::string> args;
        int depth;
        SearchKind kind;
    } cases[] = {{{"bench", "3"}, 3, SearchKind::CLASSIC},
                 {{"bench", "3", "strong"}, 3, SearchKind::STRONG},
                 {{"bench", "classic", "4"}, 4, SearchKind::CLASSIC},
                 {{"bench", "Strong", "4"}, 4, SearchKind::STRONG}};
    for (const auto& c : cases) {
        const FormRun run = RunForm(c.args);
        const int depth = c.depth;
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0], std::string("# Search: ") + searchKindName(c.kind) + ".");
        std::vector<BenchLine> positions;
        unsigned long long total = 0, sum = 0;
        ReadBench(run, positions, total);
        ASSERT_EQ(positions.size(), BenchSetSize) << run.output;
        for (size_t i = 0; i < BenchSetSize; i++) {
            const BenchResult r =
                RunBenchPosition(BenchSet[i], depth - int(BenchDepth(BenchSet[i], c.kind)), false, 1, c.kind);
            EXPECT_EQ(positions[i].depth, uint32_t(depth)) << BenchSet[i].name;
            EXPECT_EQ(positions[i].nodes, r.nodes) << BenchSet[i].name;
            sum += r.nodes;
        }
        EXPECT_EQ(total, sum);
    }
}

// "tolvane perft N [FEN]" prints the count as the console's perft does and
// exits 0; the FEN may be one argument or its fields one by one.
TEST(CommandLine, PerftPrintsTheCountAndExitsZero) {
    const std::string kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    struct Case {
        std::vector<std::string> args;
        const char* count;
    };
    const Case cases[] = {
        {{"perft", "0"}, "Moves: 1  Time: "},
        {{"perft", "3"}, "Moves: 8902  Time: "},
        {{"perft", "3", kiwipete}, "Moves: 97862  Time: "},
        {{"perft", "3", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq", "-", "0", "1"},
         "Moves: 97862  Time: "},
        // Black to move (as Stockfish counts it too).
        {{"perft", "2", "8/8/8/4k3/8/8/4P3/4K3 b - -"}, "Moves: 47  Time: "},
    };
    for (const Case& c : cases) {
        const FormRun run = RunForm(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1] << run.output;
        ASSERT_EQ(run.lines.size(), 1u) << run.output;
        EXPECT_TRUE(StartsWith(run.lines[0], c.count)) << run.lines[0];
    }
}

// A form whose arguments cannot be read exits with status 2 at once,
// printing nothing on standard output (the usage goes to standard error).
TEST(CommandLine, UnreadableArgumentsExitWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"bench", "0"},
        {"bench", "41"},
        {"bench", "41", "classic"},
        {"bench", "strong", "121"},
        {"bench", "x"},
        {"bench", "-3"},
        {"bench", "3", "4"},
        {"bench", "strong", "strong"},
        {"bench", "3", "strong", "4"},
        {"bench", "fast"},
        {"perft"},
        {"perft", "x"},
        {"perft", "21"},
        {"perft", "+2"},
        {"perft", "99999999999"},
        {"perft", "2", "8/8/8/8/8/8/8/8 w - -"},
        {"perft", "1", "not a fen"},
    };
    for (const std::vector<std::string>& args : cases) {
        const FormRun run = RunForm(args);
        std::string shown;
        for (const std::string& a : args) shown += " " + a;
        EXPECT_EQ(run.status, 2) << shown << "\n" << run.output;
        EXPECT_EQ(run.output, "") << shown;
    }
}

// "--help" and "--version" (also "-h" and "-v") print and exit 0, wherever
// they stand among the settings.
TEST(CommandLine, HelpAndVersionPrintAndExitZero) {
    const std::vector<std::vector<std::string>> helps = {{"--help"}, {"-h"}, {"hash=2", "--help"}};
    for (const std::vector<std::string>& args : helps) {
        const FormRun run = RunForm(args);
        EXPECT_EQ(run.status, 0) << run.output;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_TRUE(StartsWith(run.lines[0], "Usage: tolvane [key=value ...]")) << run.output;
        for (const char* form :
             {"tolvane bench [depth] [classic|strong]", "tolvane perft N [FEN]", "tolvane --version"})
            EXPECT_NE(run.output.find(form), std::string::npos) << form;
        EXPECT_EQ(run.output.find("# Tolvane"), std::string::npos) << "no banner";
        // Every setting of the command line is named.
        for (const SettingSpec& setting : allSettings()) {
            if (setting.key != nullptr) {
                EXPECT_NE(run.output.find(std::string(setting.key) + "="), std::string::npos) << setting.key;
            }
        }
    }
    const std::vector<std::vector<std::string>> versions = {{"--version"}, {"-v"}, {"threads=2", "--version"}};
    for (const std::vector<std::string>& args : versions) {
        const FormRun run = RunForm(args);
        EXPECT_EQ(run.status, 0) << run.output;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0], "Tolvane " TOLVANE_VERSION_TEXT);
        EXPECT_NE(run.output.find("GNU GPL version 3 or later"), std::string::npos) << run.output;
    }
}

// Settings still start the engine: a word that is no form or setting is
// reported as before and the engine starts.
TEST(CommandLine, SettingsStillStartTheEngine) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"hash=2", "benchmark", "perft=3"}));
    ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
    EXPECT_NE(s.Output().find("Unrecognised command-line parameter: benchmark\n"), std::string::npos) << s.Output();
    EXPECT_NE(s.Output().find("Unrecognised command-line parameter: perft=3\n"), std::string::npos) << s.Output();
    EXPECT_NE(s.Output().find("# Main hash table size:   2 MB"), std::string::npos) << s.Output();
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// The console's "bench" takes the same depth; a bad one gets the usage line
// and searches nothing (in xboard mode, for replies without the prompt).
TEST(CommandLine, ConsoleBenchTakesTheDepthToo) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
    s.Ask("xboard");
    for (const char* bad : {"bench 0", "bench 41", "bench 4000000000000", "bench two", "bench 2x", "bench 2 3",
                            "bench strong classic", "bench 2 strong x", "bench 121 strong"})
        EXPECT_EQ(s.Ask(bad),
                  "Usage: bench [depth] [classic|strong], with a depth of 1 to 40 (classic) or 1 to 120 (strong)\n")
            << bad;
    const std::string said = s.Ask("bench 2");
    FormRun run;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    std::vector<BenchLine> positions;
    unsigned long long total = 0;
    ReadBench(run, positions, total);
    ASSERT_EQ(positions.size(), BenchSetSize) << said;
    for (const BenchLine& b : positions) EXPECT_EQ(b.depth, 2u) << b.name;
    EXPECT_GT(total, 0u) << said;
}
