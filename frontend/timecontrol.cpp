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

static int32_t clampLimit(int64_t ms) {
    return int32_t(std::clamp<int64_t>(ms, MIN_SEARCH_MS, INT32_MAX));
}

// Budgets the move: the fixed time less a margin in "st" mode, an equal share of the time
// left in a classical control (keeping a reserve), the increment plus a
// thirtieth of the clock in increment play, a thirtieth in sudden death.
// The normal limit may shrink to a quarter on an easy move and grow to four
// times on a hard one, never to within a tenth of a second of the flag.
// The arithmetic is 64-bit so that absurd clock values cannot overflow;
// every value a real clock sends gives the same result as 32-bit.
SearchLimits budgetSearchTime(int64_t ms, uint32_t movesToGo, int64_t incrementMs, bool fixed) {
    int64_t a;
    if (fixed) {
        a = ms >= 2 * FIXED_TIME_MARGIN_MS ? ms - FIXED_TIME_MARGIN_MS : ms / 2;
    } else if (movesToGo != 0) {
        int64_t usable = ms < 4000 ? ms / 2 : ms < 20000 ? ms - 2000 : ms - 5000;
        a = usable / int64_t(movesToGo);
    } else if (incrementMs != 0) {
        int64_t r = ms - 500;
        if (r <= 100) r = 100;
        a = r > incrementMs ? incrementMs + r / 30 : (r * 8) / 10;
    } else {
        a = ms / 30;
    }
    int64_t minimum = a, maximum = a;
    if (!fixed) {
        minimum = a / 4;
        maximum = ms < 4 * a + 100 ? ms - 100 : 4 * a;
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
    const SearchLimits limits =
        budgetSearchTime(int64_t(ownClock) * 10, movesToGo, int64_t(incrementSeconds) * 1000, fixedTime);
    engine.searchTime = limits.normal;
    engine.minSearchTime = limits.minimum;
    engine.maxSearchTime = limits.maximum;
}
