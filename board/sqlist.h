// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// SquareList: a count and the squares in the order added. Owns nothing.
#pragma once

#include "board/common.h"

class SquareList {
public:
    SquareList() : Count(0) {}
    void Clear() { Count = 0; }
    // No bound or duplicate check: callers add at most one square per piece.
    void Add(squareT sq) { Squares[Count++] = sq; }
    uint32_t Size() const { return Count; }
    squareT Get(uint32_t i) const { return Squares[i]; }

private:
    uint32_t Count;
    squareT Squares[64];
};
