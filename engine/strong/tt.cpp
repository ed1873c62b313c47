// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's transposition table: probe, store and replacement.
#include "engine/strong/tt.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"

namespace strong {

namespace {

// From this size on, the table is mapped from the system.
constexpr size_t MAPPED_BYTES = 1 << 20;
// The entries HashFull samples: the first buckets' worth.
constexpr size_t HASH_FULL_BUCKETS = 250;

// Relaxed atomic accesses compile to plain moves; they only keep each word
// whole, and the key check does the rest.
uint64_t load(const uint64_t& word) { return std::atomic_ref<const uint64_t>(word).load(std::memory_order_relaxed); }
void store(uint64_t& word, uint64_t value) { std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed); }

uint64_t pack(uint16_t move, int16_t score, int16_t eval, int8_t depth, uint8_t genBound) {
    return uint64_t(move) | uint64_t(uint16_t(score)) << 16 | uint64_t(uint16_t(eval)) << 32 |
           uint64_t(uint8_t(depth)) << 48 | uint64_t(genBound) << 56;
}

uint16_t moveOf(uint64_t d) { return uint16_t(d); }
int8_t depthOf(uint64_t d) { return int8_t(uint8_t(d >> 48)); }
uint8_t genBoundOf(uint64_t d) { return uint8_t(d >> 56); }

}  // namespace

void TranspositionTable::BucketDeleter::operator()(Bucket* p) const {
    if (mapped) ZeroedDeleter{bytes}(p);
    else std::free(p);
}

bool TranspositionTable::Resize(size_t bytes) {
    buckets.reset();
    numBuckets = 0;
    size_t n = bytes / sizeof(Bucket);
    if (n == 0) n = 1;
    const size_t size = n * sizeof(Bucket);
    Bucket* p = nullptr;
    const bool mapped = size >= MAPPED_BYTES;
    if (mapped) {
        p = static_cast<Bucket*>(allocateZeroedBytes(size));
    } else {
        p = static_cast<Bucket*>(std::aligned_alloc(alignof(Bucket), size));
        if (p != nullptr) std::memset(static_cast<void*>(p), 0, size);
    }
    if (p == nullptr) return false;
    buckets = std::unique_ptr<Bucket[], BucketDeleter>(p, BucketDeleter{size, mapped});
    numBuckets = n;
    return true;
}

void TranspositionTable::Clear() {
    if (numBuckets > 0) std::memset(static_cast<void*>(buckets.get()), 0, numBuckets * sizeof(Bucket));
}

bool TranspositionTable::Probe(uint64_t key, TTData& out) const {
    if (numBuckets == 0) return false;
    const Bucket& b = buckets[index(key)];
    for (const Entry& e : b.entry) {
        const uint64_t d = load(e.data);
        if ((load(e.check) ^ d) != key || genBoundOf(d) == 0) continue;
        out.move = moveOf(d);
        out.score = int16_t(uint16_t(d >> 16));
        out.eval = int16_t(uint16_t(d >> 32));
        out.depth = depthOf(d);
        out.bound = Bound(genBoundOf(d) & 3);
        out.pv = (genBoundOf(d) & 4) != 0;
        return true;
    }
    return false;
}

// The entry of the same position when the bucket holds one, else the one
// worth least: the shallowest, each generation of age counting as eight
// plies less.
void TranspositionTable::Store(uint64_t key, int16_t score, int16_t eval, uint16_t move, int depth, Bound bound,
                               bool pv) {
    if (numBuckets == 0) return;
    Bucket& b = buckets[index(key)];
    Entry* target = &b.entry[0];
    uint64_t old = 0;
    int worst = INT32_MAX;
    for (Entry& e : b.entry) {
        const uint64_t d = load(e.data);
        if ((load(e.check) ^ d) == key && genBoundOf(d) != 0) {
            target = &e;
            old = d;
            worst = INT32_MIN;
            break;
        }
        const int age = ((GENERATION_MASK + 1 + generation - (genBoundOf(d) & GENERATION_MASK)) & GENERATION_MASK) /
                        GENERATION_STEP;
        const int worth = genBoundOf(d) == 0 ? INT32_MIN + 1 : depthOf(d) - 8 * age;
        if (worth < worst) {
            worst = worth;
            target = &e;
            old = d;
        }
    }
    const bool same = worst == INT32_MIN;
    // The same position: a move is kept when the new result has none, and a
    // deeper result is not replaced by a shallower bound of this search.
    if (same) {
        if (move == 0) move = moveOf(old);
        const bool current = (genBoundOf(old) & GENERATION_MASK) == generation;
        if (bound != BoundExact && current && depth + 4 < depthOf(old)) return;
    }
    depth = depth < DepthNone ? DepthNone : depth > 127 ? 127 : depth;
    const uint64_t d = pack(move, score, eval, int8_t(depth), uint8_t(generation | (pv ? 4 : 0) | bound));
    store(target->check, key ^ d);
    store(target->data, d);
}

uint32_t TranspositionTable::HashFull() const {
    const size_t sample = numBuckets < HASH_FULL_BUCKETS ? numBuckets : HASH_FULL_BUCKETS;
    if (sample == 0) return 0;
    uint32_t used = 0;
    for (size_t i = 0; i < sample; i++) {
        for (const Entry& e : buckets[i].entry) {
            const uint64_t d = load(e.data);
            if (genBoundOf(d) != 0 && (genBoundOf(d) & GENERATION_MASK) == generation) used++;
        }
    }
    return uint32_t(used * 1000 / (sample * ENTRIES));
}

}  // namespace strong
