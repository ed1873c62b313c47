// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Time control: the clock state sent by xboard becomes the three time limits
// of the engine's next search.
#include <algorithm>

#include "frontend/tolvane.h"

// The shortest limit a search is given, in milliseconds. A clock that is
// already negative or almost empty would otherwise give limits the search
// has passed before its first iteration ends; a move is still better than
// a loss on time by a search that cannot start.
constexpr int64_t MIN_SEARCH_MS = 10;

// What a fixed time per move keeps back for the search to stop and the move
// to reach the front end: a front end that gives exactly that time flags a
// move that arrives a millisecond late.
constexpr int64_t FIXED_TIME_MARGIN_MS = 100;

// A classical control keeps a reserve of the clock: half of a clock below
// SHORT_CLOCK_MS, RESERVE_MS of one below LONG_CLOCK_MS, LONG_RESERVE_MS
// of a longer one.
constexpr int64_t SHORT_CLOCK_MS = 4000;
constexpr int64_t LONG_CLOCK_MS = 20000;
constexpr int64_t RESERVE_MS = 2000;
constexpr int64_t LONG_RESERVE_MS = 5000;

// Increment play: the clock less INCREMENT_RESERVE_MS (at least
// INCREMENT_FLOOR_MS) counts. With more than the increment there, a move
// gets the increment plus that time's share; with less,
// INCREMENT_LOW_TENTHS tenths of that time.
constexpr int64_t INCREMENT_RESERVE_MS = 500;
constexpr int64_t INCREMENT_FLOOR_MS = 100;
constexpr int64_t INCREMENT_LOW_TENTHS = 8;

// Increment play and sudden death give a move this share of the clock.
constexpr int64_t CLOCK_SHARE = 30;

// The easy move gets the normal limit divided by this, a hard one the
// normal limit times this, but never closer to the flag than FLAG_MARGIN_MS.
constexpr int64_t HARD_EASY_FACTOR = 4;
constexpr int64_t FLAG_MARGIN_MS = 100;

static int32_t clampLimit(int64_t ms) { return int32_t(std::clamp<int64_t>(ms, MIN_SEARCH_MS, INT32_MAX)); }

// Budgets the move: the fixed time less a margin in "st" mode, an equal share of the time
// left in a classical control (keeping a reserve), the increment plus a
// thirtieth of the clock in increment play, a thirtieth in sudden death.
// The normal limit may shrink to a quarter on an easy move and grow to four
// times on a hard one, never to within a tenth of a second of the flag.
// The arithmetic is 64-bit so that absurd clock values cannot overflow;
// every value a real clock sends gives the same result as 32-bit.
TimeBudget budgetSearchTime(int64_t ms, uint32_t movesToGo, int64_t incrementMs, bool fixed) {
    int64_t a;
    if (fixed) {
        a = ms >= 2 * FIXED_TIME_MARGIN_MS ? ms - FIXED_TIME_MARGIN_MS : ms / 2;
    } else if (movesToGo != 0) {
        int64_t usable = ms < SHORT_CLOCK_MS ? ms / 2 : ms < LONG_CLOCK_MS ? ms - RESERVE_MS : ms - LONG_RESERVE_MS;
        a = usable / int64_t(movesToGo);
    } else if (incrementMs != 0) {
        int64_t r = ms - INCREMENT_RESERVE_MS;
        if (r <= INCREMENT_FLOOR_MS) r = INCREMENT_FLOOR_MS;
        a = r > incrementMs ? incrementMs + r / CLOCK_SHARE : (r * INCREMENT_LOW_TENTHS) / 10;
    } else {
        a = ms / CLOCK_SHARE;
    }
    int64_t minimum = a, maximum = a;
    if (!fixed) {
        minimum = a / HARD_EASY_FACTOR;
        maximum = ms < HARD_EASY_FACTOR * a + FLAG_MARGIN_MS ? ms - FLAG_MARGIN_MS : HARD_EASY_FACTOR * a;
    }
    return {clampLimit(a), clampLimit(minimum), clampLimit(maximum)};
}

// The xboard clock: in a classical control the moves still to play follow
// from the number of full moves played.
void setSearchTime(Engine& engine) {
    uint32_t movesToGo = 0;
    if (!fixedTime && movesPerControl != 0) {
        uint32_t played = engine.GetPosition()->PlyNumber / 2u;
        movesToGo = movesPerControl - played % movesPerControl;
    }
    const TimeBudget limits =
        budgetSearchTime(int64_t(ownClock) * 10, movesToGo, int64_t(incrementSeconds) * 1000, fixedTime);
    SearchLimits searchLimits = engine.GetSearchLimits();
    searchLimits.time = limits.normal;
    searchLimits.minTime = limits.minimum;
    searchLimits.maxTime = limits.maximum;
    engine.SetSearchLimits(searchLimits);
}
