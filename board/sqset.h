// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// SquareSet: a set of board squares in two 32-bit words (squares 0-31, 32-63).
#pragma once

#include "board/common.h"

class SquareSet {
public:
    SquareSet() : Bits{0, 0} {}
    void Clear() { Bits[0] = Bits[1] = 0; }
    void Add(squareT sq) { Bits[sq >> 5] |= uint32_t(1) << (sq & 31); }
    bool Contains(squareT sq) const { return (Bits[sq >> 5] >> (sq & 31)) & 1; }

private:
    uint32_t Bits[2];
};
