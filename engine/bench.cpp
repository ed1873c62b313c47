// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed benchmark set and the search of one of its positions.
#include "engine/bench.h"

#include <cstring>
#include <memory>

// Holds the positions with their base depths and runs one of them through a newly built engine. A
// run parses the FEN, settles the depth, configures the engine and passes the root moves to the
// search, then takes the best move from the front of that same list. A refused FEN ends the run
// before an engine is built.
const BenchPosition BenchSet[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6},
    {"rook ending", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 9},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6},
    {"pawn on d7", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 7},
    {"symmetrical", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 7},
    {"sicilian", "r1bqkb1r/pp3ppp/2nppn2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6", 7},
    {"queen's gambit", "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4", 7},
    {"yugoslav", "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9", 7},
    {"pawn ending", "8/8/1p3k2/1P6/2P2K2/8/8/8 w - - 0 1", 12},
    {"back-rank mate", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 6},
    {"king and pawn", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", 12},
};
// Computed here because the header declares the array without a bound, so sizeof works only beside
// the initialiser.
const size_t BenchSetSize = sizeof BenchSet / sizeof BenchSet[0];

BenchResult RunBenchPosition(const BenchPosition& position, int depthChange, bool pruning, uint32_t threads,
                             SearchKind kind) {
    BenchResult result{};
    // With ok already zeroed by result{}, the early return below reports failure and still has a
    // printable move.
    std::strcpy(result.move, "-");
    Position pos;
    if (pos.ReadFromFEN(position.fen) != OK) return result;
    // Signed, so that a negative depthChange can pass below zero before the clamp: depth 6 with
    // change -8 gives -2, searched as 1.
    const int depth = int(BenchDepth(position, kind)) + depthChange;
    result.depth = depth < 1 ? 1 : uint32_t(depth);

    auto engine = std::make_unique<Engine>();
    engine->SetHashTableKilobytes(BENCH_HASH_KILOBYTES);
    SearchOptions options;
    options.pruning = pruning;
    options.kind = kind;
    engine->SetSearchOptions(options);
    engine->SetThreads(threads);
    engine->SetPosition(&pos);
    MoveList list;
    pos.GenerateMoves(&list);
    SearchRequest request;
    request.limits = SearchLimits::Time(0x7FFFFFFF, result.depth);
    result.score = engine->Think(&list, request);
    result.nodes = engine->TotalNodes();  // the main thread's alone with one thread
    // In mate or stalemate the list is empty and the "-" stays.
    if (list.Size() > 0) pos.WriteSAN(list.Get(0), result.move);
    result.ok = true;
    return result;
}
