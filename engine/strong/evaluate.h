// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's static evaluation.
#pragma once

#include "engine/strong/board.h"

namespace strong {

// The score of the board for the side to move, in centipawns.
int Evaluate(const Board& board);

}  // namespace strong
