// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The front-end state shared by the main loop, the interpreter, time
// control, replies, pondering and input polling.
#include "frontend/tolvane.h"

FrontEndState frontEnd;

void initFrontEndState() { frontEnd = FrontEndState{}; }
