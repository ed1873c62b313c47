// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong board's Zobrist keys: splitmix64 outputs from a fixed seed,
// computed by the compiler. The material key reuses the piece-square keys,
// with the count of a piece kind in place of the square.
#pragma once

#include "engine/strong/types.h"

namespace strong {

struct ZobristKeys {
    Key psq[PieceCount][64];  // rows of codes that are no piece stay 0
    Key enPassant[8];         // by file
    Key castling[16];         // by the set of rights: the sum of the four single keys
    Key side;                 // Black to move
};

constexpr ZobristKeys makeZobristKeys() {
    ZobristKeys z{};
    uint64_t state = 0x546F6C76616E6534ULL;
    auto next = [&state]() {
        uint64_t x = (state += 0x9E3779B97F4A7C15ULL);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    };
    for (int p = 0; p < PieceCount; p++) {
        const PieceType t = typeOf(Piece(p));
        if (t == NoType || t > King) continue;
        for (int s = 0; s < 64; s++) z.psq[p][s] = next();
    }
    for (int f = 0; f < 8; f++) z.enPassant[f] = next();
    Key single[4] = {};
    for (Key& k : single) k = next();
    for (int rights = 0; rights < 16; rights++) {
        for (int i = 0; i < 4; i++)
            if (rights & (1 << i)) z.castling[rights] ^= single[i];
    }
    z.side = next();
    return z;
}

inline constexpr ZobristKeys Zobrist = makeZobristKeys();

}  // namespace strong
