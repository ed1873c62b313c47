// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings and square tables.
#include <gtest/gtest.h>

#include "board/common.h"
#include "board/position.h"
#include "board/sqlist.h"
#include "board/sqset.h"

namespace {

// Holds the number codes and lookup tables of the board to fixed values, since other code indexes
// these tables directly and depends on their order and on their off-board rows. Single entries are
// compared with literals, and the step table is also swept whole against DirectionOffset,
// DirectionReverse and square_Adjacent, so that the tables must agree with one another. The
// fixture holds no state, so the tests are independent and may run in any order.
struct CommonTest : ::testing::Test {};

TEST_F(CommonTest, SquareHelpers) {
    EXPECT_EQ(square_Make(7, 0), H1);
    EXPECT_EQ(square_Make(0, 7), A8);
    EXPECT_EQ(square_Color(A1), BLACK);
    EXPECT_EQ(square_Color(H1), WHITE);
    EXPECT_EQ(square_Color(A8), WHITE);
    // The number is the same all along a diagonal. The values here fit rank + file for the left
    // ones (a8: 7 + 0, h1: 0 + 7) and 7 + rank - file for the right ones (h1: 7 + 0 - 7 = 0, a8: 7
    // + 7 - 0 = 14).
    EXPECT_EQ(square_LeftDiag(A8), 7);
    EXPECT_EQ(square_LeftDiag(H1), 7);
    EXPECT_EQ(square_RightDiag(A1), 7);
    EXPECT_EQ(square_RightDiag(H8), 7);
    EXPECT_EQ(square_RightDiag(H1), 0);
    EXPECT_EQ(square_RightDiag(A8), 14);
    EXPECT_EQ(square_Distance(A1, H8), 7);
    EXPECT_EQ(square_Distance(E4, E4), 0);
    EXPECT_TRUE(square_Adjacent(E4, E4));
    // h1 is 7 and a2 is 8, so neighbouring numbers alone do not make neighbouring squares.
    EXPECT_FALSE(square_Adjacent(H1, A2));
    EXPECT_TRUE(square_IsKnightHop(G1, F3));
    EXPECT_FALSE(square_IsKnightHop(A1, A1));
    EXPECT_EQ(square_FlipFyle(A1), H1);
    EXPECT_EQ(square_FlipRank(C2), C7);
}

TEST_F(CommonTest, PieceAndCharHelpers) {
    // Neither the pawn letter nor a small letter names a piece here; both give EMPTY.
    EXPECT_EQ(piece_FromChar('P'), EMPTY);
    EXPECT_EQ(piece_FromChar('q'), EMPTY);
    EXPECT_EQ(piece_FromChar('N'), KNIGHT);
    // 64 is the answer for a character that is no file or rank; a capital file letter counts as
    // such.
    EXPECT_EQ(fyle_FromChar('A'), 64);
    EXPECT_EQ(rank_FromChar('9'), 64);
    EXPECT_EQ(rank_FromChar('1'), 0);
    EXPECT_EQ(piece_Color(EMPTY), NO_COLOR);
    EXPECT_EQ(piece_Color(BN), BLACK);
    EXPECT_EQ(piece_Type(BP), PAWN);
    EXPECT_EQ(piece_Make(BLACK, KNIGHT), 13);
    EXPECT_EQ(piece_Char(EMPTY), '.');
    EXPECT_EQ(piece_Char(BQ), 'q');
    EXPECT_EQ(piece_Char(WK), 'K');
    EXPECT_EQ(color_Flip(WHITE), BLACK);
    // The range includes 0, 3 and 7, which are not directions and must not count as diagonal.
    for (directionT d = 0; d <= 10; d++)
        EXPECT_EQ(direction_IsDiagonal(d), d == 5 || d == 6 || d == 9 || d == 10) << int(d);
}

TEST_F(CommonTest, StepAndEdgeTables) {
    EXPECT_EQ(SquareStep[H1][RIGHT], NO_SQUARE);
    EXPECT_EQ(SquareStep[H1][UP_RIGHT], NO_SQUARE);
    EXPECT_EQ(SquareStep[A8][UP], NO_SQUARE);
    EXPECT_EQ(SquareStep[H1][UP_LEFT], G2);
    EXPECT_EQ(SquareStep[A4][LEFT], NO_SQUARE);
    EXPECT_EQ(SquareStep[E4][DOWN_RIGHT], F3);
    EXPECT_EQ(SquareEdge[D4][UP_LEFT], A7);
    EXPECT_EQ(SquareEdge[A4][LEFT], A4);
    EXPECT_EQ(SquareEdge[A1][DOWN], A1);
    EXPECT_EQ(SquareEdge[A1][UP_RIGHT], H8);
    // The two rows past the board let an off-board square be looked up without a range check; the
    // result is again NO_SQUARE.
    for (int sq = 64; sq < 66; sq++)
        for (int d = 0; d < 11; d++) {
            EXPECT_EQ(SquareStep[sq][d], NO_SQUARE);
            EXPECT_EQ(SquareEdge[sq][d], NO_SQUARE);
        }
    for (int d : {0, 3, 7}) {
        EXPECT_EQ(SquareStep[E4][d], NO_SQUARE);
        EXPECT_EQ(SquareEdge[E4][d], NO_SQUARE);
        EXPECT_EQ(DirectionOffset[d], 0);
        EXPECT_EQ(DirectionReverse[d], NO_DIRECTION);
    }
    // Every step follows its offset and never wraps.
    for (int sq = 0; sq < 64; sq++)
        for (int d : {1, 2, 4, 5, 6, 8, 9, 10}) {
            squareT s = SquareStep[sq][d];
            if (s != NO_SQUARE) {
                EXPECT_EQ(int(s), sq + DirectionOffset[d]);
                // The offset alone would accept a wrap: h1 plus 1 is a2, which is the right number
                // but not an adjacent square.
                EXPECT_TRUE(square_Adjacent(squareT(sq), s));
                EXPECT_EQ(SquareStep[s][DirectionReverse[d]], sq);
            }
        }
}

TEST_F(CommonTest, HopAndStepLists) {
    const squareT a1[] = {C2, B3, NO_SQUARE};
    // The count includes the closing NO_SQUARE, which loops such as the one in ScanRank need in
    // order to stop. The order of the hops is fixed too, as the scan order of knights follows it.
    for (int i = 0; i < 3; i++) EXPECT_EQ(KnightHops[A1][i], a1[i]);
    const squareT d4[] = {C2, E2, B3, F3, B5, F5, C6, E6, NO_SQUARE};
    for (int i = 0; i < 9; i++) EXPECT_EQ(KnightHops[D4][i], d4[i]);
    const squareT k[] = {B1, A2, B2, NO_SQUARE};
    for (int i = 0; i < 4; i++) EXPECT_EQ(KingSteps[A1][i], k[i]);
    EXPECT_EQ(KnightHops[64][0], NO_SQUARE);
    EXPECT_EQ(KingSteps[65][0], NO_SQUARE);
}

TEST_F(CommonTest, DirectionTable) {
    EXPECT_EQ(SquareDirection[E1][E8], UP);
    EXPECT_EQ(SquareDirection[E1][H4], UP_RIGHT);
    EXPECT_EQ(SquareDirection[E1][F3], NO_DIRECTION);
    EXPECT_EQ(SquareDirection[E4][E4], NO_DIRECTION);
    EXPECT_EQ(SquareDirection[H8][A1], DOWN_LEFT);
    EXPECT_EQ(SquareDirection[E4][64], NO_DIRECTION);
    EXPECT_EQ(SquareDirection[65][E4], NO_DIRECTION);
}

TEST_F(CommonTest, SquareContainers) {
    SquareList list;
    EXPECT_EQ(list.Size(), 0u);
    list.Add(E4);
    list.Add(A1);
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Get(1), A1);
    list.Clear();
    EXPECT_EQ(list.Size(), 0u);

    SquareSet set;
    // These squares are 0, 31, 32 and 63: both ends of the board and both sides of the middle,
    // where a set kept in two 32-bit halves would go wrong first.
    for (squareT sq : {A1, H4, A5, H8}) set.Add(sq);
    for (int sq = 0; sq < 64; sq++)
        EXPECT_EQ(set.Contains(squareT(sq)), sq == A1 || sq == H4 || sq == A5 || sq == H8) << sq;
}

}  // namespace
