// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration record of the run.
#include "frontend/config.h"

ConfigRecord config;
