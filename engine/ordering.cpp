// Move ordering (placeholder, being written).
#include "engine/engine.h"

// Leaves each Score in the list as it was, so a later sort goes by the old values.
void Engine::ScoreMoves(MoveList& list) { (void)list; }
void Engine::AddKillerMove(const SimpleMove& m) { (void)m; }
void Engine::IncHistoryValue(const SimpleMove& m, int32_t increment) {
    (void)m;
    (void)increment;
}
void Engine::HalveHistoryValues() {}
