// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The transposition table: a two-way set-associative table of 16-byte
// entries that remembers, for positions met in the search, the score of
// their last search with its kind and depth, the best move and whether the
// position had a single legal reply. All search threads share it without a
// lock: every entry is read and written as two whole 64-bit words, and an
// entry made of the halves of two different writes reads as a miss.
#include <sys/mman.h>

#include <atomic>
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

namespace {

// The two words of an entry. Relaxed atomic accesses compile to plain
// moves; they only keep each word whole, and the key check does the rest.
uint64_t loadWord(const uint64_t& word) {
    return std::atomic_ref<const uint64_t>(word).load(std::memory_order_relaxed);
}

void storeWord(uint64_t& word, uint64_t value) {
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

uint64_t keyWord(const HashEntry& e) { return uint64_t(e.key) | uint64_t(e.lock) << 32; }

uint64_t dataWord(const HashEntry& e) {
    return uint64_t(uint16_t(e.score)) | uint64_t(e.move) << 16 | uint64_t(e.depth) << 32 | uint64_t(e.flags) << 40 |
           uint64_t(e.age) << 48 | uint64_t(e.enPassant) << 56;
}

HashEntry decode(const HashSlot& slot) {
    const uint64_t data = loadWord(slot.data);
    const uint64_t key = loadWord(slot.check) ^ data;
    HashEntry e;
    e.key = uint32_t(key);
    e.lock = uint32_t(key >> 32);
    e.score = int16_t(uint16_t(data));
    e.move = uint16_t(data >> 16);
    e.depth = uint8_t(data >> 32);
    e.flags = uint8_t(data >> 40);
    e.age = uint8_t(data >> 48);
    e.enPassant = uint8_t(data >> 56);
    return e;
}

void encode(HashSlot& slot, const HashEntry& e) {
    const uint64_t data = dataWord(e);
    storeWord(slot.check, keyWord(e) ^ data);
    storeWord(slot.data, data);
}

}  // namespace

HashEntry SearchWorker::ReadHashEntry(uint32_t index) const { return decode(searchTable[index]); }

void SearchWorker::WriteHashEntry(uint32_t index, const HashEntry& entry) { encode(searchTable[index], entry); }

// kb kilobytes hold kb * 64 entries, always whole pairs. Computed in 64
// bits so that large settings do not wrap to a small or empty table.
uint32_t Engine::HashEntriesForKilobytes(uint32_t kb) {
    const uint64_t n = uint64_t(kb) * 1024 / sizeof(HashEntry);
    return uint32_t(n > MAX_TABLE_ENTRIES ? MAX_TABLE_ENTRIES : n);
}

// Sizes the table; 0 switches it off. When the memory cannot be had, a
// smaller table (halving until one fits) keeps the engine working. Helpers
// still searching the old table are stopped first.
void Engine::SizeClassicTable(uint32_t kb) {
    const uint64_t wanted = HashEntriesForKilobytes(kb);

    StopHelpers();
    SearchWorker& w = mainWorker();
    hashTable.reset();
    w.searchTable = nullptr;
    w.hashTableSize = hashTableSize = 0;
    uint64_t n = wanted;
    while (n > 0) {
        hashTable = allocateZeroed<HashSlot>(n);
        if (hashTable) break;
        n = (n / 2) & ~uint64_t(63);
    }
    w.searchTable = hashTable.get();
    w.hashTableSize = hashTableSize = uint32_t(n);
    if (n < wanted) {
        Output("# Hash table of %llu entries could not be allocated; using %u entries\n", (unsigned long long)wanted,
               hashTableSize);
    }
}

// The pair of entries a position maps to: the key is the placement's hash,
// complemented when Black is to move, so that the two sides of one
// placement use different slots.
static uint32_t tableKey(const Position& pos) { return pos.SideToMove == BLACK ? ~pos.HashKey : pos.HashKey; }

static uint32_t pairIndex(uint32_t key, uint32_t size) {
    uint32_t index = (size == MASKED_TABLE_SIZE) ? (key & (MASKED_TABLE_SIZE - 1)) : key % size;
    return index & ~1u;
}

void SearchWorker::PrefetchHash() const {
    if (hashTableSize == 0) return;
    __builtin_prefetch(&searchTable[pairIndex(tableKey(searchPos), hashTableSize)]);
}

// Looks the search position up for a search of the given depth. The hash
// move and the single-reply mark are returned whenever an entry of the
// same position exists; its score only when it was searched deep enough.
SearchWorker::probeT SearchWorker::ProbeHash(int32_t depth, int32_t* score, SimpleMove* hashMove, bool* singleReply) {
    hashMove->From = NO_SQUARE;
    *singleReply = false;
    if (hashTableSize == 0) return PROBE_NONE;

    const uint32_t key = tableKey(searchPos);
    const HashSlot* pair = &searchTable[pairIndex(key, hashTableSize)];
    HashEntry entry = decode(pair[0]);
    if (entry.key != key) entry = decode(pair[1]);
    if (entry.key != key) return PROBE_NONE;

    const uint8_t flags = entry.flags;
    if ((flags & 7) == 0) return PROBE_NONE;
    if (entry.lock != searchPos.PawnHashKey) return PROBE_NONE;
    if (((flags & SIDE_FLAG) != 0) != (searchPos.SideToMove == BLACK)) return PROBE_NONE;
    if ((flags >> CASTLING_SHIFT) != searchPos.CastlingRights) return PROBE_NONE;
    if (entry.enPassant != searchPos.EnPassantSquare) return PROBE_NONE;

    if (entry.move != 0) {
        const uint16_t packed = entry.move;
        SimpleMove m{};
        m.Promotion = pieceT(packed & 15);
        m.To = squareT((packed / 16) & 63);
        m.From = squareT((packed / 1024) & 63);
        m.Piece = searchPos.PieceOn[m.From];
        // The king onto its own rook is a Chess960 castling, which takes nothing.
        const pieceT onTo = searchPos.PieceOn[m.To];
        m.Captured = piece_Color(onTo) == searchPos.SideToMove ? EMPTY : onTo;
        *hashMove = m;
    }
    *singleReply = (flags & SINGLE_REPLY_FLAG) != 0;

    if (int32_t(entry.depth) >= depth) {
        *score = scoreFromTable(entry.score, int32_t(ply));
        switch (flags & 7) {
        case SCORE_EXACT: return PROBE_EXACT;
        case SCORE_LOWER: return PROBE_LOWER;
        case SCORE_UPPER: return PROBE_UPPER;
        default: return PROBE_TOO_SHALLOW;  // single reply: the score is not used
        }
    }
    return (int32_t(entry.depth) + 2 < depth) ? PROBE_TOO_SHALLOW : PROBE_SHALLOW;
}

// Stores the result of a search of the search position at the current ply.
// The same position is updated in place; otherwise an empty slot is taken,
// then an entry of an earlier game position, then the shallower entry.
void SearchWorker::StoreHash(int32_t depth, int kind, int32_t score, const SimpleMove* m, bool singleReply) {
    if (hashTableSize == 0) return;
    // A search stopped by the clock or by input unwinds with window bounds
    // instead of results, and a bound beyond the mate scores (the infinite
    // window edges) is no result either: keeping them would hand the next
    // search scores past a mate.
    if (isOutOfTime || score > MATE_SCORE || score < -MATE_SCORE) return;

    const uint32_t key = tableKey(searchPos);
    const uint32_t lock = searchPos.PawnHashKey;
    HashSlot* pair = &searchTable[pairIndex(key, hashTableSize)];
    // The pair as this thread reads it; another thread may change it
    // meanwhile, and then one of the two writes is lost, as with any
    // replacement.
    const HashEntry e[2] = {decode(pair[0]), decode(pair[1])};
    int target;
    bool samePosition = true;
    if (e[0].key == key && e[0].lock == lock) {
        target = 0;
    } else if (e[1].key == key && e[1].lock == lock) {
        target = 1;
    } else {
        samePosition = false;
        if ((e[0].flags & 7) == 0) {
            target = 0;
        } else if ((e[1].flags & 7) == 0) {
            target = 1;
        } else {
            const int shallower = (e[0].depth < e[1].depth) ? 0 : 1;
            const int deeper = 1 - shallower;
            if (e[shallower].age != hashAge) target = shallower;
            else if (e[deeper].age != hashAge) target = deeper;
            else target = shallower;
        }
    }

    if (samePosition) {
        const HashEntry& old = e[target];
        if (depth < int32_t(old.depth)) {
            // A shallower result only contributes a best move the entry lacks.
            if (old.move == 0 && m != nullptr) {
                HashEntry updated = old;
                updated.move = packMove(m);
                encode(pair[target], updated);
            }
            return;
        }
        if (depth == int32_t(old.depth) && (old.flags & 7) == SCORE_EXACT && kind != SCORE_EXACT) {
            return;
        }
    }

    HashEntry entry;
    entry.key = key;
    entry.lock = lock;
    entry.depth = uint8_t(depth);
    entry.score = int16_t(scoreToTable(score, int32_t(ply)));
    entry.flags = uint8_t(searchPos.CastlingRights * 16 + searchPos.SideToMove * 8 +
                          (singleReply ? SINGLE_REPLY_FLAG : 0) + (kind & KIND_MASK));
    entry.age = hashAge;
    entry.move = packMove(m);
    entry.enPassant = searchPos.EnPassantSquare;
    encode(pair[target], entry);
}
