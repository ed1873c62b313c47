// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Perft over the positions of the perft data file: every published count up
// to a leaf budget must match. The deeper counts run in bench/perft_bench.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

// Every depth whose count is within the budget is checked. Sanitizer builds
// run the same tree several times slower, and builds with assertions check
// the whole position at every inner node of perft, so they take smaller
// budgets, but still check the first count of a position when it is within
// the full one.
constexpr unsigned long long FULL_LEAF_BUDGET = 5000000;

#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_SANITIZED 1
#endif
#endif

#if !defined(NDEBUG)
constexpr unsigned long long LEAF_BUDGET = 500000;
#elif defined(TOLVANE_SANITIZED)
constexpr unsigned long long LEAF_BUDGET = 1000000;
#else
constexpr unsigned long long LEAF_BUDGET = FULL_LEAF_BUDGET;
#endif

// Per-root-move counts, printed when a total is wrong, to find the move
// whose subtree differs.
std::string Divide(Position& pos, uint32_t depth) {
    std::string out;
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        pos.DoSimpleMove(m);
        out += "  " + MoveCoordinates(m) + " " + std::to_string(Perft(pos, depth - 1)) + "\n";
        pos.UndoSimpleMove(m);
    }
    return out;
}

// Walks the tree, checking every redundant member after each make and the
// exact restoration after each unmake.
void WalkConsistency(Position& pos, uint32_t depth, const std::string& path) {
    if (depth == 0) return;
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        const PositionSnapshot before = Snapshot(pos);
        pos.DoSimpleMove(m);
        const std::string here = path + " " + MoveCoordinates(m);
        ASSERT_EQ(CheckConsistency(pos), "") << here;
        WalkConsistency(pos, depth - 1, here);
        if (::testing::Test::HasFatalFailure()) return;
        pos.UndoSimpleMove(m);
        ASSERT_TRUE(Snapshot(pos) == before) << here;
    }
}

const std::vector<PerftLine>& Cases() {
    static const std::vector<PerftLine> cases = ReadPerftFile(DataPath("perft.epd"));
    return cases;
}

class PerftFile : public ::testing::TestWithParam<size_t> {};

TEST_P(PerftFile, CountsWithinBudget) {
    const PerftLine& pc = Cases()[GetParam()];
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN(pc.fen.c_str()), OK) << pc.fen;
    const PositionSnapshot start = Snapshot(pos);
    int checked = 0;
    for (const auto& [depth, leaves] : pc.counts) {
        const unsigned long long budget = checked == 0 ? FULL_LEAF_BUDGET : LEAF_BUDGET;
        if (leaves > budget) break;
        const uint64_t got = Perft(pos, uint32_t(depth));
        ASSERT_TRUE(Snapshot(pos) == start) << "position changed by perft " << depth;
        if (got != leaves) {
            ADD_FAILURE() << pc.fen << "\ndepth " << depth << ": " << got << " leaves, expected " << leaves << "\n"
                          << Divide(pos, uint32_t(depth));
            return;
        }
        checked++;
    }
    EXPECT_GT(checked, 0) << "no depth within the budget for " << pc.fen;
}

TEST_P(PerftFile, MakeUndoStaysConsistent) {
    const PerftLine& pc = Cases()[GetParam()];
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN(pc.fen.c_str()), OK) << pc.fen;
    WalkConsistency(pos, 2, pc.fen);
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftFile, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Line%03zu", param.param + 1);
                             return std::string(name);
                         });

// Chess960 positions, with Stockfish's counts (see the data file): every
// count within the budget, and make and unmake consistent along the way.
const std::vector<PerftLine>& Chess960Cases() {
    static const std::vector<PerftLine> cases = ReadPerftFile(DataPath("perft960.epd"));
    return cases;
}

class Chess960PerftFile : public ::testing::TestWithParam<size_t> {};

TEST_P(Chess960PerftFile, CountsWithinBudget) {
    const PerftLine& pc = Chess960Cases()[GetParam()];
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN(pc.fen.c_str()), OK) << pc.fen;
    ASSERT_EQ(pc.counts.size(), 4u);
    for (const auto& [depth, leaves] : pc.counts) {
        if (leaves > LEAF_BUDGET && depth > 1) break;
        const uint64_t got = Perft(pos, uint32_t(depth));
        ASSERT_EQ(got, leaves) << pc.fen << "\ndepth " << depth << "\n" << Divide(pos, uint32_t(depth));
    }
    WalkConsistency(pos, 2, pc.fen);
}

INSTANTIATE_TEST_SUITE_P(Positions, Chess960PerftFile, ::testing::Range(size_t(0), Chess960Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Line%03zu", param.param + 1);
                             return std::string(name);
                         });

TEST(PerftData, FileIsThere) {
    ASSERT_GE(Cases().size(), 100u);
    EXPECT_EQ(Cases()[0].counts.size(), 6u);
    EXPECT_GE(Chess960Cases().size(), 20u);
}

// Walks two copies of a position in step: one castles by the standard
// squares' own path, the other (its CastlingStandard cleared) by the general
// one. Both must give the same moves in the same order, fill their records
// alike and reach the same position after every make and unmake.
void WalkBothCastlingPaths(Position& fast, Position& general, uint32_t depth, const std::string& path) {
    MoveList fastMoves, generalMoves;
    fast.GenerateMoves(&fastMoves);
    general.GenerateMoves(&generalMoves);
    ASSERT_EQ(fastMoves.Size(), generalMoves.Size()) << path;
    for (uint32_t i = 0; i < fastMoves.Size(); i++) {
        SimpleMove m = fastMoves.Get(i), n = generalMoves.Get(i);
        const std::string here = path + " " + MoveCoordinates(m);
        ASSERT_EQ(MoveCoordinates(n), MoveCoordinates(m)) << here;
        const PositionSnapshot before = Snapshot(fast);
        fast.DoSimpleMove(m);
        general.DoSimpleMove(n);
        ASSERT_TRUE(Snapshot(general) == Snapshot(fast)) << here;
        ASSERT_EQ(n.PieceIndex, m.PieceIndex) << here;
        ASSERT_EQ(n.Captured, m.Captured) << here;
        ASSERT_EQ(n.CaptureSquare, m.CaptureSquare) << here;
        if (depth > 1) {
            WalkBothCastlingPaths(fast, general, depth - 1, here);
            if (::testing::Test::HasFatalFailure()) return;
        }
        fast.UndoSimpleMove(m);
        general.UndoSimpleMove(n);
        ASSERT_TRUE(Snapshot(fast) == before) << here;
        ASSERT_TRUE(Snapshot(general) == before) << here;
    }
}

// Every position of the data file with castling rights, two plies deep:
// both sides' castling, and each after the other side's moves have taken
// rights away (the file holds each position with either side to move).
TEST(Perft, StandardCastlingPathMatchesTheGeneralOne) {
    int walked = 0;
    for (const PerftLine& pc : Cases()) {
        Position fast, general;
        ASSERT_EQ(fast.ReadFromFEN(pc.fen.c_str()), OK) << pc.fen;
        if (fast.CastlingRights == 0) continue;
        ASSERT_EQ(fast.CastlingRights & ~fast.CastlingStandard, 0) << pc.fen;
        ASSERT_EQ(general.ReadFromFEN(pc.fen.c_str()), OK);
        general.CastlingStandard = 0;
        WalkBothCastlingPaths(fast, general, 2, pc.fen);
        if (HasFatalFailure()) return;
        walked++;
    }
    EXPECT_GE(walked, 40);
}

// The small counts of the initial position and the trivial ones.
TEST(Perft, StartPositionAndEdgeDepths) {
    Position pos;
    pos.StdStart();
    EXPECT_EQ(Perft(pos, 0), 1u);
    EXPECT_EQ(Perft(pos, 1), 20u);
    EXPECT_EQ(Perft(pos, 2), 400u);
    EXPECT_EQ(Perft(pos, 3), 8902u);
    EXPECT_EQ(Perft(pos, 4), 197281u);

    // Checkmate (fool's mate) and stalemate: no moves, 0 leaves at depth 1.
    ASSERT_EQ(pos.ReadFromFEN("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"), OK);
    EXPECT_EQ(Perft(pos, 0), 1u);
    EXPECT_EQ(Perft(pos, 1), 0u);
    EXPECT_EQ(Perft(pos, 3), 0u);
    ASSERT_EQ(pos.ReadFromFEN("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), OK);
    EXPECT_EQ(Perft(pos, 1), 0u);
}

}  // namespace
