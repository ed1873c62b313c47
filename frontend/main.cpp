// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: a command-line form that does one job and exits, or set
// up and hand over to the main loop.
#include <cstdio>
#include <memory>

#include "frontend/cmdline.h"
#include "frontend/tolvane.h"

// The installed data directory (the book, and optionally tolvane.ini); the
// build names it from the install prefix.
#ifndef TOLVANE_DATA_DIR
#define TOLVANE_DATA_DIR ""
#endif

int main(int argc, char** argv) {
    setvbuf(stdin, nullptr, _IONBF, 0);
    setvbuf(stdout, nullptr, _IONBF, 0);
    int status = 0;
    if (runCommandLineForm(argc, argv, status)) return status;
    auto engine = std::make_unique<Engine>();
    // The front end's state for the whole run, handed to the code that uses it.
    auto state = std::make_unique<FrontEndState>();
    startUp(*engine, *state, argc, argv, TOLVANE_DATA_DIR);
    mainLoop(*engine, *state);
}
