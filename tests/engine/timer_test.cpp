// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The wall-clock timer the search and the front end measure time with.
#include <gtest/gtest.h>

#include "engine/timer.h"

namespace {

// A clock the test sets by hand.
int32_t fakeSeconds, fakeMillis;
void fakeClock(int32_t* seconds, int32_t* millis) {
    *seconds = fakeSeconds;
    *millis = fakeMillis;
}

// Elapsed centiseconds: whole seconds times 100 plus the millisecond
// difference divided by 10, truncated toward zero.
TEST(Timer, CentiSecsCombinesSecondsAndMilliseconds) {
    timer_Clock = fakeClock;
    struct Case {
        int32_t startS, startMs, nowS, nowMs, centis, millis;
    };
    const Case cases[] = {
        {10, 995, 11, 1, 1, 6},  // 100 + (1 - 995) / 10 = 100 - 99
        {10, 0, 10, 9, 0, 9},
        {10, 500, 12, 499, 200, 1999},  // -1 / 10 truncates to 0
        {5, 5, 5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        fakeSeconds = c.startS;
        fakeMillis = c.startMs;
        Timer timer;
        fakeSeconds = c.nowS;
        fakeMillis = c.nowMs;
        EXPECT_EQ(timer.CentiSecs(), c.centis);
        EXPECT_EQ(timer.MilliSecs(), c.millis);
        // setTimer starts again from now.
        timer.setTimer();
        EXPECT_EQ(timer.CentiSecs(), 0);
    }
    timer_Clock = timer_SystemClock;
}

}  // namespace
