// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Perft benchmark: times move generation with make and unmake on the start
// position to depth 6 and on the second position of the perft data file to
// depth 5, single-threaded, and checks the counts against the file.
//
// Usage: perft_bench [path to perft.epd]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/epd.h"
#include "board/movelist.h"
#include "board/position.h"

namespace {

// Times one perft; returns false when the count differs from the file's.
bool run(const char* label, const PerftLine& line, uint32_t depth) {
    Position pos;
    if (pos.ReadFromFEN(line.fen.c_str()) != OK) {
        std::printf("# %s: FEN rejected: %s\n", label, line.fen.c_str());
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const uint64_t leaves = Perft(pos, depth);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const unsigned long long expected = line.LeavesAt(depth);
    std::printf("# %-14s depth %u: %12llu leaves  %7.3f s  %6.2f M leaves/s%s\n", label, depth,
                (unsigned long long)leaves, seconds, seconds > 0 ? leaves / seconds / 1e6 : 0.0,
                leaves == expected ? "" : "  WRONG COUNT");
    return leaves == expected;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : TOLVANE_TEST_DATA "/perft.epd";
    const std::vector<PerftLine> lines = ReadPerftFile(path);
    if (lines.size() < 2) {
        std::printf("# cannot read the perft file %s\n", path);
        return 1;
    }
    bool ok = run("start position", lines[0], 6);
    ok = run("position 2", lines[1], 5) && ok;
    return ok ? 0 : 1;
}
