// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's transposition table: buckets of four 16-byte entries,
// one cache line each, found by the high bits of the position's 64-bit key
// (multiply and shift, so any number of buckets works). Each entry is two
// 64-bit words, the key XORed with the data and the data, written and read
// whole without a lock: an entry torn between two writers decodes to a key
// that matches no position, so it reads as a miss. Replacement keeps deep
// entries of the current search and gives way to old or shallow ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace strong {

// Bounds of a stored score.
enum Bound : uint8_t { BoundNone = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

// What a probe finds: the data of an entry of the same position.
struct TTData {
    uint16_t move;  // best or refuting move, 0 for none
    int16_t score;  // from the position's own point of view, mates counted from it
    int16_t eval;   // the static evaluation, or EvalNone
    int8_t depth;   // the depth searched, in plies (DepthQuiescence and below for the quiescence search)
    Bound bound;
    bool pv;  // the position was on a principal variation
};

class TranspositionTable {
public:
    // A stored evaluation that there is none.
    static constexpr int16_t EvalNone = INT16_MIN;
    // The depths the quiescence search stores under.
    static constexpr int8_t DepthQuiescence = -1;
    static constexpr int8_t DepthNone = -128;

    TranspositionTable() = default;
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;

    // A table of about `bytes` (whole buckets, at least one); false (and no
    // table) when the memory cannot be had. The table starts empty.
    bool Resize(size_t bytes);
    size_t Bytes() const { return numBuckets * sizeof(Bucket); }
    void Clear();
    // A new search: entries written from now on are of a new generation.
    // Generations are never 0, so that a written entry is never all zero.
    void NewSearch() {
        generation = uint8_t((generation + GENERATION_STEP) & GENERATION_MASK);
        if (generation == 0) generation = GENERATION_STEP;
    }

    // Looks the position up. True when an entry of the same key was found.
    bool Probe(uint64_t key, TTData& data) const;
    void Store(uint64_t key, int16_t score, int16_t eval, uint16_t move, int depth, Bound bound, bool pv);
    // Starts loading the position's bucket into the cache.
    void Prefetch(uint64_t key) const { __builtin_prefetch(&buckets[index(key)]); }
    // Per mille of a sample of entries written in the current search.
    uint32_t HashFull() const;

private:
    struct Entry {
        uint64_t check;  // key ^ data
        uint64_t data;
    };
    static constexpr int ENTRIES = 4;
    struct alignas(64) Bucket {
        Entry entry[ENTRIES];
    };
    static_assert(sizeof(Bucket) == 64, "a bucket is one cache line");

    // The data word: move (16), score (16), eval (16), depth (8), then
    // generation (bits 3-7), pv (bit 2) and bound (bits 0-1).
    static constexpr uint8_t GENERATION_STEP = 8;
    static constexpr uint8_t GENERATION_MASK = 0xF8;

    size_t index(uint64_t key) const { return size_t((unsigned __int128)key * numBuckets >> 64); }

    // Large tables are fresh pages mapped from the system (zero already,
    // resident only once written), small ones aligned heap blocks.
    struct BucketDeleter {
        BucketDeleter() : bytes(0), mapped(false) {}
        BucketDeleter(size_t b, bool m) : bytes(b), mapped(m) {}
        void operator()(Bucket* p) const;
        size_t bytes;
        bool mapped;
    };
    std::unique_ptr<Bucket[], BucketDeleter> buckets;
    size_t numBuckets = 0;
    uint8_t generation = GENERATION_STEP;
};

}  // namespace strong
