// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation and the quiescence search.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "support/testutil.h"

namespace {

class QuiesceTest : public ::testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<Engine>(); }

    void SetFen(const char* fen) {
        SetEngineFEN(*engine, fen);
        engine->Worker().ply = 0;
        engine->Worker().nodeCount = 1;  // not a multiple of 1024: no clock reading
        engine->Worker().isOutOfTime = false;
    }

    std::unique_ptr<Engine> engine;
};

struct SeeCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    int32_t value;
};

const SeeCase SEE_CASES[] = {
    // Early exits.
    {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 300},
    {"knight takes pawn defended by pawn", "4k3/8/4p3/3p4/8/4N3/8/4K3 w - - 0 1", "e3", "d5", -200},
    {"queen takes rook defended by bishop", "4k3/8/8/3r4/8/5b2/8/3QK3 w - - 0 1", "d1", "d5", -250},
    {"queen takes rook defended by knight", "4k3/8/8/3r4/8/4n3/8/3QK3 w - - 0 1", "d1", "d5", -250},
    {"queen takes knight defended by rook", "3rk3/8/8/3n4/8/8/8/3QK3 w - - 0 1", "d1", "d5", -350},
    {"bishop takes defended queen", "4k3/8/4p3/3q4/8/5B2/8/4K3 w - - 0 1", "f3", "d5", 600},
    {"king takes defended pawn", "8/8/3p4/4p3/4K3/8/8/7k w - - 0 1", "e4", "e5", 100},
    // Rooks get no early exit when winning: the exchange is played out.
    {"rook takes undefended queen", "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 900},
    {"rook takes defended queen", "4k3/8/4p3/3q4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 400},
    // Promotions: the pawn becomes a queen on the target square.
    {"pawn takes undefended knight on the last rank", "3n3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "d8", 1100},
    {"pawn takes rook on the last rank", "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "d8", 400},
    {"undefended promotion", "8/1P5k/8/8/8/8/8/4K3 w - - 0 1", "b7", "b8", 800},
    {"promotion a rook recaptures", "7r/1P5k/8/8/8/8/8/4K3 w - - 0 1", "b7", "b8", -100},
    {"black pawn takes a knight on the first rank", "4k3/8/8/8/8/8/6p1/4K2N b - - 0 1", "g2", "h1", 1100},
    // Kings recapture only where the other king does not guard the square.
    {"king recaptures", "8/8/4k3/4p3/8/8/8/4QK2 w - - 0 1", "e1", "e5", -800},
    {"both kings guard", "8/8/4k3/4p3/5K2/8/8/4Q3 w - - 0 1", "e1", "e5", 100},
    // X-rays: through the mover, behind a recapturing slider, behind a pawn.
    {"rook behind the capturing rook", "3r2k1/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", 300},
    {"queen behind the recapturing rook", "3q2k1/3r4/8/3p4/8/2N5/8/3RK3 w - - 0 1", "c3", "d5", -200},
    {"bishop behind the capturing pawn", "6k1/8/2p5/3n4/4P3/5B2/8/4K3 w - - 0 1", "e4", "d5", 300},
    {"bishop behind a recapturing pawn", "k6q/8/5b2/8/3n4/2P5/1B6/3RK3 w - - 0 1", "d1", "d4", 100},
    {"no bishop behind the pawn", "k6q/8/5b2/8/3n4/2P5/8/3RK3 w - - 0 1", "d1", "d4", 0},
    {"even exchange", "4k3/8/2p5/1n6/8/2N5/8/4K3 w - - 0 1", "c3", "b5", 0},
    {"black bishop takes a pawn defended by pawns", "4k3/8/8/2b5/3P4/4P3/8/R3K3 b - - 0 1", "c5", "d4", -200},
};

TEST_F(QuiesceTest, ExchangeValues) {
    for (const SeeCase& c : SEE_CASES) {
        SetFen(c.fen);
        PositionSnapshot before = Snapshot(engine->Worker().searchPos);
        EXPECT_EQ(engine->Worker().SEE(Sq(c.from), Sq(c.to)), c.value) << c.name;
        EXPECT_TRUE(Snapshot(engine->Worker().searchPos) == before) << c.name;
    }
}

// In check with no capturing evasion the capture search has nothing to
// try: it returns the stand-pat value clamped to the window. (The static
// evaluation may stop early on the window, so it is read with the same one.)
TEST_F(QuiesceTest, InCheckWithoutCapturesStandsPat) {
    const char* fen = "4k3/pppp4/8/8/8/8/PPPP4/r3K3 w - - 0 1";
    SetFen(fen);
    const int32_t s = engine->Worker().Score(-32000, 32000);
    const int32_t windows[][2] = {
        {-32000, 32000}, {s - 50, s + 50}, {s + 10, s + 60}, {s - 60, s - 10}, {s, s + 1}, {s - 1, s},
    };
    for (const auto& w : windows) {
        SetFen(fen);
        const int32_t sw = engine->Worker().Score(w[0], w[1]);
        const int32_t expected = sw >= w[1] ? w[1] : (sw > w[0] ? sw : w[0]);
        EXPECT_EQ(engine->Worker().Quiesce(w[0], w[1]), expected) << w[0] << " " << w[1];
        EXPECT_EQ(engine->Worker().nodeCount, 2u);
    }
}

// A stand-pat cut-off and a hopeless deficit both return before any capture.
TEST_F(QuiesceTest, EarlyReturnsSearchNothing) {
    const char* fen = "4k3/6pp/8/3n4/4P3/8/6PP/4K3 w - - 0 1";  // exd5 wins a knight (SEE 300)
    SetFen(fen);
    const int32_t s = engine->Worker().Score(-32000, 32000);

    // Stand pat reaches beta.
    {
        const int32_t alpha = s - 100, beta = s;
        SetFen(fen);
        ASSERT_GE(engine->Worker().Score(alpha, beta), beta);
        EXPECT_EQ(engine->Worker().Quiesce(alpha, beta), beta);
        EXPECT_EQ(engine->Worker().nodeCount, 2u);
    }
    // More than 1000 below alpha: no capture can be enough.
    {
        const int32_t alpha = s + 1500, beta = s + 3000;
        SetFen(fen);
        ASSERT_GT(alpha, engine->Worker().Score(alpha, beta) + 1000);
        EXPECT_EQ(engine->Worker().Quiesce(alpha, beta), alpha);
        EXPECT_EQ(engine->Worker().nodeCount, 2u);
    }
    // Delta pruning: winning the knight does not reach alpha.
    {
        const int32_t alpha = s + 450, beta = s + 1000;
        SetFen(fen);
        const int32_t sw = engine->Worker().Score(alpha, beta);
        ASSERT_GT(alpha, sw + 300 + 100);
        ASSERT_LE(alpha, sw + 1000);
        EXPECT_EQ(engine->Worker().Quiesce(alpha, beta), alpha);
        EXPECT_EQ(engine->Worker().nodeCount, 2u);
    }
    // With a window it can reach, the capture is searched.
    SetFen(fen);
    EXPECT_GT(engine->Worker().Quiesce(-32000, 32000), engine->Worker().Score(-32000, 32000));
    EXPECT_GT(engine->Worker().nodeCount, 2u);
}

TEST_F(QuiesceTest, LosingCapturesAreNotSearched) {
    SetFen("4k3/6pp/2p5/3p4/8/8/6PP/3QK3 w - - 0 1");  // Qxd5 loses the queen to c6
    const int32_t s = engine->Worker().Score(-32000, 32000);
    EXPECT_EQ(engine->Worker().Quiesce(-32000, 32000), s);
    EXPECT_EQ(engine->Worker().SEE(Sq("d1"), Sq("d5")), -800);
    EXPECT_EQ(engine->Worker().nodeCount, 2u);
}

TEST_F(QuiesceTest, OnlyQueenPromotionsAreSearched) {
    // bxa8 promotes in four ways; only the queen promotion is searched, and
    // after it Black has no capture.
    SetFen("r3k3/1P4pp/8/8/8/8/6PP/4K3 w - - 0 1");
    const PositionSnapshot before = Snapshot(engine->Worker().searchPos);
    engine->Worker().Quiesce(-32000, 32000);
    EXPECT_EQ(engine->Worker().nodeCount, 1u + 2u);
    EXPECT_TRUE(Snapshot(engine->Worker().searchPos) == before);
    EXPECT_EQ(engine->Worker().ply, 0u);
    EXPECT_EQ(engine->Worker().repStackSize, 0u);
}

TEST_F(QuiesceTest, DeepestPlyReturnsAlpha) {
    SetFen("4k3/6pp/8/3n4/4P3/8/6PP/4K3 w - - 0 1");
    engine->Worker().ply = 39;
    EXPECT_EQ(engine->Worker().Quiesce(-123, 456), -123);
    EXPECT_EQ(engine->Worker().nodeCount, 2u);
}

}  // namespace
