// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The wall clock behind Timer.
#include "engine/timer.h"

#include <sys/time.h>

void timer_SystemClock(int32_t* seconds, int32_t* millis) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    *seconds = int32_t(tv.tv_sec);
    *millis = int32_t(tv.tv_usec / 1000);
}

clockFunctionT timer_Clock = timer_SystemClock;
