// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// MoveList: a count and room for 256 move records, with the reordering
// operations the search uses. Owns no heap memory.
#pragma once

#include "board/position.h"

constexpr uint32_t MAX_LEGAL_MOVES = 256;

class MoveList {
public:
    MoveList() : Count(0) {}
    void Clear() { Count = 0; }
    uint32_t Size() const { return Count; }
    SimpleMove& Get(uint32_t i) { return Moves[i]; }
    const SimpleMove& Get(uint32_t i) const { return Moves[i]; }
    // Appends without a capacity check: no position has more than 218 moves.
    SimpleMove& Append() { return Moves[Count++]; }
    void Push(const SimpleMove& m) { Moves[Count++] = m; }
    void SetSize(uint32_t n) { Count = n; }

    // Index of the first entry with the same From, To and Promotion, or -1.
    int32_t Find(const SimpleMove& m) const;
    // Brings the first best-scored entry of index ... Size()-1 to index.
    void FindBest(uint32_t index);
    // Orders the list by Score, greatest first (selection sort).
    void Sort();
    // Moves entry index to the front, keeping the order of the others.
    void MoveToFront(uint32_t index);
    // Exchanges entries index and 0.
    void SwapWithFirst(uint32_t index);

private:
    uint32_t Count;
    SimpleMove Moves[MAX_LEGAL_MOVES];
};

// Deepest perft the program accepts: each level keeps a 4 KB list on the stack.
constexpr uint32_t MAX_PERFT_DEPTH = 20;

// Counts the leaves of the legal move tree of the position. Every leaf is
// made and unmade; depth must not exceed MAX_PERFT_DEPTH.
uint64_t Perft(Position& pos, uint32_t depth);
