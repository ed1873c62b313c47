// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading perft data lines: the FEN, the depth operations, and what is
// skipped.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/epd.h"

namespace {

using Counts = std::vector<std::pair<uint32_t, uint64_t>>;

TEST(PerftLine, FenAndDepthOperations) {
    struct Case {
        const char* text;
        const char* fen;
        Counts counts;
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1 ;D1 3 ;D2 9", "8/8/8/8/8/8/8/K6k w - - 0 1", {{1, 3}, {2, 9}}},
        // Counts past 32 bits, blanks and a line end after the FEN and the operations.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -   ;D6 8031647685 ; D7 12 \r",
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
         {{6, 8031647685ull}, {7, 12}}},
        // Other operations, and depth operations without a number, are skipped.
        {"4k3/8/8/8/8/8/8/4K3 b - - ;id \"x\" ;D1 5 ;D2 ;Dx 4 ;D3x 1 ;D4 y", "4k3/8/8/8/8/8/8/4K3 b - -", {{1, 5}}},
        {"4k3/8/8/8/8/8/8/4K3 w - - ;", "4k3/8/8/8/8/8/8/4K3 w - -", {}},
    };
    for (const Case& c : cases) {
        PerftLine line;
        ASSERT_TRUE(ReadPerftLine(c.text, line)) << c.text;
        EXPECT_EQ(line.fen, c.fen) << c.text;
        EXPECT_EQ(line.counts, c.counts) << c.text;
    }
}

TEST(PerftLine, LineWithoutOperationsIsNotTaken) {
    PerftLine line;
    line.fen = "kept";
    for (const char* text : {"", "8/8/8/8/8/8/8/K6k w - - 0 1", "# a comment"}) {
        EXPECT_FALSE(ReadPerftLine(text, line)) << text;
        EXPECT_EQ(line.fen, "kept");
    }
}

TEST(PerftLine, LeavesAtADepth) {
    PerftLine line;
    ASSERT_TRUE(ReadPerftLine("x ;D2 400 ;D1 20", line));
    EXPECT_EQ(line.LeavesAt(1), 20u);
    EXPECT_EQ(line.LeavesAt(2), 400u);
    EXPECT_EQ(line.LeavesAt(3), 0u);
}

TEST(PerftFileReading, MissingFileGivesNoLines) { EXPECT_TRUE(ReadPerftFile("/no/such/perft.epd").empty()); }

}  // namespace
