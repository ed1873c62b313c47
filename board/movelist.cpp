// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The move list's reordering operations, and perft.
#include "board/movelist.h"

// First entry that is the same move (From, To, Promotion), or -1.
int32_t MoveList::Find(const SimpleMove& m) const {
    for (uint32_t i = 0; i < Count; i++)
        if (Moves[i].SameMove(m)) return int32_t(i);
    return -1;
}

// Selection step: the first entry with the greatest score from index on is
// swapped into place index. Ties keep the earlier entry.
void MoveList::FindBest(uint32_t index) {
    uint32_t best = index;
    int32_t bestScore = Moves[index].Score;
    for (uint32_t j = index + 1; j < Count; j++) {
        if (Moves[j].Score > bestScore) {
            best = j;
            bestScore = Moves[j].Score;
        }
    }
    if (best != index) {
        const SimpleMove tmp = Moves[index];
        Moves[index] = Moves[best];
        Moves[best] = tmp;
    }
}

// Greatest score first, by repeated selection.
void MoveList::Sort() {
    for (uint32_t i = 0; i < Count; i++) FindBest(i);
}

// Entry index goes to the front; the entries before it move up one place.
void MoveList::MoveToFront(uint32_t index) {
    if (index == 0) return;
    const SimpleMove saved = Moves[index];
    for (uint32_t i = index; i > 0; i--) Moves[i] = Moves[i - 1];
    Moves[0] = saved;
}

void MoveList::SwapWithFirst(uint32_t index) {
    if (index == 0) return;
    const SimpleMove tmp = Moves[0];
    Moves[0] = Moves[index];
    Moves[index] = tmp;
}

// Perft(Position&, depth) is defined with make and unmake (position.cpp).
