// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The "bench" command: the fixed benchmark set searched as the search_bench
// program does, with the total nodes, the time and the nodes per second.
// The node total is the same on every machine and build; only a change of
// search behaviour moves it.
#include <cinttypes>

#include "engine/bench.h"
#include "frontend/tolvane.h"

std::string benchUsage() {
    return "bench [depth] [classic|strong], with a depth of 1 to " +
           std::to_string(Engine::MaxDepth(SearchKind::CLASSIC)) + " (classic) or 1 to " +
           std::to_string(Engine::MaxDepth(SearchKind::STRONG)) + " (strong)";
}

void runBench(uint32_t depth, SearchKind kind) {
    output("# Search: %s.\n", searchKindName(kind));
    Timer timer;
    uint64_t nodes = 0;
    for (size_t i = 0; i < BenchSetSize; i++) {
        const BenchPosition& p = BenchSet[i];
        const BenchResult r =
            RunBenchPosition(p, depth == 0 ? 0 : int(depth) - int(BenchDepth(p, kind)), false, 1, kind);
        output("# %-16s depth %2u  %-7s %6d %10u nodes\n", p.name, unsigned(r.depth), r.move, int(r.score),
               unsigned(r.nodes));
        nodes += r.nodes;
    }
    const int32_t ms = timer.MilliSecs();
    const uint64_t nps = ms > 0 ? nodes * 1000 / uint64_t(ms) : 0;
    output("Nodes: %" PRIu64 "  Time: %u.%03u s  NPS: %" PRIu64 "\n", nodes, unsigned(ms / 1000), unsigned(ms % 1000),
           nps);
}
