// Transposition table (placeholder, being written).
#include "engine/engine.h"

void Engine::SetHashTableKilobytes(uint32_t kb) {
    (void)kb;
    hashTableSize = 0;
    hashTable.reset();
}

Engine::probeT Engine::ProbeHash(int32_t depth, int32_t* score, SimpleMove* hashMove, bool* singleReply) {
    (void)depth;
    (void)score;
    hashMove->From = NO_SQUARE;
    *singleReply = false;
    return PROBE_NONE;
}

void Engine::StoreHash(int32_t depth, int kind, int32_t score, const SimpleMove* m, bool singleReply) {
    (void)depth;
    (void)kind;
    (void)score;
    (void)m;
    (void)singleReply;
}
