// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Timer: wall-clock start time in whole seconds and milliseconds, for the
// search's time limits and the front end's clocks.
#pragma once

#include <cstdint>

// Reads the wall clock as seconds and milliseconds since an epoch. Tests may
// install their own clock to make time-limited behaviour deterministic.
typedef void (*clockFunctionT)(int32_t* seconds, int32_t* millis);
void timer_SystemClock(int32_t* seconds, int32_t* millis);
extern clockFunctionT timer_Clock;

class Timer {
public:
    Timer() { setTimer(); }
    void setTimer() { timer_Clock(&Seconds, &Millis); }
    // Elapsed centiseconds: the difference of seconds times 100 plus the
    // difference of milliseconds divided by 10 (truncating toward zero).
    int32_t CentiSecs() const {
        int32_t s, ms;
        timer_Clock(&s, &ms);
        return (s - Seconds) * 100 + (ms - Millis) / 10;
    }
    int32_t MilliSecs() const {
        int32_t s, ms;
        timer_Clock(&s, &ms);
        return (s - Seconds) * 1000 + (ms - Millis);
    }

private:
    int32_t Seconds;
    int32_t Millis;
};
