/*
 * Resets a pawn table entry to its default value; a size request changes nothing.
 */
#include "engine/engine.h"

void Engine::ScorePawnStructure(PawnTableEntry* entry) { *entry = PawnTableEntry{}; }
void Engine::SetPawnTableKilobytes(uint32_t) {}
