// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed benchmark set: positions with their search depths, searched in
// fresh engines with fixed settings. Its node total is deterministic, so it
// compares machines and shows at once any change of search behaviour; the
// "bench" command, the search_bench program and the search tests share it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"

struct BenchPosition {
    const char* name;
    const char* fen;
    uint32_t depth;
};

extern const BenchPosition BenchSet[];
extern const size_t BenchSetSize;

// The strong search goes deeper in the same time: it searches each
// position this much deeper, so that its count and its speed mean something.
constexpr uint32_t STRONG_BENCH_EXTRA_DEPTH = 5;
inline uint32_t BenchDepth(const BenchPosition& p, SearchKind kind) {
    return p.depth + (kind == SearchKind::STRONG ? STRONG_BENCH_EXTRA_DEPTH : 0);
}

// The transposition table of every bench search, in kilobytes.
constexpr uint32_t BENCH_HASH_KILOBYTES = 16 * 1024;

struct BenchResult {
    bool ok;  // false when the FEN was rejected (never for the built-in set)
    uint32_t nodes;
    int32_t score;
    uint32_t depth;  // the depth searched
    char move[16];   // the best move in standard algebraic notation, or "-"
};

// Searches one position the way the benchmark does: a fresh engine with a
// table of BENCH_HASH_KILOBYTES, the default search options (internal
// iterative deepening on; futility pruning off unless asked for), no time
// limit and the position's depth for that search (BenchDepth) plus
// depthChange (at least 1), with the
// search of the given kind.
BenchResult RunBenchPosition(const BenchPosition& position, int depthChange = 0, bool pruning = false,
                             uint32_t threads = 1, SearchKind kind = SearchKind::CLASSIC);
