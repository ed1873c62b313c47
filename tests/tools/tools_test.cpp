// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The tools beside the engine: the tuner's choice of positions from games
// and its fit, and the test-suite runner's judgement of the moves played.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/tempdir.h"

namespace {

// Runs a command and returns what it printed on standard output, and its
// exit status when asked for.
std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    const int raw = pclose(p);
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A scratch file with the text; removed when the test's object goes.
struct ScratchFile {
    std::string path;
    ScratchFile(const std::string& prefix, const std::string& text) : path(TempTemplate(prefix)) {
        const int fd = mkstemp(path.data());
        if (fd >= 0) close(fd);
        std::ofstream(path) << text;
    }
    ~ScratchFile() { std::remove(path.c_str()); }
};

// From a game: the first four plies are left out, and so are the positions
// whose move is a capture or a promotion, that are in check, or whose
// recorded score is a mate; a game lost on time is left out whole. Each
// position carries the result and the engine's score for White.
TEST(Tune, ExtractKeepsQuietPositionsOfGamesEndedOnTheBoard) {
    const ScratchFile pgn("tolvane-tune-games",
                          "[Event \"a\"]\n[Result \"0-1\"]\n[Termination \"normal\"]\n\n"
                          "1. e4 {+0.30/9 0.1s} e5 {-0.25/9 0.1s} 2. Nf3 {+0.30/9 0.1s} Nc6 {-0.20/9 0.1s} "
                          "3. Bc4 {+0.40/9 0.1s} Nd4 {-0.10/9 0.1s} 4. Nxe5 {+1.20/9 0.1s} Qg5 {-1.00/9 0.1s} "
                          "5. Nxf7 {+2.00/9 0.1s} Qxg2 {-2.00/9 0.1s} 6. Rf1 {+M7/9 0.1s} Qxe4+ {-1.50/9 0.1s} "
                          "7. Be2 {+1.50/9 0.1s} Nf3# {-M1/1 0.1s} 0-1\n\n"
                          "[Event \"b\"]\n[Result \"0-1\"]\n[Termination \"time forfeit\"]\n\n"
                          "1. d4 {+0.1/9 0.1s} d5 {-0.1/9 0.1s} 2. c4 {+0.1/9 0.1s} e6 {-0.1/9 0.1s} "
                          "3. Nc3 {+0.1/9 0.1s} Nf6 {-0.1/9 0.1s} 0-1\n");
    const std::string out = RunCommand(TOLVANE_BINARY_DIR "/tolvane-tune extract " + pgn.path + " 2>/dev/null");
    // Kept: before 3. Bc4, 3... Nd4 and 4... Qg5. Left out: the first four plies; the captures;
    // 6. Rf1 and 7... Nf3, whose scores are mates; 7. Be2, in check; all of the forfeited game.
    EXPECT_EQ(out,
              "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1;0;40\n"
              "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 1;0;10\n"
              "r1bqkbnr/pppp1ppp/8/4N3/2BnP3/8/PPPP1PPP/RNBQK2R b KQkq - 0 1;0;100\n");
}

// The whole text of a file.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fit of no epochs writes back the weights the tuner was built with, the
// weights source as it stands, after checking that the trace of every
// position gives back its score; lines that are no position, or a position
// the board refuses, are skipped.
TEST(Tune, FitWithoutEpochsWritesTheBuiltInWeights) {
    std::ifstream perft(TOLVANE_TEST_DATA "/perft.epd");
    std::string positions = "not a position;1;-\n8/8/8/8/8/8/8/8 w - - 0 1;1;-\n", line;
    int count = 0;
    while (std::getline(perft, line)) {
        positions += line.substr(0, line.find(" ;")) + (count % 3 == 0 ? ";1;-\n" : ";0.5;25\n");
        count++;
    }
    ASSERT_GE(count, 100);
    const ScratchFile file("tolvane-tune-positions", positions);
    const ScratchFile log("tolvane-tune-log", "");
    const std::string out = RunCommand(TOLVANE_BINARY_DIR "/tolvane-tune fit " + file.path + " 0 2>" + log.path);
    EXPECT_EQ(out, ReadText(TOLVANE_SOURCE_DIR "/engine/strong/weights.cpp"));
    const std::string report = ReadText(log.path);
    EXPECT_NE(report.find(std::to_string(count) + " positions"), std::string::npos) << report;
    EXPECT_NE(report.find(" 0 traces off the score"), std::string::npos) << report;
}

// A move in the best moves solves a position, a move to avoid misses it;
// a line that is no test (no position, no bm or am, a listed move the
// position does not have, junk) is said with its reason and not counted.
// The clocks an EPD line may carry after its four fields are read.
TEST(Suite, CountsTheSolvedPositions) {
    const ScratchFile epd("tolvane-suite",
                          "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"back rank\";\n"
                          "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Kf1; id \"not the mate\";\n"
                          "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - am Ra8#; id \"avoided\";\n"
                          "8/8/8/8/8/8/8/8 w - - bm e4;\n"
                          "# a comment\n"
                          "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1 bm Ra8#; id \"counters\";\n"
                          "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Zz9;\n"
                          "garbage\n"
                          "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - id \"nothing to find\";\n");
    int status = -1;
    const std::string out = RunCommand(TOLVANE_BINARY_DIR "/tolvane-suite " + epd.path + " 200", &status);
    EXPECT_NE(out.find("back rank    Ra8#     solved"), std::string::npos) << out;
    EXPECT_NE(out.find("not the mate Ra8#     missed"), std::string::npos) << out;
    EXPECT_NE(out.find("avoided      Ra8#     missed"), std::string::npos) << out;
    EXPECT_NE(out.find("line 4: unreadable (no position)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("counters     Ra8#     solved"), std::string::npos) << out;
    EXPECT_NE(out.find("line 7: unreadable (Zz9 is no legal move)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("line 8: unreadable (fewer than four FEN fields)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("line 9: unreadable (no bm or am)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Solved: 2 of 4\nUnreadable lines: 4\n"), std::string::npos) << out;
    EXPECT_EQ(status, 0);
}

// Where nothing could be searched, the runner says so and fails: a suite of
// junk, a directory, a missing file.
TEST(Suite, FailsWhenNothingWasSearched) {
    const ScratchFile junk("tolvane-suite-junk", "junk\n8/8/8/8/8/8/8/8 w - - bm e4;\n");
    const struct {
        std::string path;
        std::string said;
    } cases[] = {{junk.path, junk.path + " holds no position to search"},
                 {TOLVANE_TEST_DATA, "cannot read " TOLVANE_TEST_DATA},
                 {"/no/such/suite.epd", "cannot read /no/such/suite.epd"}};
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = RunCommand(TOLVANE_BINARY_DIR "/tolvane-suite " + c.path + " 100 2>&1", &status);
        EXPECT_EQ(status, 1) << c.path << "\n" << out;
        EXPECT_NE(out.find("tolvane-suite: " + c.said), std::string::npos) << out;
    }
}

// A fit of too few positions writes no weights and says why.
TEST(Tune, FitOfTooFewPositionsSaysSo) {
    std::string lines = "not a position\n";
    for (int i = 0; i < 20; i++) lines += "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;1;50\n";
    const ScratchFile positions("tolvane-tune-few", lines);
    int status = -1;
    const std::string out =
        RunCommand(TOLVANE_BINARY_DIR "/tolvane-tune fit " + positions.path + " 10 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("tolvane-tune: 1 lines are no position (FEN;result;score)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("a fit needs at least 100 positions, " + positions.path + " gives 20; no weights written\n"),
              std::string::npos)
        << out;
}

}  // namespace
