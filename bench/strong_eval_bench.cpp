// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Strong evaluation benchmark: the hand-written evaluation of the strong
// board (strong::Evaluate) on the positions of the perft file and of the
// search benchmark set, each followed by every position one move on (as a
// search meets them: the pawn structure mostly stays), all scored once a
// round. It prints the evaluations, the sum of their scores and the CPU time
// of one evaluation.
//
// Usage: strong_eval_bench [rounds] [cache|nocache]
// (5000 rounds, through a pawn cache by default). Instructions per
// evaluation: run it under callgrind with the given rounds and with 0
// rounds (the set-up alone), and divide the difference by the evaluations.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/bench.h"
#include "engine/strong/board.h"
#include "engine/strong/evaluate.h"

namespace {

// The FENs of the perft file and the search benchmark set.
std::vector<std::string> startFens() {
    std::vector<std::string> out;
    std::ifstream in(TOLVANE_TEST_DATA "/perft.epd");
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find(" ;")));
    for (size_t i = 0; i < BenchSetSize; i++) out.push_back(BenchSet[i].fen);
    return out;
}

// Calls fn on each start position and each position one move after it.
template <typename Fn>
void forEachPosition(Fn fn) {
    for (const std::string& fen : startFens()) {
        Position pos;
        if (pos.ReadFromFEN(fen.c_str()) != OK) continue;
        fn(pos);
        MoveList list;
        pos.GenerateMoves(&list);
        for (uint32_t i = 0; i < list.Size(); i++) {
            Position child;
            child.CopyFrom(pos);
            SimpleMove m = list.Get(i);
            child.DoSimpleMove(m);
            fn(child);
        }
    }
}

// The strong board keeps its state apart.
struct BoardSample {
    strong::StateInfo state;
    strong::Board board;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string cache = argc > 2 ? argv[2] : "cache";
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
    if ((cache != "cache" && cache != "nocache") || rounds < 0) {
        std::fprintf(stderr, "usage: strong_eval_bench [rounds] [cache|nocache]\n");
        return 2;
    }
    const bool cached = cache == "cache";
    std::vector<std::unique_ptr<BoardSample>> boards;
    forEachPosition([&](const Position& pos) {
        auto s = std::make_unique<BoardSample>();
        if (s->board.SetFromPosition(pos, s->state)) boards.push_back(std::move(s));
    });
    if (boards.empty()) {
        std::fprintf(stderr, "strong_eval_bench: no positions\n");
        return 1;
    }
    auto boardCache = std::make_unique<strong::PawnCache>();
    long long sum = 0;
    const std::clock_t start = std::clock();
    for (int r = 0; r < rounds; r++)
        for (const auto& s : boards) sum += strong::Evaluate(s->board, cached ? boardCache.get() : nullptr);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    const double evaluations = double(boards.size()) * rounds;
    std::printf("Evaluation: strong board, %s\n", cached ? "pawn cache" : "no pawn cache");
    std::printf("Positions: %zu, rounds: %d, evaluations: %.0f\n", boards.size(), rounds, evaluations);
    std::printf("Sum of scores: %lld\n", sum);
    std::printf("Time: %.3f s, %.1f ns per evaluation\n", seconds, evaluations > 0 ? seconds * 1e9 / evaluations : 0);
    return 0;
}
