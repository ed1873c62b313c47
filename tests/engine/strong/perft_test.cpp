// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Perft of the strong board: every count of the perft data file within a
// leaf budget, and a table of Chess960 positions whose counts come from an
// outside reference. The speed is measured by bench/strong_perft_bench.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/strong/movegen.h"
#include "support/testutil.h"

namespace {

using namespace strong;

// As in the classic board's perft test: the sanitizer builds and those
// with assertions (which check the whole board after every make and
// unmake) take smaller budgets, but always check a position's first count.
constexpr unsigned long long FULL_LEAF_BUDGET = 5000000;

#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_SANITIZED 1
#endif
#endif

#if !defined(NDEBUG)
constexpr unsigned long long LEAF_BUDGET = 300000;
#elif defined(TOLVANE_SANITIZED)
constexpr unsigned long long LEAF_BUDGET = 1000000;
#else
constexpr unsigned long long LEAF_BUDGET = FULL_LEAF_BUDGET;
#endif

// Per-root-move counts, printed when a total is wrong.
std::string Divide(Board& board, int depth, bool chess960) {
    std::string out;
    PerftDivide(board, depth, [&](Move m, uint64_t leaves) {
        out += "  " + MoveToUci(m, chess960) + " " + std::to_string(leaves) + "\n";
    });
    return out;
}

// Checks the counts of one position in turn while they fit the budget;
// the board must come back as it was. Returns the number checked.
int CheckCounts(const std::string& fen, bool chess960, const std::vector<std::pair<int, uint64_t>>& counts) {
    Board board;
    StateInfo state;
    std::string error;
    EXPECT_TRUE(board.SetFEN(fen, state, &error, chess960)) << fen << ": " << error;
    if (::testing::Test::HasFailure()) return 0;
    const std::string before = board.FEN();
    const Key key = board.HashKey();
    int checked = 0;
    for (const auto& [depth, leaves] : counts) {
        if (leaves > (checked == 0 ? FULL_LEAF_BUDGET : LEAF_BUDGET)) break;
        const uint64_t got = Perft(board, depth);
        EXPECT_EQ(board.FEN(), before);
        EXPECT_EQ(board.HashKey(), key);
        if (got != leaves) {
            ADD_FAILURE() << fen << "\ndepth " << depth << ": " << got << " leaves, expected " << leaves << "\n"
                          << Divide(board, depth, chess960);
            return checked;
        }
        checked++;
    }
    return checked;
}

const std::vector<PerftLine>& Cases() {
    static const std::vector<PerftLine> cases = ReadPerftFile(DataPath("perft.epd"));
    return cases;
}

class StrongPerftFile : public ::testing::TestWithParam<size_t> {};

TEST_P(StrongPerftFile, CountsWithinBudget) {
    const PerftLine& line = Cases()[GetParam()];
    std::vector<std::pair<int, uint64_t>> counts;
    for (const auto& [depth, leaves] : line.counts) counts.emplace_back(int(depth), leaves);
    EXPECT_GT(CheckCounts(line.fen, false, counts), 0) << line.fen;
}

INSTANTIATE_TEST_SUITE_P(Positions, StrongPerftFile, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Line%03zu", param.param + 1);
                             return std::string(name);
                         });

TEST(StrongPerft, DataFileAndEdgeDepths) {
    ASSERT_GE(Cases().size(), 100u);
    Board board;
    StateInfo state;
    ASSERT_TRUE(board.SetFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", state));
    EXPECT_EQ(Perft(board, 0), 1u);
    EXPECT_EQ(Perft(board, 1), 20u);
    // Checkmate and stalemate: no moves below the root.
    ASSERT_TRUE(board.SetFEN("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", state));
    EXPECT_EQ(Perft(board, 1), 0u);
    EXPECT_EQ(Perft(board, 3), 0u);
    ASSERT_TRUE(board.SetFEN("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", state));
    EXPECT_EQ(Perft(board, 1), 0u);
}

// Chess960 positions. The counts at depths 1 to 4 are Stockfish's (15.1, as
// packaged by Debian: "setoption name UCI_Chess960 value true", "position
// fen ...", "go perft N"), taken as an outside reference. The positions
// were made for this table: three start positions, then positions with
// castling rights on unusual files, and positions a few random moves into
// other start positions.
struct Chess960Case {
    const char* fen;
    uint64_t counts[4];
    const char* what;
};

const Chess960Case Chess960Cases[] = {
    {"nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1", {18, 324, 6680, 136992}, "start, king on d1"},
    {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1",
     {20, 400, 9006, 201143},
     "start, king b1 between rooks"},
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", {20, 400, 9006, 201143}, "start, king g1"},
    {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w KQkq - 0 1",
     {34, 1151, 39162, 1316364},
     "king f1 and rook g1 swap squares"},
    {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w GBgb - 0 1",
     {34, 1151, 39162, 1316364},
     "the same in Shredder-FEN"},
    {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 b KQkq - 0 1",
     {34, 1151, 39162, 1316364},
     "the same with Black to move"},
    {"2r1k2r/pp3ppp/8/8/8/8/PP3PPP/2RK3R w KQkq - 0 1", {26, 633, 15608, 374305}, "a rook on the king's target"},
    {"4k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", {8, 146, 1868, 41775}, "the castling rook shields the king's target"},
    {"1k2r2r/8/8/8/8/8/8/RK4R1 w KQk - 0 1", {24, 523, 12799, 307316}, "castling through check"},
    {"4k3/8/8/8/8/8/7b/1R3KR1 w KQ - 0 1", {24, 249, 6295, 73750}, "castling into check"},
    {"r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FAfa - 0 1",
     {29, 813, 23016, 634093},
     "the inner rook by its file (it stays on f1)"},
    {"r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FQfq - 0 1", {29, 813, 23016, 634093}, "the same in X-FEN"},
    {"rk2r3/ppp2ppp/8/3pP3/8/8/PPP2PPP/RK2R3 w KQkq d6 0 1", {25, 605, 14017, 321232}, "en passant, king on b1"},
    {"nrbkq1rn/3pb1pp/2p1pp2/pp6/P1PP4/1N4N1/1P1QPPPP/1RBK1BR1 w KQkq - 0 8", {31, 922, 29818, 917950}, "middlegame"},
    {"rkr2qbb/1pppppp1/1n5p/p3P3/1N1n1P2/P7/1PPP1QPP/RKRN2BB w KQkq - 3 8", {28, 799, 24678, 718742}, "middlegame"},
    {"1bq2rkr/p1pp1p1p/1p2nn2/4Q1p1/1P2b3/5N2/P1P1PPPP/BB1N1RKR w KQkq - 1 8",
     {38, 1284, 48628, 1612081},
     "middlegame"},
    {"qrkb1nrn/1pp2b1p/8/p2ppp2/1P3P2/4P1P1/P1PP1N1P/1RKBBNR1 w KQq - 0 8",
     {28, 865, 24854, 811616},
     "middlegame, one white right"},
};

TEST(StrongPerft, Chess960Positions) {
    for (const Chess960Case& c : Chess960Cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, uint64_t>> counts;
        for (int d = 0; d < 4; d++) counts.emplace_back(d + 1, c.counts[d]);
        EXPECT_GT(CheckCounts(c.fen, true, counts), 0) << c.fen;
    }
}

// The two castling notations name the same position.
TEST(StrongPerft, BothChess960NotationsAgree) {
    const std::pair<const char*, const char*> pairs[] = {
        {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w KQkq - 0 1",
         "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w GBgb - 0 1"},
        {"r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FQfq - 0 1",
         "r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FAfa - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
    };
    for (const auto& [xfen, shredder] : pairs) {
        Board a, b;
        StateInfo sa, sb;
        ASSERT_TRUE(a.SetFEN(xfen, sa, nullptr, true));
        ASSERT_TRUE(b.SetFEN(shredder, sb, nullptr, true));
        EXPECT_EQ(a.HashKey(), b.HashKey()) << shredder;
        EXPECT_EQ(b.FEN(), xfen);
        EXPECT_EQ(Perft(a, 2), Perft(b, 2));
    }
}

}  // namespace
