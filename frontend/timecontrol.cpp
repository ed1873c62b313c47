// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Time control: the clock state sent by xboard (or a UCI "go") becomes the
// three time limits of the engine's next search.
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

// Every clock keeps a reserve that no move spends: a twentieth of the base
// time, at least RESERVE_FLOOR_MS. Only a clock already below its reserve
// is spent from, a small share at a time, LOW_CLOCK_SHARE of it per move.
constexpr int64_t RESERVE_FLOOR_MS = 500;
constexpr int64_t RESERVE_SHARE_OF_BASE = 20;
constexpr int64_t LOW_CLOCK_SHARE = 8;

// A classical control also keeps what it always kept: half of a clock below
// SHORT_CLOCK_MS, RESERVE_MS of one below LONG_CLOCK_MS, LONG_RESERVE_MS of
// a longer one, when that is more than the reserve.
constexpr int64_t SHORT_CLOCK_MS = 4000;
constexpr int64_t LONG_CLOCK_MS = 20000;
constexpr int64_t RESERVE_MS = 2000;
constexpr int64_t LONG_RESERVE_MS = 5000;

// Increment play and sudden death give a move this share of the clock above
// its reserve, increment play the increment besides.
constexpr int64_t CLOCK_SHARE = 30;

// The easy move gets the normal limit divided by this, a hard one the
// normal limit times this, but never the reserve.
constexpr int64_t HARD_EASY_FACTOR = 4;

static int32_t clampLimit(int64_t ms) { return int32_t(std::clamp<int64_t>(ms, MIN_SEARCH_MS, INT32_MAX)); }

int64_t clockReserve(int64_t baseMs) { return std::max(RESERVE_FLOOR_MS, baseMs / RESERVE_SHARE_OF_BASE); }

// Budgets the move. The move overhead (the time a move takes to reach the
// front end, and the front end to start its clock) comes off the clock
// first, and the reserve of the control after it; what is left is shared:
// equally over the moves still to play in a classical control, the
// increment plus a thirtieth in increment play, a thirtieth in sudden death.
// The normal limit may shrink to a quarter on an easy move and grow to four
// times on a hard one, never into the reserve. A clock already inside its
// reserve gives each move an eighth of it (with half the increment). A fixed
// time per move keeps back a margin and the overhead. The arithmetic is
// 64-bit so that absurd clock values cannot overflow.
TimeBudget budgetSearchTime(const ClockState& clock) {
    const int64_t ms = clock.clockMs - std::max<int64_t>(clock.overheadMs, 0);
    const int64_t increment = std::max<int64_t>(clock.incrementMs, 0);
    if (clock.fixed) {
        const int64_t a = ms >= 2 * FIXED_TIME_MARGIN_MS ? ms - FIXED_TIME_MARGIN_MS : ms / 2;
        return {clampLimit(a), clampLimit(a), clampLimit(a)};
    }
    const int64_t usable = ms - clockReserve(clock.baseMs);
    if (usable <= 0) {
        // Inside the reserve: a small share of what is left.
        const int64_t low = std::max<int64_t>(ms, 0);
        const int64_t a = std::min(low / LOW_CLOCK_SHARE + increment / 2, low / 2);
        return {clampLimit(a), clampLimit(a / HARD_EASY_FACTOR), clampLimit(a)};
    }
    int64_t a;
    if (clock.movesToGo != 0) {
        const int64_t kept = ms < SHORT_CLOCK_MS ? ms / 2 : ms < LONG_CLOCK_MS ? ms - RESERVE_MS : ms - LONG_RESERVE_MS;
        a = std::min(usable, kept) / int64_t(clock.movesToGo);
    } else if (increment != 0) {
        a = increment + usable / CLOCK_SHARE;
    } else {
        a = usable / CLOCK_SHARE;
    }
    a = std::min(a, usable);
    const int64_t maximum = std::min(HARD_EASY_FACTOR * a, usable);
    return {clampLimit(a), clampLimit(a / HARD_EASY_FACTOR), clampLimit(maximum)};
}

// The xboard clock: in a classical control the moves still to play follow
// from the number of full moves played; the base is that of "level".
void setSearchTime(SearchLimits& limits, const Engine& engine, const GameClocks& clocks) {
    ClockState clock;
    clock.clockMs = int64_t(clocks.ownClock) * 10;
    clock.baseMs = int64_t(clocks.controlBase) * 10;
    clock.incrementMs = clocks.incrementMillis;
    clock.fixed = clocks.fixedTime;
    clock.overheadMs = config.moveOverhead;
    if (!clocks.fixedTime && clocks.movesPerControl != 0) {
        uint32_t played = engine.GetPosition()->PlyNumber / 2u;
        clock.movesToGo = clocks.movesPerControl - played % clocks.movesPerControl;
    }
    const TimeBudget budget = budgetSearchTime(clock);
    limits.time = budget.normal;
    limits.minTime = budget.minimum;
    limits.maxTime = budget.maximum;
}

SearchRequest playRequest(Engine& engine, FrontEndState& state) {
    SearchRequest request;
    setSearchTime(request.limits, engine, state.clocks);
    request.limits.depth = state.depthLimit;
    request.callback = callback;
    request.callbackData = &state;
    return request;
}
