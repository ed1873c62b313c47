// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's evaluation on the classic board's Position, for the
// strong search that still plays on it: the same terms, weights and trace
// as the evaluation of the strong board (evaluate.h), which gives the same
// scores and counts.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "engine/strong/evaluate.h"

namespace strong_eval {

// The pawn-only terms of recent pawn structures (White's less Black's),
// with their passed pawns, by pawn key and pawn counts.
struct PawnEntry {
    uint64_t passed;
    uint32_t key;
    int32_t mg, eg;
    uint16_t counts;
};

struct PawnCache {
    static constexpr uint32_t SIZE = 1u << 14;
    PawnEntry entries[SIZE] = {};
};

// The score of pos in centipawns for the side to move, by the given
// weights. With a trace, also fills it (and leaves the cache alone).
int32_t Evaluate(const Position& pos, const Weight* weights = Weights, Trace* trace = nullptr,
                 PawnCache* cache = nullptr);

}  // namespace strong_eval
