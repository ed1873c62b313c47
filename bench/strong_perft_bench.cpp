// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Perft benchmark of the strong search's board: the runs of perft_bench
// (the start position to depth 6, the second position of the perft data
// file to depth 5), single-threaded, with the counts checked against the
// file, so that the two boards can be compared run for run. Each run is
// timed twice: by the board's Perft, which counts the legal moves at the
// last ply without making them, and making and unmaking every leaf move,
// as the classic board's perft does.
//
// Usage: strong_perft_bench [path to perft.epd]
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "board/epd.h"
#include "engine/strong/movegen.h"

namespace {

// Perft that makes and unmakes the moves of the last ply too.
uint64_t perftMakingLeaves(strong::Board& board, int depth) {
    strong::MoveBuffer moves;
    strong::GenerateLegal(board, moves);
    uint64_t total = 0;
    for (const strong::ScoredMove& sm : moves) {
        strong::StateInfo st;
        board.DoMove(sm.move, st);
        total += depth > 1 ? perftMakingLeaves(board, depth - 1) : 1;
        board.UndoMove(sm.move);
    }
    return total;
}

// Times one perft; returns false when the count differs from the file's.
bool run(const char* label, const PerftLine& line, int depth, bool makeLeaves) {
    strong::Board board;
    strong::StateInfo state;
    std::string error;
    if (!board.SetFEN(line.fen, state, &error)) {
        std::printf("# %s: FEN rejected (%s): %s\n", label, error.c_str(), line.fen.c_str());
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const uint64_t leaves = makeLeaves ? perftMakingLeaves(board, depth) : strong::Perft(board, depth);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const unsigned long long expected = line.LeavesAt(uint32_t(depth));
    std::printf("# %-14s depth %d: %12llu leaves  %7.3f s  %6.2f M leaves/s%s%s\n", label, depth,
                (unsigned long long)leaves, seconds, seconds > 0 ? leaves / seconds / 1e6 : 0.0,
                makeLeaves ? "  (every leaf made)" : "", leaves == expected ? "" : "  WRONG COUNT");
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
    std::printf("# strong board, %s sliders, %s popcount\n", strong::UsesPext ? "PEXT" : "magic",
                strong::HardwarePopCount ? "hardware" : "software");
    bool ok = true;
    for (const bool makeLeaves : {false, true}) {
        ok = run("start position", lines[0], 6, makeLeaves) && ok;
        ok = run("position 2", lines[1], 5, makeLeaves) && ok;
    }
    return ok ? 0 : 1;
}
