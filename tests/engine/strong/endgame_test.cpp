// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Endings against a lone king: bishop and knight drive it to a corner of the
// bishop's colour, other mating material to the edge, the attacking king
// comes close; endings without a mate are no win, and the others are left to
// the evaluation.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/strong/board.h"
#include "engine/strong/endgame.h"
#include "support/testutil.h"

namespace {

using namespace strong;

// The known ending's score for the side to move, or a failure when the
// board is none.
int Known(const std::string& fen) {
    Board board;
    StateInfo st;
    EXPECT_TRUE(board.SetFEN(fen, st)) << fen;
    int score = 0;
    EXPECT_TRUE(EvaluateKnownEnding(board, score)) << fen;
    return score;
}

bool IsKnown(const std::string& fen) {
    Board board;
    StateInfo st;
    EXPECT_TRUE(board.SetFEN(fen, st)) << fen;
    int score = 0;
    return EvaluateKnownEnding(board, score);
}

TEST(StrongEndings, BishopAndKnightDriveTheKingToTheBishopsCorner) {
    // A dark-squared bishop (c1) mates on a1 or h8, not on a8 or h1; the
    // same kings, knight and bishop, the lone king in each corner.
    const int right = Known("7k/8/8/8/8/8/8/K1B2N2 w - - 0 1");  // h8
    const int wrong = Known("k7/8/8/8/8/8/8/K1B2N2 w - - 0 1");  // a8
    EXPECT_GT(right, wrong);
    EXPECT_GT(wrong, KNOWN_WIN);
    // A light-squared bishop (f1) the other way round.
    EXPECT_GT(Known("k7/8/8/8/8/8/8/K2N1B2 w - - 0 1"), Known("7k/8/8/8/8/8/8/K2N1B2 w - - 0 1"));
    // Nearer the corner is better, and so is the attacking king nearer.
    EXPECT_GT(Known("6k1/8/8/8/8/8/8/K1B2N2 w - - 0 1"), Known("8/8/8/4k3/8/8/8/K1B2N2 w - - 0 1"));
    EXPECT_GT(Known("8/8/8/4k3/8/3K4/8/2B2N2 w - - 0 1"), Known("8/8/8/4k3/8/8/8/K1B2N2 w - - 0 1"));
    // From the defender's side it is the same score negated.
    EXPECT_EQ(Known("7k/8/8/8/8/8/8/K1B2N2 b - - 0 1"), -right);
}

TEST(StrongEndings, OtherMatesDriveToTheEdgeAndNoMateIsNoWin) {
    EXPECT_GT(Known("6k1/8/8/8/8/8/8/K6R w - - 0 1"), Known("8/8/8/4k3/8/8/8/K6R w - - 0 1"));
    EXPECT_GT(Known("8/8/8/4k3/8/8/8/KQ6 b - - 0 1"), -KNOWN_WIN - 2000);
    EXPECT_LT(Known("8/8/8/4k3/8/8/8/KQ6 b - - 0 1"), -KNOWN_WIN);
    // Bishops of both colours mate; of one colour, or two knights, they do not.
    EXPECT_GT(Known("8/8/8/4k3/8/8/8/K1B2B2 w - - 0 1"), KNOWN_WIN);
    EXPECT_EQ(Known("8/8/8/4k3/8/8/8/KB3B2 w - - 0 1"), 0);
    EXPECT_EQ(Known("8/8/8/4k3/8/8/8/KN3N2 w - - 0 1"), 0);
    // Not known: pawns, material on both sides, a lone minor piece.
    EXPECT_FALSE(IsKnown("8/8/8/4k3/8/8/4P3/K6R w - - 0 1"));
    EXPECT_FALSE(IsKnown("8/8/8/4k1r1/8/8/8/K6R w - - 0 1"));
    EXPECT_FALSE(IsKnown("8/8/8/4k3/8/8/8/KN6 w - - 0 1"));
}

// The search mates with bishop and knight from near the end
// as an outside engine counts it: a mate in 5).
TEST(StrongEndings, TheSearchFindsTheBishopAndKnightMate) {
    Engine engine;
    engine.SetSearchOptions({.kind = SearchKind::STRONG});
    engine.SetHashTableKilobytes(16 * 1024);
    SetEngineFEN(engine, "k7/2K5/8/2N5/8/8/8/5B2 w - - 0 1");
    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    const int32_t score = engine.Think(&list, DepthRequest(20));
    EXPECT_EQ(score, MATE_SCORE - 9) << score;
}

}  // namespace
