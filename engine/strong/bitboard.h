// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Bitboards of the strong board: square sets in 64 bits (bit n is square
// n), their masks and bit tricks, and the attack tables. The leapers' are
// built at compile time; the sliders use magic bitboards (multipliers found
// once by a sparse random search, kept in bitboard.cpp), or the processor's
// PEXT where the build targets BMI2. The slider tables and the square-pair
// tables are filled once, by initBitboards().
#pragma once

#include <array>
#include <cstdint>

#if defined(__BMI2__) && (defined(__x86_64__) || defined(_M_X64))
#include <immintrin.h>
#define TOLVANE_STRONG_PEXT 1
#endif

#include "engine/strong/types.h"

namespace strong {

constexpr Bitboard FileABB = 0x0101010101010101ULL;
constexpr Bitboard FileBBB = FileABB << 1;
constexpr Bitboard FileGBB = FileABB << 6;
constexpr Bitboard FileHBB = FileABB << 7;
constexpr Bitboard Rank1BB = 0xFFULL;
constexpr Bitboard Rank2BB = Rank1BB << 8;
constexpr Bitboard Rank3BB = Rank1BB << 16;
constexpr Bitboard Rank4BB = Rank1BB << 24;
constexpr Bitboard Rank5BB = Rank1BB << 32;
constexpr Bitboard Rank6BB = Rank1BB << 40;
constexpr Bitboard Rank7BB = Rank1BB << 48;
constexpr Bitboard Rank8BB = Rank1BB << 56;
constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;

constexpr Bitboard squareBB(Square s) { return Bitboard(1) << s; }
constexpr Bitboard fileBB(int file) { return FileABB << file; }
constexpr Bitboard rankBB(int rank) { return Rank1BB << (8 * rank); }
constexpr bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }

// ---- Counting and scanning

// The portable count (additions within the word), also the reference the
// tests hold the processor's against.
constexpr int popCountSoftware(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
}

// The processor's instruction where the build targets it (x86-64 with
// POPCNT, or arm64, which always has one); the portable count elsewhere,
// as the compiler's builtin would call a library routine there.
#if defined(__POPCNT__) || defined(__aarch64__)
constexpr bool HardwarePopCount = true;
inline int popCount(Bitboard b) { return __builtin_popcountll(b); }
#else
constexpr bool HardwarePopCount = false;
inline int popCount(Bitboard b) { return popCountSoftware(b); }
#endif

// Lowest and highest square of a non-empty set.
inline Square lsb(Bitboard b) { return __builtin_ctzll(b); }
inline Square msb(Bitboard b) { return 63 ^ __builtin_clzll(b); }
// Removes the lowest square of a non-empty set and returns it.
inline Square popLsb(Bitboard& b) {
    const Square s = lsb(b);
    b &= b - 1;
    return s;
}

// ---- Shifts of whole sets

constexpr Bitboard shiftUp(Bitboard b) { return b << 8; }
constexpr Bitboard shiftDown(Bitboard b) { return b >> 8; }
// One step forward for colour c's pawns.
constexpr Bitboard pawnPush(Color c, Bitboard b) { return c == White ? b << 8 : b >> 8; }
// The squares colour c's pawns attack.
constexpr Bitboard pawnAttacksOf(Color c, Bitboard pawns) {
    return c == White ? ((pawns & ~FileABB) << 7) | ((pawns & ~FileHBB) << 9)
                      : ((pawns & ~FileABB) >> 9) | ((pawns & ~FileHBB) >> 7);
}

// ---- Attack tables

// The leapers' and pawns' attacks, computed by the compiler (usable at any
// moment, before main too).
extern const std::array<std::array<Bitboard, 64>, 2> pawnAttacks;
extern const std::array<Bitboard, 64> knightAttacks;
extern const std::array<Bitboard, 64> kingAttacks;
// The sliders' attacks on an empty board.
extern const std::array<Bitboard, 64> bishopRays;
extern const std::array<Bitboard, 64> rookRays;

// Filled by initBitboards(), with the slider tables.
extern Bitboard BetweenTable[64][64];
extern Bitboard LineTable[64][64];

// The squares strictly between a and b on their rank, file or diagonal;
// empty when they share none (or are neighbours).
inline Bitboard between(Square a, Square b) { return BetweenTable[a][b]; }
// The whole line (edge to edge) through a and b, both included; empty when
// they share none or are the same square.
inline Bitboard line(Square a, Square b) { return LineTable[a][b]; }
inline bool aligned(Square a, Square b, Square c) { return (LineTable[a][b] & squareBB(c)) != 0; }

// One slider's table for one square: the relevant occupancy (the rays
// without their last square), and where its attack sets start.
struct SliderSquare {
    Bitboard mask;
    Bitboard magic;
    const Bitboard* attacks;
    unsigned shift;
};

extern SliderSquare BishopTable[64];
extern SliderSquare RookTable[64];

// Fills the slider and square-pair tables once. Safe to call from several threads and as
// often as wanted; the board calls it whenever it is set up, and a static
// initialiser of bitboard.cpp calls it before main.
void initBitboards();

inline unsigned sliderIndex(const SliderSquare& t, Bitboard occupied) {
#ifdef TOLVANE_STRONG_PEXT
    return unsigned(_pext_u64(occupied, t.mask));
#else
    return unsigned(((occupied & t.mask) * t.magic) >> t.shift);
#endif
}

inline Bitboard bishopAttacks(Square s, Bitboard occupied) {
    const SliderSquare& t = BishopTable[s];
    return t.attacks[sliderIndex(t, occupied)];
}
inline Bitboard rookAttacks(Square s, Bitboard occupied) {
    const SliderSquare& t = RookTable[s];
    return t.attacks[sliderIndex(t, occupied)];
}
inline Bitboard queenAttacks(Square s, Bitboard occupied) {
    return bishopAttacks(s, occupied) | rookAttacks(s, occupied);
}

// The squares a piece of the type (not a pawn: its attacks depend on its
// colour) attacks from s with the given occupancy.
inline Bitboard attacks(PieceType type, Square s, Bitboard occupied) {
    switch (type) {
    case Knight: return knightAttacks[s];
    case Bishop: return bishopAttacks(s, occupied);
    case Rook: return rookAttacks(s, occupied);
    case Queen: return queenAttacks(s, occupied);
    case King: return kingAttacks[s];
    default: return 0;
    }
}

// ---- References for the tests

// Slider attacks by walking the rays square by square.
Bitboard slidingAttacksReference(PieceType type, Square s, Bitboard occupied);
// Slider attacks through the magic multipliers, in every build (a build
// with PEXT keeps a second table for them).
Bitboard magicBishopAttacks(Square s, Bitboard occupied);
Bitboard magicRookAttacks(Square s, Bitboard occupied);
constexpr bool UsesPext =
#ifdef TOLVANE_STRONG_PEXT
    true;
#else
    false;
#endif

}  // namespace strong
