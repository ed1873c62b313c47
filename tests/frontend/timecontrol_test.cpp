// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Time budgets of setSearchTime for fixed time, classical controls,
// increment play and sudden death.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "frontend/tolvane.h"

namespace {

struct Clocks {
    const char* name;
    bool fixed;
    uint32_t moves;       // moves per control
    int64_t incrementMs;  // increment
    int32_t base;         // centiseconds: the base time of "level"
    int32_t own;          // centiseconds
    uint16_t plyNumber;
    int32_t expectNormal, expectMin, expectMax;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Clocks& c, std::ostream* os) { *os << c.name; }

class SetSearchTimeTest : public ::testing::TestWithParam<Clocks> {
protected:
    FrontEndState state;  // the front end's state, as the program hands it on
    void SetUp() override {
        config = ConfigRecord{};
        engine = std::make_unique<Engine>();
    }
    void SetClocks(bool fixed, uint32_t moves, int64_t incrementMs, int32_t base, int32_t own) {
        state.clocks.fixedTime = fixed;
        state.clocks.movesPerControl = moves;
        state.clocks.incrementMillis = incrementMs;
        state.clocks.incrementSeconds = uint32_t(incrementMs / 1000);
        state.clocks.controlBase = base;
        state.clocks.ownClock = own;
    }
    std::unique_ptr<Engine> engine;
};

// With the default move overhead of 30 ms.
TEST_P(SetSearchTimeTest, GivesTheBudgetOfTheControl) {
    const Clocks& c = GetParam();
    SetClocks(c.fixed, c.moves, c.incrementMs, c.base, c.own);
    engine->GamePosition().PlyNumber = c.plyNumber;
    setSearchTime(engine->Worker().limits, *engine, state.clocks);
    EXPECT_EQ(engine->Worker().limits.time, c.expectNormal);
    EXPECT_EQ(engine->Worker().limits.minTime, c.expectMin);
    EXPECT_EQ(engine->Worker().limits.maxTime, c.expectMax);
}

INSTANTIATE_TEST_SUITE_P(Controls, SetSearchTimeTest,
                         ::testing::Values(
                             // level 40 5 0 at the first move: 300 s less 30 ms less the 15 s
                             // reserve (a twentieth of the base) over 40 moves.
                             Clocks{"Level40_5_Start", false, 40, 0, 30000, 30000, 0, 7124, 1781, 28496},
                             // 39 full moves played: the last move of the control may use all but
                             // the reserve, even on a hard move.
                             Clocks{"Level40_LastMove", false, 40, 0, 30000, 30000, 78, 284970, 71242, 284970},
                             // One full move into the second control: 40 moves to go again.
                             Clocks{"Level40_SecondControl", false, 40, 0, 30000, 30000, 80, 7124, 1781, 28496},
                             // Black's ply does not count as a full move yet.
                             Clocks{"Level40_BlackFirstMove", false, 40, 0, 30000, 30000, 1, 7124, 1781, 28496},
                             // level 40 1 0 with 6 s left: the 3 s reserve stays.
                             Clocks{"Level40_1_SixSeconds", false, 40, 0, 6000, 600, 0, 74, 18, 296},
                             // level 40 0:20 0 with 3 s left and one move to go: 1 s is kept, and
                             // at most half the clock goes on the move, as it always did.
                             Clocks{"Level40_20s_LastMove", false, 40, 0, 2000, 300, 78, 1485, 371, 1970},
                             // Below the reserve, a small share of what is left.
                             Clocks{"Classical_InsideTheReserve", false, 40, 0, 30000, 300, 60, 371, 92, 371},
                             // 10 s left of a minute, 10 moves to go: the 3 s reserve stays.
                             Clocks{"Classical_TenSeconds", false, 40, 0, 6000, 1000, 60, 697, 174, 2788},
                             // Between 4 s and 20 s a classical control keeps at least 2 s back.
                             Clocks{"Classical_TenSecondsOfTwenty", false, 40, 0, 2000, 1000, 60, 797, 199, 3188},
                             // st 10: every limit is the fixed time, less 100 ms and the overhead
                             // for the move to arrive in time.
                             Clocks{"Fixed10", true, 0, 0, 0, 1000, 0, 9870, 9870, 9870},
                             // Fixed time wins over a control set before it.
                             Clocks{"FixedOverLevel", true, 40, 2000, 30000, 500, 20, 4870, 4870, 4870},
                             // Under 0.2 s, half the time is kept back.
                             Clocks{"FixedTiny", true, 0, 0, 0, 15, 0, 60, 60, 60},
                             // Increment play, 30 s and 2 s per move: the increment and a
                             // thirtieth of what is above the 1.5 s reserve.
                             Clocks{"Increment_30s_2", false, 0, 2000, 3000, 3000, 10, 2949, 737, 11796},
                             // 10 s + 0.1 s with 0.7 s left: the hard limit stops at the reserve.
                             Clocks{"Increment_10s_01_Low", false, 0, 100, 1000, 70, 10, 105, 26, 170},
                             // Increment play with 1 s left and 5 s per move, inside the reserve.
                             Clocks{"Increment_1s_5", false, 0, 5000, 6000, 100, 10, 485, 121, 485},
                             // Sudden death, a minute left of five: a thirtieth above the reserve.
                             Clocks{"SuddenDeath60", false, 0, 0, 30000, 6000, 30, 1499, 374, 5996}),
                         [](const ::testing::TestParamInfo<Clocks>& p) { return std::string(p.param.name); });

// However the clock stands, the longest search of a move leaves the reserve
// of the control on the clock after the move overhead, or, where less than
// the reserve is left, at least half of that.
TEST_F(SetSearchTimeTest, TheLongestSearchKeepsTheReserve) {
    for (int32_t base : {0, 1000, 2000, 6000, 30000, 360000})
        for (uint32_t moves : {0u, 1u, 2u, 40u})
            for (int64_t inc : {int64_t(0), int64_t(100), int64_t(2000), int64_t(12000)})
                for (uint32_t overhead : {0u, 30u, 500u})
                    for (int32_t own = 0; own <= std::max(base, 3000); own += std::max(base, 3000) / 97 + 1)
                        for (uint16_t ply : {uint16_t(0), uint16_t(77), uint16_t(78)}) {
                            SetClocks(false, moves, inc, base, own);
                            config.moveOverhead = overhead;
                            engine->GamePosition().PlyNumber = ply;
                            setSearchTime(engine->Worker().limits, *engine, state.clocks);
                            const int64_t ms = int64_t(own) * 10 - overhead;
                            const int64_t reserve = clockReserve(int64_t(base) * 10);
                            const int64_t left = ms - engine->Worker().limits.maxTime;
                            SCOPED_TRACE(testing::Message()
                                         << "base " << base << " moves " << moves << " inc " << inc << " overhead "
                                         << overhead << " clock " << own << " ply " << ply);
                            if (ms > reserve) {
                                EXPECT_GE(left, reserve);
                            } else if (ms > 2 * 10) {
                                EXPECT_GE(left, ms / 2);
                            }
                            EXPECT_LE(engine->Worker().limits.minTime, engine->Worker().limits.time);
                            EXPECT_LE(engine->Worker().limits.time, engine->Worker().limits.maxTime);
                        }
}

// The move overhead comes off every budget, fixed time included.
TEST_F(SetSearchTimeTest, MoveOverheadComesOffEveryBudget) {
    const struct {
        bool fixed;
        uint32_t moves;
        int64_t inc;
    } controls[] = {{true, 0, 0}, {false, 40, 0}, {false, 0, 2000}, {false, 0, 0}};
    for (const auto& c : controls) {
        SetClocks(c.fixed, c.moves, c.inc, 60000, 60000);
        config.moveOverhead = 0;
        setSearchTime(engine->Worker().limits, *engine, state.clocks);
        const int32_t without = engine->Worker().limits.time;
        config.moveOverhead = 3000;
        setSearchTime(engine->Worker().limits, *engine, state.clocks);
        EXPECT_LT(engine->Worker().limits.time, without) << c.fixed << c.moves << c.inc;
        if (c.fixed) {
            EXPECT_EQ(engine->Worker().limits.time, without - 3000);
        }
    }
}

// A clock that is empty or already negative must still leave a search that
// can start and produce a move at once: every limit stays positive, and
// none is longer than a tenth of a second.
TEST_F(SetSearchTimeTest, EmptyOrNegativeClockStillGivesASearch) {
    const int32_t clocks[] = {0, 1, 5, -1, -500, -2000000000};
    for (bool fixed : {false, true})
        for (uint32_t moves : {0u, 40u})
            for (uint32_t inc : {0u, 3u})
                for (int32_t own : clocks) {
                    SetClocks(fixed, moves, int64_t(inc) * 1000, 0, own);
                    setSearchTime(engine->Worker().limits, *engine, state.clocks);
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
    state.clocks.ownClock = INT32_MAX;
    for (int64_t inc : {int64_t(0), int64_t(1000000), int64_t(UINT32_MAX) * 1000}) {
        state.clocks.incrementMillis = inc;
        setSearchTime(engine->Worker().limits, *engine, state.clocks);
        EXPECT_GT(engine->Worker().limits.time, 0);
        EXPECT_GT(engine->Worker().limits.maxTime, 0);
    }
    state.clocks.incrementMillis = 0;
    state.clocks.movesPerControl = UINT32_MAX;  // "level -1 ..." stored as unsigned
    setSearchTime(engine->Worker().limits, *engine, state.clocks);
    EXPECT_GT(engine->Worker().limits.time, 0);
}

// A later "time" replaces the clock also in fixed-time mode.
TEST_F(SetSearchTimeTest, TimeCommandReplacesFixedTime) {
    state.clocks.fixedTime = true;
    state.clocks.ownClock = 1000;
    setSearchTime(engine->Worker().limits, *engine, state.clocks);
    EXPECT_EQ(engine->Worker().limits.time, 9870);
    state.clocks.ownClock = 250;
    setSearchTime(engine->Worker().limits, *engine, state.clocks);
    EXPECT_EQ(engine->Worker().limits.time, 2370);
    EXPECT_EQ(engine->Worker().limits.maxTime, 2370);
}

}  // namespace
