// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The classic table's statistics a front end shows, the move it holds after
// a given move, and its clearing.
#include <algorithm>

#include "engine/engine.h"

namespace {

// The part of the table HashFull samples.
constexpr uint32_t HASH_FULL_SAMPLE = 1000;

}  // namespace

uint32_t Engine::ClassicHashFull() const {
    const SearchWorker& w = mainWorker();
    const uint32_t sample = std::min(hashTableSize, HASH_FULL_SAMPLE);
    if (sample == 0) return 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < sample; i++) {
        const HashEntry e = w.ReadHashEntry(i);
        if ((e.flags & 7) != 0 && e.age == w.hashAge) used++;
    }
    return used * 1000 / sample;
}

SimpleMove Engine::ClassicTableMoveAfter(const SimpleMove& move) {
    SearchWorker& w = mainWorker();
    SimpleMove played = move;
    w.searchPos.DoSimpleMove(played);
    SimpleMove reply;
    int32_t score;
    bool single;
    w.ProbeHash(0, &score, &reply, &single);
    w.searchPos.UndoSimpleMove(played);
    return reply;
}

void Engine::ClearClassicTables() {
    StopHelpers();
    std::fill_n(hashTable.get(), hashTableSize, HashSlot{});
    for (std::unique_ptr<SearchWorker>& w : workers)
        std::fill_n(w->pawnTable.get(), w->pawnTableSize, PawnTableEntry{});
}
