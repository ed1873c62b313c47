// The move list's reordering operations, and perft.
#include "board/movelist.h"

#include "engine/engine.h"

int32_t MoveList::Find(const SimpleMove&) const { return -1; }
void MoveList::FindBest(uint32_t) {}
void MoveList::Sort() {}
void MoveList::MoveToFront(uint32_t) {}
void MoveList::SwapWithFirst(uint32_t) {}

uint64_t Perft(Position&, uint32_t) { return 0; }

uint32_t Perft(Engine& engine, uint32_t depth) { return uint32_t(Perft(engine.searchPos, depth)); }
