// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI protocol: when the first command of a run is "uci", the program
// answers as a UCI engine for the rest of the run.
#pragma once

#include "engine/engine.h"

// True when a command word is "uci" (trailing white space, such as the
// carriage return of a CR LF line end, is ignored).
bool isUciCommand(const char* word);

// Answers the "uci" just read and runs the rest of the program as a UCI
// engine; ends with the program (on "quit" or at the end of input).
[[noreturn]] void uciMain(Engine& engine);

// The info lines of a search: one per root line the search reports (the
// engine's report function in UCI mode), and the totals of a search just
// ended. Nodes are those of all threads together.
void uciReportLine(Engine* engine, int32_t depth, int32_t score, int kind, uint32_t rank, const PVLine& line);
void uciReportTotals(Engine& engine);
