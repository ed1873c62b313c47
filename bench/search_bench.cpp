// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Search benchmark: searches the built-in benchmark set (engine/bench.h),
// each position to its depth in a fresh engine with a 16-megabyte table and
// no time limit, and prints the nodes, the time and the nodes per second of
// each and of the whole set. The node counts are deterministic: the search
// test pins them.
//
// Usage: search_bench [depth change, e.g. -1] [pruning] [threads] [classic|strong]
// With "pruning" as the second argument the searches use futility pruning
// ("-" leaves it off); the third is the number of search threads, the
// fourth the search (classic by default). The time
// is the time to reach the depth; with more than one thread the nodes are
// those of all threads and vary from run to run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/bench.h"

int main(int argc, char** argv) {
    const int depthChange = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool pruning = argc > 2 && std::strcmp(argv[2], "pruning") == 0;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    SearchKind kind = SearchKind::CLASSIC;
    if (argc > 4 && !parseSearchKind(argv[4], &kind)) {
        std::printf("# Unknown search: %s\n", argv[4]);
        return 1;
    }

    unsigned long long totalNodes = 0;
    double totalSeconds = 0;
    for (size_t i = 0; i < BenchSetSize; i++) {
        const BenchPosition& p = BenchSet[i];
        const auto start = std::chrono::steady_clock::now();
        const BenchResult r = RunBenchPosition(p, depthChange, pruning, uint32_t(threads < 1 ? 1 : threads), kind);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!r.ok) {
            std::printf("# FEN rejected: %s\n", p.fen);
            return 1;
        }
        std::printf("%-16s depth %2u  %-7s %6d  %10u nodes  %7.3f s  %9.0f nodes/s\n", p.name, unsigned(r.depth),
                    r.move, r.score, r.nodes, seconds, seconds > 0 ? r.nodes / seconds : 0.0);
        totalNodes += r.nodes;
        totalSeconds += seconds;
    }
    std::printf("Search: %s\n", searchKindName(kind));
    std::printf("Threads: %d\n", threads < 1 ? 1 : threads);
    std::printf("Total: %llu nodes  %.3f s  %.0f nodes/s\n", totalNodes, totalSeconds,
                totalSeconds > 0 ? totalNodes / totalSeconds : 0.0);
    return 0;
}
