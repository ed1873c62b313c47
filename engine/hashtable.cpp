// The transposition table: a two-way set-associative table of 16-byte
// entries that remembers, for positions met in the search, the score of
// their last search with its kind and depth, the best move and whether the
// position had a single legal reply.
#include <sys/mman.h>

#include <cstdlib>

#include "engine/engine.h"

namespace {

// Bits of HashEntry::flags.
constexpr uint8_t KIND_MASK = 3;
constexpr uint8_t SINGLE_REPLY_FLAG = 4;
constexpr uint8_t SIDE_FLAG = 8;
constexpr int CASTLING_SHIFT = 4;

// The one table size whose index is taken with a mask instead of a modulo.
constexpr uint32_t MASKED_TABLE_SIZE = 2097152;

// Largest entry count the 32-bit size can hold, in whole pairs of 64.
constexpr uint64_t MAX_TABLE_ENTRIES = 0xFFFFFFC0u;

// The move packed as From * 1024 + To * 16 + Promotion; 0 stands for none,
// which no real move packs to since Promotion is never below 2.
uint16_t packMove(const SimpleMove* m) {
    if (m == nullptr) return 0;
    return uint16_t(m->From * 1024 + m->To * 16 + m->Promotion);
}

// Mate scores count from the root in the search and from the stored
// position in the table, so that a mate found along one path is read
// correctly when the same position is reached at another ply.
int32_t scoreToTable(int32_t score, int32_t ply) {
    if (score > MATE_THRESHOLD) score += ply;
    if (score < -MATE_THRESHOLD) score -= ply;
    return score;
}

int32_t scoreFromTable(int32_t score, int32_t ply) {
    if (score > MATE_THRESHOLD) return score - ply;
    if (score < -MATE_THRESHOLD) return score + ply;
    return score;
}

// From this size on, tables are mapped from the system.
constexpr size_t MAPPED_BYTES = 1 << 20;

}  // namespace

void* allocateZeroedBytes(size_t bytes) {
    if (bytes < MAPPED_BYTES) return std::calloc(bytes, 1);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    // Large pages where the system offers them: the probes of a table this
    // size would otherwise miss the address translation cache at almost
    // every node. Memory still becomes resident only when first written.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

void ZeroedDeleter::operator()(void* p) const {
    if (bytes < MAPPED_BYTES) std::free(p);
    else munmap(p, bytes);
}

// kb kilobytes hold kb * 64 entries, always whole pairs. Computed in 64
// bits so that large settings do not wrap to a small or empty table.
uint32_t Engine::HashEntriesForKilobytes(uint32_t kb) {
    const uint64_t n = uint64_t(kb) * 1024 / sizeof(HashEntry);
    return uint32_t(n > MAX_TABLE_ENTRIES ? MAX_TABLE_ENTRIES : n);
}

// Sizes the table; 0 switches it off. When the memory cannot be had, a
// smaller table (halving until one fits) keeps the engine working.
void Engine::SetHashTableKilobytes(uint32_t kb) {
    const uint64_t wanted = HashEntriesForKilobytes(kb);

    hashTable.reset();
    hashTableSize = 0;
    uint64_t n = wanted;
    while (n > 0) {
        hashTable = allocateZeroed<HashEntry>(n);
        if (hashTable) break;
        n = (n / 2) & ~uint64_t(63);
    }
    hashTableSize = uint32_t(n);
    if (n < wanted) {
        Output("# Hash table of %llu entries could not be allocated; using %u entries\n",
               (unsigned long long)wanted, hashTableSize);
    }
}

// The pair of entries a position maps to: the key is the placement's hash,
// complemented when Black is to move, so that the two sides of one
// placement use different slots.
static uint32_t tableKey(const Position& pos) {
    return pos.SideToMove == BLACK ? ~pos.HashKey : pos.HashKey;
}

static uint32_t pairIndex(uint32_t key, uint32_t size) {
    uint32_t index = (size == MASKED_TABLE_SIZE) ? (key & (MASKED_TABLE_SIZE - 1)) : key % size;
    return index & ~1u;
}

void Engine::PrefetchHash() const {
    if (hashTableSize == 0) return;
    __builtin_prefetch(&hashTable[pairIndex(tableKey(searchPos), hashTableSize)]);
}

// Looks the search position up for a search of the given depth. The hash
// move and the single-reply mark are returned whenever an entry of the
// same position exists; its score only when it was searched deep enough.
Engine::probeT Engine::ProbeHash(int32_t depth, int32_t* score, SimpleMove* hashMove,
                                 bool* singleReply) {
    hashMove->From = NO_SQUARE;
    *singleReply = false;
    if (hashTableSize == 0) return PROBE_NONE;

    const uint32_t key = tableKey(searchPos);
    HashEntry* pair = &hashTable[pairIndex(key, hashTableSize)];
    const HashEntry* entry = (pair[0].key == key) ? &pair[0] : &pair[1];
    if (entry->key != key) return PROBE_NONE;

    const uint8_t flags = entry->flags;
    if ((flags & 7) == 0) return PROBE_NONE;
    if (entry->lock != searchPos.PawnHashKey) return PROBE_NONE;
    if (((flags & SIDE_FLAG) != 0) != (searchPos.SideToMove == BLACK)) return PROBE_NONE;
    if ((flags >> CASTLING_SHIFT) != searchPos.CastlingRights) return PROBE_NONE;
    if (entry->enPassant != searchPos.EnPassantSquare) return PROBE_NONE;

    if (entry->move != 0) {
        const uint16_t packed = entry->move;
        SimpleMove m{};
        m.Promotion = pieceT(packed & 15);
        m.To = squareT((packed / 16) & 63);
        m.From = squareT((packed / 1024) & 63);
        m.Piece = searchPos.PieceOn[m.From];
        m.Captured = searchPos.PieceOn[m.To];
        *hashMove = m;
    }
    *singleReply = (flags & SINGLE_REPLY_FLAG) != 0;

    if (int32_t(entry->depth) >= depth) {
        *score = scoreFromTable(entry->score, int32_t(ply));
        switch (flags & 7) {
        case SCORE_EXACT: return PROBE_EXACT;
        case SCORE_LOWER: return PROBE_LOWER;
        case SCORE_UPPER: return PROBE_UPPER;
        default: return PROBE_TOO_SHALLOW;  // single reply: the score is not used
        }
    }
    return (int32_t(entry->depth) + 2 < depth) ? PROBE_TOO_SHALLOW : PROBE_SHALLOW;
}

// Stores the result of a search of the search position at the current ply.
// The same position is updated in place; otherwise an empty slot is taken,
// then an entry of an earlier game position, then the shallower entry.
void Engine::StoreHash(int32_t depth, int kind, int32_t score, const SimpleMove* m,
                       bool singleReply) {
    if (hashTableSize == 0) return;
    // A search stopped by the clock or by input unwinds with window bounds
    // instead of results, and a bound beyond the mate scores (the infinite
    // window edges) is no result either: keeping them would hand the next
    // search scores past a mate.
    if (isOutOfTime || score > MATE_SCORE || score < -MATE_SCORE) return;

    const uint32_t key = tableKey(searchPos);
    const uint32_t lock = searchPos.PawnHashKey;
    HashEntry* pair = &hashTable[pairIndex(key, hashTableSize)];
    HashEntry* target;
    bool samePosition = true;
    if (pair[0].key == key && pair[0].lock == lock) {
        target = &pair[0];
    } else if (pair[1].key == key && pair[1].lock == lock) {
        target = &pair[1];
    } else {
        samePosition = false;
        if ((pair[0].flags & 7) == 0) {
            target = &pair[0];
        } else if ((pair[1].flags & 7) == 0) {
            target = &pair[1];
        } else {
            HashEntry* shallower = (pair[0].depth < pair[1].depth) ? &pair[0] : &pair[1];
            HashEntry* deeper = (shallower == &pair[0]) ? &pair[1] : &pair[0];
            if (shallower->age != hashAge) target = shallower;
            else if (deeper->age != hashAge) target = deeper;
            else target = shallower;
        }
    }

    if (samePosition) {
        if (depth < int32_t(target->depth)) {
            // A shallower result only contributes a best move the entry lacks.
            if (target->move == 0 && m != nullptr) target->move = packMove(m);
            return;
        }
        if (depth == int32_t(target->depth) && (target->flags & 7) == SCORE_EXACT &&
            kind != SCORE_EXACT) {
            return;
        }
    }

    target->key = key;
    target->lock = lock;
    target->depth = uint8_t(depth);
    target->score = int16_t(scoreToTable(score, int32_t(ply)));
    target->flags = uint8_t(searchPos.CastlingRights * 16 + searchPos.SideToMove * 8 +
                            (singleReply ? SINGLE_REPLY_FLAG : 0) + (kind & KIND_MASK));
    target->age = hashAge;
    target->move = packMove(m);
    target->enPassant = searchPos.EnPassantSquare;
}
