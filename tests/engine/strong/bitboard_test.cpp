// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong board's bitboards: the slider lookups (magic, PEXT where
// compiled) against the ray walk, the other attack tables against plain
// geometry, the square-pair tables, the two population counts, and the
// board's attackers against the classic board's attack test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/strong/board.h"
#include "support/testutil.h"

namespace {

using namespace strong;

int distance(Square a, Square b) { return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b))); }

// Every occupancy of every square's relevant squares (each line's last
// square aside), so that a magic multiplier with one collision fails.
TEST(StrongSliders, EveryOccupancyOfTheMaskMatchesTheRays) {
    initBitboards();
    for (Square s = 0; s < 64; s++) {
        for (const SliderSquare* table : {BishopTable, RookTable}) {
            const PieceType type = table == BishopTable ? Bishop : Rook;
            const Bitboard mask = table[s].mask;
            EXPECT_EQ(mask, slidingAttacksReference(type, s, 0) & ~((Rank1BB | Rank8BB) & ~rankBB(rankOf(s))) &
                                ~((FileABB | FileHBB) & ~fileBB(fileOf(s))))
                << "mask of square " << s;
            Bitboard subset = 0;
            do {
                const Bitboard want = slidingAttacksReference(type, s, subset);
                const Bitboard lookup = type == Bishop ? bishopAttacks(s, subset) : rookAttacks(s, subset);
                const Bitboard magic = type == Bishop ? magicBishopAttacks(s, subset) : magicRookAttacks(s, subset);
                ASSERT_EQ(lookup, want) << "square " << s << " type " << int(type) << " occupancy " << subset;
                ASSERT_EQ(magic, want) << "magic, square " << s << " type " << int(type) << " occupancy " << subset;
                subset = (subset - mask) & mask;
            } while (subset);
        }
    }
}

// Whole-board occupancies: the squares outside the masks must not change
// a lookup, and the queen is both sliders.
TEST(StrongSliders, RandomOccupanciesMatchTheRays) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; i++) {
        const Bitboard occupied = rng() & rng();  // about a quarter of the board
        const Square s = Square(rng() % 64);
        const Bitboard bishop = slidingAttacksReference(Bishop, s, occupied);
        const Bitboard rook = slidingAttacksReference(Rook, s, occupied);
        ASSERT_EQ(bishopAttacks(s, occupied), bishop);
        ASSERT_EQ(rookAttacks(s, occupied), rook);
        ASSERT_EQ(magicBishopAttacks(s, occupied), bishop);
        ASSERT_EQ(magicRookAttacks(s, occupied), rook);
        ASSERT_EQ(queenAttacks(s, occupied), bishop | rook);
        ASSERT_EQ(slidingAttacksReference(Queen, s, occupied), bishop | rook);
        ASSERT_EQ(attacks(Queen, s, occupied), bishop | rook);
    }
}

TEST(StrongAttacks, LeapersAndPawnsByGeometry) {
    for (Square s = 0; s < 64; s++) {
        Bitboard knight = 0, king = 0, whitePawn = 0, blackPawn = 0;
        for (Square t = 0; t < 64; t++) {
            const int df = std::abs(fileOf(t) - fileOf(s)), dr = rankOf(t) - rankOf(s);
            if (df * std::abs(dr) == 2) knight |= squareBB(t);
            if (t != s && distance(s, t) == 1) king |= squareBB(t);
            if (df == 1 && dr == 1) whitePawn |= squareBB(t);
            if (df == 1 && dr == -1) blackPawn |= squareBB(t);
        }
        EXPECT_EQ(knightAttacks[s], knight) << s;
        EXPECT_EQ(kingAttacks[s], king) << s;
        EXPECT_EQ(pawnAttacks[White][s], whitePawn) << s;
        EXPECT_EQ(pawnAttacks[Black][s], blackPawn) << s;
        EXPECT_EQ(attacks(Knight, s, ~Bitboard(0)), knight);
        EXPECT_EQ(attacks(King, s, ~Bitboard(0)), king);
    }
}

// between() and line() against the rays: b lies on a's empty-board rays
// exactly when the two share a line; the squares between are the ray from
// a stopped by b, less b.
TEST(StrongAttacks, SquarePairTables) {
    initBitboards();
    for (Square a = 0; a < 64; a++) {
        for (Square b = 0; b < 64; b++) {
            const bool diagonal = a != b && (slidingAttacksReference(Bishop, a, 0) & squareBB(b));
            const bool straight = a != b && (slidingAttacksReference(Rook, a, 0) & squareBB(b));
            const PieceType type = diagonal ? Bishop : Rook;
            if (!diagonal && !straight) {
                ASSERT_EQ(between(a, b), 0u) << a << " " << b;
                ASSERT_EQ(line(a, b), 0u) << a << " " << b;
                continue;
            }
            const Bitboard fromA = slidingAttacksReference(type, a, squareBB(b));
            const Bitboard fromB = slidingAttacksReference(type, b, squareBB(a));
            ASSERT_EQ(between(a, b), fromA & fromB) << a << " " << b;
            ASSERT_EQ(between(a, b), between(b, a));
            ASSERT_EQ(line(a, b) & squareBB(a), squareBB(a));
            ASSERT_EQ(line(a, b) & squareBB(b), squareBB(b));
            ASSERT_EQ(line(a, b), line(b, a));
            // The line runs from edge to edge: 8 squares on a rank or file,
            // the diagonal's length otherwise.
            if (straight) {
                ASSERT_EQ(popCount(line(a, b)), 8);
            }
            for (Square c = 0; c < 64; c++) {
                if (!(line(a, b) & squareBB(c))) continue;
                ASSERT_TRUE(c == a || (slidingAttacksReference(type, a, 0) & squareBB(c))) << a << " " << b << " " << c;
            }
        }
    }
    EXPECT_EQ(between(SqA1, SqH8), line(SqA1, SqH8) & ~squareBB(SqA1) & ~squareBB(SqH8));
    EXPECT_EQ(between(SqE1, SqH1), squareBB(SqF1) | squareBB(SqG1));
    EXPECT_EQ(between(SqE4, SqE5), 0u);
    EXPECT_EQ(line(SqB1, SqC2), line(SqH7, SqD3));
    EXPECT_EQ(popCount(line(SqB1, SqC2)), 7);
}

// The processor's count (or, in a build without it, the compiler's) and
// the portable one, against counting bit by bit.
TEST(StrongBits, PopCountsAgree) {
    std::mt19937_64 rng(11);
    auto naive = [](Bitboard b) {
        int n = 0;
        for (; b; b >>= 1) n += int(b & 1);
        return n;
    };
    for (int i = 0; i < 100000; i++) {
        // Sparse, dense and uniform words.
        const Bitboard b = i % 3 == 0 ? rng() & rng() & rng() : i % 3 == 1 ? rng() | rng() : rng();
        ASSERT_EQ(popCountSoftware(b), naive(b)) << b;
        ASSERT_EQ(popCount(b), naive(b)) << b;
        ASSERT_EQ(__builtin_popcountll(b), naive(b)) << b;
    }
    for (Square s = 0; s < 64; s++) {
        EXPECT_EQ(popCount(squareBB(s)), 1);
        EXPECT_EQ(popCountSoftware(~squareBB(s)), 63);
        EXPECT_EQ(lsb(squareBB(s) | squareBB(63)), s);
        EXPECT_EQ(msb(squareBB(s) | 1), s);
    }
    EXPECT_EQ(popCount(0), 0);
    EXPECT_EQ(popCountSoftware(~Bitboard(0)), 64);
    Bitboard b = squareBB(SqC3) | squareBB(SqH8);
    EXPECT_EQ(popLsb(b), SqC3);
    EXPECT_EQ(b, squareBB(SqH8));
}

// The attackers of every square, by colour, against the classic board's
// count (CalcAttacks, which leaves kings out) and its first-hit test, over
// the perft file's positions and those one move after them; the board is
// set up from the classic position, which checks that conversion as well.
TEST(StrongAttacks, AttackersMatchTheClassicBoard) {
    int positions = 0;
    ForEachNearbyPosition(1, [&](Position& pos, const std::string& where) {
        Board board;
        StateInfo state;
        std::string error;
        ASSERT_TRUE(board.SetFromPosition(pos, state, &error)) << where << ": " << error;
        for (Square s = 0; s < 64; s++) {
            for (Color c : {White, Black}) {
                const Bitboard attackers = board.AttackersTo(s) & board.Pieces(c);
                const colorT classic = c == White ? WHITE : BLACK;
                ASSERT_EQ(popCount(attackers & ~board.Pieces(King)), int(pos.CalcAttacks(classic, squareT(s), nullptr)))
                    << where << " square " << s << " colour " << int(c);
                ASSERT_EQ((attackers & ~board.Pieces(King)) != 0, pos.IsAttacked(classic, squareT(s)))
                    << where << " square " << s << " colour " << int(c);
                // The king's share by geometry, which the classic count leaves out.
                ASSERT_EQ((attackers & board.Pieces(King)) != 0, distance(board.KingSquare(c), s) == 1);
            }
        }
        positions++;
    });
    EXPECT_GT(positions, 2000);
}

}  // namespace
