// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed table of 768 Zobrist keys (never to change: book files use it).
#pragma once

#include <cstdint>

extern const uint32_t FixedHashKeys[768];
