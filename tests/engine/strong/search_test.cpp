// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search through the engine: exact mate distances, the rules of
// the game it counts, several lines, threads, and its table.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/strong/search.h"
#include "engine/strong/tt.h"
#include "support/testutil.h"

namespace {

struct StrongResult {
    int32_t score;
    std::string move;
};

// A search of the strong kind on a fresh engine.
StrongResult SearchStrong(const char* fen, const SearchRequest& request, uint32_t threads = 1,
                          Engine* reuse = nullptr) {
    Engine fresh;
    Engine& engine = reuse != nullptr ? *reuse : fresh;
    engine.SetSearchOptions({.kind = SearchKind::STRONG});
    engine.SetHashTableKilobytes(16 * 1024);
    engine.SetThreads(threads);
    SetEngineFEN(engine, fen);
    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    StrongResult r;
    r.score = engine.Think(&list, request);
    r.move = list.Size() > 0 ? MoveCoordinates(list.Get(0)) : "-";
    return r;
}

// The score of a mate in n moves (2n - 1 plies), from the mover's side.
int32_t MateIn(int n) { return MATE_SCORE - (2 * n - 1); }

// Mates in one to five moves (the distances checked by an outside engine):
// the search reports the true distance, whatever re-searches its windows
// needed, and plays the move that keeps it. It goes on until the mate is
// no further than half the depth searched, so a depth limit beyond that is
// never reached.
TEST(StrongSearch, MatesAreReportedAtTheirTrueDistance) {
    const struct {
        const char* fen;
        int moves;
        uint32_t depth;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, 40},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 2, 40},
        {"r1bq1r1k/1pp1Np1p/p2p2pQ/4R3/n7/8/PPPP1PPP/R1B3K1 w - - 0 1", 2, 40},
        {"8/8/8/8/2Q5/8/1k6/3K4 w - - 0 1", 3, 40},
        {"8/1k2K3/8/8/2Q5/8/8/8 w - - 0 1", 4, 40},
        {"8/8/5K2/Q7/8/8/8/7k w - - 0 1", 5, 40},
    };
    for (const auto& c : cases) {
        const StrongResult r = SearchStrong(c.fen, DepthRequest(c.depth));
        EXPECT_EQ(r.score, MateIn(c.moves)) << c.fen;
        // The side that is mated sees the same distance.
        Engine engine;
        engine.SetSearchOptions({.kind = SearchKind::STRONG});
        engine.SetHashTableKilobytes(16 * 1024);
        SetEngineFEN(engine, c.fen);
        MoveList list;
        engine.GamePosition().GenerateMoves(&list);
        engine.Think(&list, DepthRequest(c.depth));
        engine.PlayMove(list.Get(0));
        MoveList replies;
        engine.GamePosition().GenerateMoves(&replies);
        if (c.moves == 1) {
            EXPECT_EQ(replies.Size(), 0u) << c.fen << ": the move played mates";
            continue;
        }
        EXPECT_EQ(engine.Think(&replies, DepthRequest(c.depth)), -(MATE_SCORE - 2 * (c.moves - 1))) << c.fen;
    }
}

// A mate proven shorter than the depth reached ends the search: it cannot
// come closer.
TEST(StrongSearch, AProvenMateEndsTheDeepening) {
    Engine engine;
    SearchStrong("7k/8/Q7/Q7/Q7/Q7/Q7/1QQQQ1K1 w - - 0 1", DepthRequest(30), 1, &engine);
    EXPECT_LE(engine.FinishedDepth(), 2u);
    EXPECT_FALSE(engine.WasStopped());
}

// The fifty-move rule counts the plies the position arrived with: a rook up
// with 99 plies gone is a draw, with none gone a win.
TEST(StrongSearch, TheFiftyMoveCountOfTheGivenPositionCounts) {
    const StrongResult fresh = SearchStrong("8/8/8/8/8/5k2/8/5K1R w - - 0 80", DepthRequest(6));
    EXPECT_GT(fresh.score, 300);
    const StrongResult spent = SearchStrong("8/8/8/8/8/5k2/8/5K1R w - - 99 80", DepthRequest(6));
    EXPECT_EQ(spent.score, 0);
}

// Several lines: each its own first move, best first.
TEST(StrongSearch, SeveralLinesComeBestFirst) {
    Engine engine;
    SearchRequest request = DepthRequest(6);
    request.lines = 3;
    SearchStrong("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", request, 1, &engine);
    const int32_t* scores;
    const PVLine* lines;
    uint32_t depth;
    ASSERT_EQ(engine.CompletedLines(&scores, &lines, &depth), 3u);
    EXPECT_EQ(depth, 6u);
    for (int k = 0; k < 3; k++) ASSERT_GT(lines[k].length, 0u) << k;
    EXPECT_GE(scores[0], scores[1]);
    EXPECT_GE(scores[1], scores[2]);
    EXPECT_FALSE(lines[0].moves[0].SameMove(lines[1].moves[0]));
    EXPECT_FALSE(lines[1].moves[0].SameMove(lines[2].moves[0]));
    EXPECT_TRUE(engine.GetPV()->moves[0].SameMove(lines[0].moves[0]));
}

// Four threads: the helpers search too, and the move is a legal one with a
// sane score.
TEST(StrongSearch, HelperThreadsShareTheSearch) {
    Engine engine;
    const StrongResult r = SearchStrong("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
                                        DepthRequest(8), 4, &engine);
    EXPECT_GT(r.score, -MATE_REPORT_BOUND);
    EXPECT_LT(r.score, MATE_REPORT_BOUND);
    ASSERT_GT(engine.GetPV()->length, 0u);
    EXPECT_EQ(MoveCoordinates(engine.GetPV()->moves[0]), r.move);
    EXPECT_TRUE(engine.GamePosition().IsLegalMove(const_cast<SimpleMove&>(engine.GetPV()->moves[0])));
    EXPECT_FALSE(engine.HelpersRunning());
}

// The table checks the whole 64-bit key: positions whose keys differ only in
// their high or only in their low bits never take each other's entries,
// even in a table of one bucket.
TEST(StrongTable, TheWholeKeyIsChecked) {
    strong::TranspositionTable table;
    ASSERT_TRUE(table.Resize(64));
    const uint64_t a = 0x0123456789ABCDEFull;
    const uint64_t keys[] = {a, a ^ (1ull << 63), a ^ (1ull << 32), a ^ 1};
    strong::TTData d{};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_FALSE(table.Probe(keys[i], d)) << i;
        table.Store(keys[i], int16_t(100 + i), int16_t(i), uint16_t(i + 1), 5, strong::BoundExact, false);
    }
    for (size_t i = 0; i < 4; i++) {
        ASSERT_TRUE(table.Probe(keys[i], d)) << i;
        EXPECT_EQ(d.score, int16_t(100 + i));
        EXPECT_EQ(d.move, uint16_t(i + 1));
        EXPECT_EQ(d.depth, 5);
        EXPECT_EQ(d.bound, strong::BoundExact);
    }
    // A fifth key takes the place of one of them, and never reads as another.
    const uint64_t e = a ^ (1ull << 40);
    table.Store(e, 7, 0, 9, 1, strong::BoundUpper, false);
    ASSERT_TRUE(table.Probe(e, d));
    EXPECT_EQ(d.score, 7);
    int found = 0;
    for (uint64_t k : keys)
        if (table.Probe(k, d)) found++;
    EXPECT_EQ(found, 3);
}

// Replacement keeps deep results of this search over shallow or old ones,
// and a new search's entries count the table as full again.
TEST(StrongTable, DeepAndRecentEntriesStay) {
    strong::TranspositionTable table;
    ASSERT_TRUE(table.Resize(64));
    strong::TTData d{};
    for (int i = 0; i < 4; i++) table.Store(1000 + uint64_t(i), 0, 0, 0, 10 - i, strong::BoundLower, false);
    table.Store(2000, 0, 0, 0, 1, strong::BoundLower, false);
    EXPECT_FALSE(table.Probe(1003, d)) << "the shallowest went";
    EXPECT_TRUE(table.Probe(1000, d));
    EXPECT_TRUE(table.Probe(2000, d));
    table.NewSearch();
    table.Store(3000, 0, 0, 0, 2, strong::BoundLower, false);
    EXPECT_TRUE(table.Probe(1000, d)) << "a deep entry outlives one search";
    EXPECT_TRUE(table.Probe(3000, d));
}

}  // namespace
