// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The move list's search and reordering operations, and perft on the engine.
#include <gtest/gtest.h>

#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

// A list whose entries are told apart by From (0, 1, 2 ...) and carry the
// given scores; the other fields are filled with distinct bytes so that a
// partial copy would show.
MoveList Scored(const std::vector<int32_t>& scores) {
    MoveList list;
    for (size_t i = 0; i < scores.size(); i++) {
        SimpleMove& m = list.Append();
        m.PieceIndex = uint8_t(100 + i);
        m.Piece = WN;
        m.From = squareT(i);
        m.To = squareT(i + 20);
        m.CapturedIndex = uint8_t(50 + i);
        m.Captured = EMPTY;
        m.Promotion = EMPTY;
        m.CaptureSquare = squareT(i + 20);
        m.SavedCastling = uint8_t(i);
        m.SavedEnPassant = NO_SQUARE;
        m.SavedFiftyMoveCounter = uint16_t(1000 + i);
        m.Score = scores[i];
    }
    return list;
}

// The original index of each entry, in list order; also checks that every
// field travelled with its entry.
std::vector<int> Order(const MoveList& list) {
    std::vector<int> out;
    for (uint32_t i = 0; i < list.Size(); i++) {
        const SimpleMove& m = list.Get(i);
        const int k = m.From;
        EXPECT_EQ(m.PieceIndex, 100 + k);
        EXPECT_EQ(m.To, k + 20);
        EXPECT_EQ(m.CapturedIndex, 50 + k);
        EXPECT_EQ(m.SavedFiftyMoveCounter, 1000 + k);
        out.push_back(k);
    }
    return out;
}

std::vector<int32_t> Scores(const MoveList& list) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < list.Size(); i++) out.push_back(list.Get(i).Score);
    return out;
}

TEST(MoveList, FindComparesFromToAndPromotion) {
    MoveList empty;
    SimpleMove probe{};
    EXPECT_EQ(empty.Find(probe), -1);

    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"), OK);
    MoveList list;
    pos.GenerateMoves(&list);
    probe.From = B7;
    probe.To = B8;
    const pieceT promos[4] = {QUEEN, ROOK, BISHOP, KNIGHT};
    for (int i = 0; i < 4; i++) {
        probe.Promotion = promos[i];
        EXPECT_EQ(list.Find(probe), i);
    }
    probe.Promotion = EMPTY;
    EXPECT_EQ(list.Find(probe), -1);
    // Piece, Captured and Score take no part in the comparison.
    probe.Promotion = KNIGHT;
    probe.Piece = BQ;
    probe.Captured = WR;
    probe.Score = 12345;
    EXPECT_EQ(list.Find(probe), 3);
    probe.To = A8;
    EXPECT_EQ(list.Find(probe), -1);
    // The first of two equal entries is found.
    list.Push(list.Get(0));
    probe.To = B8;
    probe.Promotion = QUEEN;
    EXPECT_EQ(list.Find(probe), 0);
}

TEST(MoveList, Sort) {
    MoveList list = Scored({5, 9, 9, 1});
    list.Sort();
    EXPECT_EQ(Scores(list), (std::vector<int32_t>{9, 9, 5, 1}));
    EXPECT_EQ(Order(list)[0], 1);  // the 9 that stood at entry 1 comes first

    MoveList negative = Scored({-3, 7, -2147483647 - 1, 2147483647, 0, -1});
    negative.Sort();
    EXPECT_EQ(Scores(negative), (std::vector<int32_t>{2147483647, 7, 0, -1, -3, -2147483647 - 1}));

    MoveList empty;
    empty.Sort();
    EXPECT_EQ(empty.Size(), 0u);
}

TEST(MoveList, FindBest) {
    MoveList list = Scored({7, 3, 4, 8, 8});
    list.FindBest(2);
    EXPECT_EQ(Order(list), (std::vector<int>{0, 1, 3, 2, 4}));  // the first 8 swapped with entry 2
    list.FindBest(4);                                           // the last entry: nothing to do
    EXPECT_EQ(Order(list), (std::vector<int>{0, 1, 3, 2, 4}));
    MoveList best = Scored({9, 3, 9});
    best.FindBest(0);  // a tie keeps the earlier entry
    EXPECT_EQ(Order(best), (std::vector<int>{0, 1, 2}));
    // Walking the list with FindBest leaves it sorted, like Sort.
    MoveList walk = Scored({2, -5, 11, 0, 11, 3});
    for (uint32_t i = 0; i < walk.Size(); i++) walk.FindBest(i);
    EXPECT_EQ(Scores(walk), (std::vector<int32_t>{11, 11, 3, 2, 0, -5}));
}

TEST(MoveList, MoveToFrontAndSwapWithFirst) {
    MoveList list = Scored({0, 0, 0, 0, 0});
    list.MoveToFront(3);
    EXPECT_EQ(Order(list), (std::vector<int>{3, 0, 1, 2, 4}));
    list.MoveToFront(0);
    EXPECT_EQ(Order(list), (std::vector<int>{3, 0, 1, 2, 4}));
    list.MoveToFront(4);
    EXPECT_EQ(Order(list), (std::vector<int>{4, 3, 0, 1, 2}));

    MoveList swap = Scored({0, 0, 0, 0, 0});
    swap.SwapWithFirst(3);
    EXPECT_EQ(Order(swap), (std::vector<int>{3, 1, 2, 0, 4}));
    swap.SwapWithFirst(0);
    EXPECT_EQ(Order(swap), (std::vector<int>{3, 1, 2, 0, 4}));
}

// Perft counts from the position it is given and leaves it as it was.
TEST(Perft, CountsAndRestoresThePosition) {
    Position pos;
    pos.StdStart();
    EXPECT_EQ(Perft(pos, 0), 1u);
    EXPECT_EQ(Perft(pos, 3), 8902u);
    ASSERT_EQ(pos.ReadFromFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"), OK);
    const PositionSnapshot before = Snapshot(pos);
    EXPECT_EQ(Perft(pos, 3), 97862u);
    EXPECT_TRUE(Snapshot(pos) == before);
}

}  // namespace
