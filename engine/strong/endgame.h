// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// What the strong search knows of endings a static evaluation (the network
// or the hand-written terms) plays badly: a lone king against enough to mate
// is driven to the edge, and against bishop and knight to a corner of the
// bishop's colour, the attacking king coming close, so that the search
// finds its way to the mate.
#pragma once

#include "engine/strong/board.h"

namespace strong {

// A score far above every ordinary one that still leaves room below the
// mates: the side ahead knows the ending is won.
constexpr int KNOWN_WIN = 10000;

// True, with the score for the side to move, when the board is an ending
// of these kinds.
bool EvaluateKnownEnding(const Board& board, int& score);

}  // namespace strong
