// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's statistics of moves, per search thread: which quiet
// moves cut off (by side, from and to), which did after a given move one and
// two plies before (continuation), which captures did (by piece, destination
// and victim), the refutation of each move (counter move), and how far the
// static evaluation missed the search's result for a pawn structure
// (correction). Every counter moves towards its bound by the share of the
// bound a change is ("gravity"), so it stays within the bound and recent
// results weigh more than old ones.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/strong/types.h"

namespace strong {

template <int BOUND>
struct StatEntry {
    int16_t value = 0;
    operator int() const { return value; }
    void Update(int bonus) {
        if (bonus > BOUND) bonus = BOUND;
        if (bonus < -BOUND) bonus = -BOUND;
        value = int16_t(value + bonus - value * std::abs(bonus) / BOUND);
    }
};

constexpr int HISTORY_BOUND = 16384;
constexpr int CAPTURE_HISTORY_BOUND = 16384;
constexpr int CONTINUATION_BOUND = 16384;

// Quiet moves by side to move, from and to.
struct ButterflyHistory {
    StatEntry<HISTORY_BOUND> table[2][64][64];
    StatEntry<HISTORY_BOUND>& At(Color c, Move m) { return table[c][m.From()][m.To()]; }
};

// Captures by moving piece, destination and the type of the piece taken.
struct CaptureHistory {
    StatEntry<CAPTURE_HISTORY_BOUND> table[16][64][8];
    StatEntry<CAPTURE_HISTORY_BOUND>& At(Piece moved, Square to, PieceType captured) {
        return table[moved][to][captured];
    }
};

// The history of a move by piece and destination, after one given move.
struct PieceToHistory {
    StatEntry<CONTINUATION_BOUND> table[16][64];
    StatEntry<CONTINUATION_BOUND>& At(Piece p, Square to) { return table[p][to]; }
};

// A PieceToHistory for every earlier move by its piece and destination.
struct ContinuationHistory {
    PieceToHistory table[16][64];
    PieceToHistory& At(Piece p, Square to) { return table[p][to]; }
};

// The refutation of each move, by its piece and destination.
struct CounterMoves {
    Move table[16][64];
    Move& At(Piece p, Square to) { return table[p][to]; }
};

// The static evaluation's error by pawn structure, for each side to move,
// in units of CORRECTION_GRAIN of a centipawn.
struct CorrectionHistory {
    static constexpr int SIZE = 16384;
    static constexpr int GRAIN = 256;
    static constexpr int BOUND = 256 * 32;  // the correction stays within 32 centipawns... of grain units
    int16_t table[2][SIZE];
    int16_t& At(Color c, uint64_t pawnKey) { return table[c][pawnKey & (SIZE - 1)]; }
};

// All of a thread's statistics; cleared for a new game, kept between moves.
struct Histories {
    ButterflyHistory main;
    CaptureHistory captures;
    // Continuation histories, by whether the earlier position was in check
    // and whether its move was a capture.
    ContinuationHistory continuation[2][2];
    CounterMoves counters;
    CorrectionHistory correction;

    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

}  // namespace strong
