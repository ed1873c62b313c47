// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line forms that do one job and exit instead of starting the
// engine: "bench [depth]", "perft N [FEN]", "--help" and "--version".
#pragma once

// Exit status of a command-line form whose arguments cannot be read.
constexpr int USAGE_EXIT_STATUS = 2;

// Runs the form that argv names and sets the exit status; false when argv
// names none and the engine is to start with its key=value settings.
// "--help" and "--version" count anywhere on the line, "bench" and "perft"
// as the first word, with their own arguments after them.
bool runCommandLineForm(int argc, char** argv, int& status);
