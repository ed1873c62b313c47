// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Time budgets of setSearchTime for fixed time, classical controls,
// increment play and sudden death.
#include <gtest/gtest.h>

#include <memory>

#include "frontend/tolvane.h"

namespace {

struct Clocks {
    const char* name;
    bool fixed;
    uint32_t moves;      // moves per control
    uint32_t increment;  // seconds
    int32_t own;         // centiseconds
    uint16_t plyNumber;
    int32_t expectNormal, expectMin, expectMax;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Clocks& c, std::ostream* os) { *os << c.name; }

class SetSearchTimeTest : public ::testing::TestWithParam<Clocks> {
protected:
    void SetUp() override {
        initFrontEndState();
        engine = std::make_unique<Engine>();
    }
    std::unique_ptr<Engine> engine;
};

TEST_P(SetSearchTimeTest, GivesTheBudgetOfTheControl) {
    const Clocks& c = GetParam();
    fixedTime = c.fixed;
    movesPerControl = c.moves;
    incrementSeconds = c.increment;
    ownClock = c.own;
    engine->GamePosition().PlyNumber = c.plyNumber;
    setSearchTime(*engine);
    EXPECT_EQ(engine->Worker().limits.time, c.expectNormal);
    EXPECT_EQ(engine->Worker().limits.minTime, c.expectMin);
    EXPECT_EQ(engine->Worker().limits.maxTime, c.expectMax);
}

INSTANTIATE_TEST_SUITE_P(Controls, SetSearchTimeTest,
                         ::testing::Values(
                             // level 40 5 0 at the first move: 295 s usable over 40 moves.
                             Clocks{"Level40_5_Start", false, 40, 0, 30000, 0, 7375, 1843, 29500},
                             // 39 full moves played: the last move of the control gets it all.
                             Clocks{"Level40_LastMove", false, 40, 0, 30000, 78, 295000, 73750, 299900},
                             // One full move into the second control: 40 moves to go again.
                             Clocks{"Level40_SecondControl", false, 40, 0, 30000, 80, 7375, 1843, 29500},
                             // Black's ply does not count as a full move yet.
                             Clocks{"Level40_BlackFirstMove", false, 40, 0, 30000, 1, 7375, 1843, 29500},
                             // level 40 1 0 with 6 s left at the first move: 4 s usable over 40 moves.
                             Clocks{"Level40_1_SixSeconds", false, 40, 0, 600, 0, 100, 25, 400},
                             // 3 s left, 10 moves to go: half the clock is usable.
                             Clocks{"Classical_ThreeSeconds", false, 40, 0, 300, 60, 150, 37, 600},
                             // Between 4 s and 20 s, 2 s are kept back.
                             Clocks{"Classical_TenSeconds", false, 40, 0, 1000, 60, 800, 200, 3200},
                             // st 10: every limit is the fixed time, less 100 ms for the move to
                             // arrive in time.
                             Clocks{"Fixed10", true, 0, 0, 1000, 0, 9900, 9900, 9900},
                             // Fixed time wins over a control set before it.
                             Clocks{"FixedOverLevel", true, 40, 2, 500, 20, 4900, 4900, 4900},
                             // Under 0.2 s, half the time is kept back.
                             Clocks{"FixedTiny", true, 0, 0, 15, 0, 75, 75, 75},
                             // Increment play, 30 s and 2 s per move.
                             Clocks{"Increment_30s_2", false, 0, 2, 3000, 10, 2983, 745, 11932},
                             // Increment play with 1 s left and 5 s per move.
                             Clocks{"Increment_1s_5", false, 0, 5, 100, 10, 400, 100, 900},
                             // Sudden death, a minute left: a thirtieth.
                             Clocks{"SuddenDeath60", false, 0, 0, 6000, 30, 2000, 500, 8000}),
                         [](const ::testing::TestParamInfo<Clocks>& p) { return std::string(p.param.name); });

// A clock that is empty or already negative must still leave a search that
// can start and produce a move at once: every limit stays positive, and
// none is longer than a tenth of a second.
TEST_F(SetSearchTimeTest, EmptyOrNegativeClockStillGivesASearch) {
    const int32_t clocks[] = {0, 1, 5, -1, -500, -2000000000};
    for (bool fixed : {false, true})
        for (uint32_t moves : {0u, 40u})
            for (uint32_t inc : {0u, 3u})
                for (int32_t own : clocks) {
                    fixedTime = fixed;
                    movesPerControl = moves;
                    incrementSeconds = inc;
                    ownClock = own;
                    setSearchTime(*engine);
                    SCOPED_TRACE(testing::Message()
                                 << "fixed " << fixed << " moves " << moves << " inc " << inc << " clock " << own);
                    EXPECT_GT(engine->Worker().limits.time, 0);
                    EXPECT_GT(engine->Worker().limits.minTime, 0);
                    EXPECT_GT(engine->Worker().limits.maxTime, 0);
                    EXPECT_LE(engine->Worker().limits.minTime, engine->Worker().limits.time);
                    EXPECT_LE(engine->Worker().limits.time, 100);
                    EXPECT_LE(engine->Worker().limits.maxTime, 100);
                }
}

// Absurd values from the protocol must not overflow into negative limits.
TEST_F(SetSearchTimeTest, HugeClockValuesDoNotWrap) {
    ownClock = INT32_MAX;
    for (uint32_t inc : {0u, 1000000u, UINT32_MAX}) {
        incrementSeconds = inc;
        setSearchTime(*engine);
        EXPECT_GT(engine->Worker().limits.time, 0);
        EXPECT_GT(engine->Worker().limits.maxTime, 0);
    }
    incrementSeconds = 0;
    movesPerControl = UINT32_MAX;  // "level -1 ..." stored as unsigned
    setSearchTime(*engine);
    EXPECT_GT(engine->Worker().limits.time, 0);
}

// A later "time" replaces the clock also in fixed-time mode.
TEST_F(SetSearchTimeTest, TimeCommandReplacesFixedTime) {
    fixedTime = true;
    ownClock = 1000;
    setSearchTime(*engine);
    EXPECT_EQ(engine->Worker().limits.time, 9900);
    ownClock = 250;
    setSearchTime(*engine);
    EXPECT_EQ(engine->Worker().limits.time, 2400);
    EXPECT_EQ(engine->Worker().limits.maxTime, 2400);
}

}  // namespace
