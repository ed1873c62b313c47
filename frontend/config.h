// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration record: "tolvane.ini" and key=value command-line
// parameters fill it at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"

struct ConfigRecord {
    std::string bookfile = "tolvane.tbk";
    std::string logfile = "tolvane.log";
    uint32_t hash = 16;     // megabytes
    uint32_t pawnhash = 1;  // megabytes
    bool pruning = false;
    bool resign = true;
    bool draw = true;
    bool log = false;
    bool useIID = true;
    uint32_t threads = 1;        // search threads (Engine::SetThreads keeps it in range)
    uint32_t moveOverhead = 30;  // milliseconds taken off every time budget
    SearchKind search = SearchKind::CLASSIC;
    // The strong search's evaluation: its network (the built-in one, or the
    // one of evalfile), or its hand-written terms.
    bool network = true;
    std::string evalfile;   // empty: the built-in network
    uint32_t strength = 0;  // Elo of play and hints; 0 for full strength (see engine/strength.h)
    // The game is Chess960 (xboard's "variant fischerandom", UCI's
    // UCI_Chess960): the book stays out, and UCI writes castling as the
    // king taking its own rook. Set by the protocols, never by a file.
    bool chess960 = false;
};

// The one configuration of the run; applySearchOptions hands its search
// settings to the engine.
extern ConfigRecord config;
