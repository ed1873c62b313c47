// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Search threads: the shared transposition table under concurrent writers,
// many searches started and stopped with several threads, the helpers'
// share of the work, and one thread searching exactly as before.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/movelist.h"
#include "engine/engine.h"
#include "support/testutil.h"

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

const char* const MIDDLEGAME = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";

// ---- The shared table

// What a writer stores for a key: every field is a function of the key, so
// that a reader can tell an entry put together from two writes.
struct KeyedEntry {
    uint32_t key;
    uint32_t lock() const { return key * 0x9E3779B1u ^ 0x5BD1E995u; }
    int32_t depth() const { return int32_t(1 + key % 60); }
    int kind() const { return int(1 + key % 3); }
    int32_t score() const { return int32_t(key % 20001) - 10000; }
    squareT from() const { return squareT(key % 64); }
    squareT to() const { return squareT((key >> 6) % 64); }
};

// Points a worker's search position at the key's position.
void Aim(SearchWorker& worker, const KeyedEntry& k) {
    worker.searchPos.HashKey = k.key;
    worker.searchPos.PawnHashKey = k.lock();
}

// Several threads store and probe positions of a shared pool in a table of
// 32 pairs, so that writes to the same pair overlap all the time. Whatever
// a probe finds must be the whole entry of the position it asked for.
TEST(SharedTable, ConcurrentWritersLeaveOnlyWholeEntries) {
    constexpr int WORKERS = 4;
    constexpr uint32_t POOL = 256;
    const uint32_t rounds = SANITIZED ? 40000 : 400000;

    Engine owner;
    owner.SetHashTableKilobytes(1);
    ASSERT_EQ(owner.NumHashTableEntries(), 64u);
    std::vector<KeyedEntry> pool;
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < POOL; i++) {
        seed = seed * 1664525u + 1013904223u;
        pool.push_back(KeyedEntry{seed | 1});  // white to move: the key as it is
    }

    std::vector<std::unique_ptr<SearchWorker>> workers;
    for (int w = 0; w < WORKERS; w++) {
        auto worker = std::make_unique<SearchWorker>(&owner, uint32_t(w + 1));
        worker->searchTable = owner.Worker().searchTable;
        worker->hashTableSize = owner.Worker().hashTableSize;
        worker->hashAge = owner.Worker().hashAge;
        workers.push_back(std::move(worker));
    }

    std::atomic<uint64_t> hits{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < WORKERS; w++) {
        threads.emplace_back([&, w] {
            SearchWorker& worker = *workers[w];
            uint32_t r = 777u * uint32_t(w + 1);
            uint64_t myHits = 0, myWrong = 0;
            for (uint32_t i = 0; i < rounds; i++) {
                r = r * 1664525u + 1013904223u;
                const KeyedEntry& k = pool[(r >> 8) % POOL];
                Aim(worker, k);
                if (r & 0x80000000u) {
                    SimpleMove m{};
                    m.From = k.from();
                    m.To = k.to();
                    m.Promotion = EMPTY;
                    worker.StoreHash(k.depth(), k.kind(), k.score(), &m, false);
                    continue;
                }
                int32_t score = 0;
                SimpleMove move{};
                bool single = true;
                const SearchWorker::probeT outcome = worker.ProbeHash(0, &score, &move, &single);
                if (outcome == SearchWorker::PROBE_NONE) continue;
                myHits++;
                const SearchWorker::probeT expected = k.kind() == SCORE_EXACT   ? SearchWorker::PROBE_EXACT
                                                      : k.kind() == SCORE_LOWER ? SearchWorker::PROBE_LOWER
                                                                                : SearchWorker::PROBE_UPPER;
                if (outcome != expected || score != k.score() || single || move.From != k.from() || move.To != k.to() ||
                    move.Promotion != EMPTY) {
                    myWrong++;
                }
            }
            hits += myHits;
            wrong += myWrong;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_GT(hits.load(), 1000u) << "the probes must find entries for the test to mean anything";
    EXPECT_EQ(wrong.load(), 0u) << "of " << hits.load() << " hits";

    // Entries of the pool that are still in the table read back whole.
    SearchWorker& reader = *workers[0];
    uint32_t found = 0;
    for (const KeyedEntry& k : pool) {
        Aim(reader, k);
        int32_t score = 0;
        SimpleMove move{};
        bool single;
        if (reader.ProbeHash(0, &score, &move, &single) == SearchWorker::PROBE_NONE) continue;
        found++;
        EXPECT_EQ(score, k.score());
        EXPECT_EQ(move.From, k.from());
    }
    EXPECT_GT(found, 0u);
}

// An entry whose two words come from two different writes is a miss for
// both positions, in either combination.
TEST(SharedTable, AnEntryOfTwoWritesIsAMiss) {
    Engine engine;
    engine.SetHashTableKilobytes(1);
    const KeyedEntry a{64 * 1001 + 0}, b{64 * 2002 + 0};  // both map to the first pair
    auto store = [&](const KeyedEntry& k) {
        Aim(engine.Worker(), k);
        SimpleMove m{};
        m.From = k.from();
        m.To = k.to();
        m.Promotion = EMPTY;
        engine.Worker().StoreHash(k.depth(), SCORE_EXACT, k.score(), &m, false);
        return engine.Worker().searchTable[0];
    };
    const HashSlot slotA = store(a);
    engine.Worker().searchTable[0] = HashSlot{};
    const HashSlot slotB = store(b);
    ASSERT_EQ(engine.Worker().ReadHashEntry(0).key, b.key);

    const HashSlot torn[] = {{slotA.check, slotB.data}, {slotB.check, slotA.data}};
    for (const HashSlot& slot : torn) {
        engine.Worker().searchTable[0] = slot;
        engine.Worker().searchTable[1] = HashSlot{};
        for (const KeyedEntry& k : {a, b}) {
            Aim(engine.Worker(), k);
            int32_t score;
            SimpleMove move;
            bool single;
            EXPECT_EQ(engine.Worker().ProbeHash(0, &score, &move, &single), SearchWorker::PROBE_NONE) << k.key;
        }
    }
    // Whole, each reads back.
    for (const auto& [slot, k] : {std::pair{slotA, a}, std::pair{slotB, b}}) {
        engine.Worker().searchTable[0] = slot;
        Aim(engine.Worker(), k);
        int32_t score = 0;
        SimpleMove move;
        bool single;
        EXPECT_EQ(engine.Worker().ProbeHash(0, &score, &move, &single), SearchWorker::PROBE_EXACT) << k.key;
        EXPECT_EQ(score, k.score());
    }
}

// ---- Searches with several threads

void SetFen(Engine& engine, const char* fen) { SetEngineFEN(engine, fen); }

// After a search no helper runs, and each is back at the root: its own
// make and unmake balanced, as the main thread's are.
void ExpectHelpersAtRest(const Engine& engine, const std::string& what) {
    EXPECT_FALSE(engine.HelpersRunning()) << what;
    for (uint32_t i = 1; i < engine.NumWorkers(); i++) {
        const SearchWorker* helper = &engine.Worker(i);
        EXPECT_EQ(helper->ply, 0u) << what;
        EXPECT_EQ(helper->nullMoveCount, 0u) << what;
        EXPECT_EQ(helper->repStackSize, engine.Worker().repStackSize) << what;
        EXPECT_EQ(helper->searchPos.HashKey, engine.Worker().searchPos.HashKey) << what;
        EXPECT_EQ(helper->searchPos.SideToMove, engine.Worker().searchPos.SideToMove) << what;
    }
}

TEST(Threads, SetThreadsKeepsTheCountInRangeWithOneHelperPerExtraThread) {
    Engine engine;
    EXPECT_EQ(engine.NumThreads(), 1u);
    EXPECT_EQ(engine.NumWorkers(), 1u);
    const uint32_t cases[][2] = {{4, 4}, {0, 1}, {2, 2}, {MAX_THREADS + 1, MAX_THREADS}, {0xFFFFFFFFu, MAX_THREADS},
                                 {1, 1}};
    for (const auto& c : cases) {
        engine.SetThreads(c[0]);
        EXPECT_EQ(engine.NumThreads(), c[1]) << c[0];
        EXPECT_EQ(engine.NumWorkers(), c[1]) << c[0];
    }
}

// A fixed-depth search with four threads: every helper searched, the
// totals add up, and the move is the main thread's.
TEST(Threads, HelpersShareTheSearch) {
    Engine engine;
    engine.SetHashTableKilobytes(4 * 1024);
    engine.SetThreads(4);
    SetFen(engine, MIDDLEGAME);
    MoveList list;
    engine.Worker().searchPos.GenerateMoves(&list);
    const int32_t score = engine.Think(&list, DepthRequest(SANITIZED ? 5 : 7));
    EXPECT_GT(score, -MATE_THRESHOLD);
    EXPECT_LT(score, MATE_THRESHOLD);
    ASSERT_GT(engine.GetPV()->length, 0u);
    EXPECT_TRUE(engine.GetPV()->moves[0].SameMove(list.Get(0)));
    ASSERT_EQ(engine.NumWorkers(), 4u);
    uint32_t total = engine.Worker().nodeCount;
    for (uint32_t i = 1; i < engine.NumWorkers(); i++) {
        const SearchWorker* helper = &engine.Worker(i);
        EXPECT_GT(helper->nodeCount, 0u);
        total += helper->nodeCount;
    }
    EXPECT_EQ(engine.TotalNodes(), total);
    ExpectHelpersAtRest(engine, "depth limit");
}

// Threads used and then set back to one leave nothing behind: the search
// is the one a fresh engine makes, node for node.
TEST(Threads, BackToOneThreadTheSearchIsTheOneThreadSearch) {
    auto search = [](Engine& engine) {
        engine.SetHashTableKilobytes(1024);
        engine.SetPawnTableKilobytes(1);
        SetFen(engine, MIDDLEGAME);
        MoveList list;
        engine.Worker().searchPos.GenerateMoves(&list);
        engine.Think(&list, DepthRequest(5));
        return engine.Worker().nodeCount;
    };
    Engine fresh;
    const uint32_t expected = search(fresh);

    Engine used;
    used.SetThreads(3);
    search(used);
    EXPECT_GT(used.TotalNodes(), used.Worker().nodeCount);
    used.SetThreads(1);
    EXPECT_EQ(search(used), expected);
    EXPECT_EQ(used.TotalNodes(), used.Worker().nodeCount);
}

// The move comes from the deepest iteration any thread finished; on equal
// depth, or when that line's move is not a root move, the main thread's.
TEST(Threads, TheDeepestFinishedIterationGivesTheMove) {
    Engine engine;
    engine.SetThreads(3);
    SetFen(engine, MIDDLEGAME);
    MoveList list;
    engine.Worker().searchPos.GenerateMoves(&list);
    const int32_t score = engine.Think(&list, DepthRequest(4));
    ASSERT_EQ(engine.Worker().finishedDepth, 4u);
    engine.Worker().limits.depth = 8;
    for (uint32_t i = 1; i < engine.NumWorkers(); i++) engine.Worker(i).finishedDepth = 0;
    const SimpleMove mainMove = list.Get(0);
    const SimpleMove other = list.Get(list.Size() - 1);
    ASSERT_FALSE(other.SameMove(mainMove));

    struct Case {
        const char* name;
        uint32_t depth;
        bool rootMove;
        bool taken;
    } cases[] = {
        {"same depth", 4, true, false},
        {"shallower", 3, true, false},
        {"deeper, not a root move", 6, false, false},
        {"deeper than the depth limit", 9, true, false},
        {"deeper", 6, true, true},
    };
    for (const Case& c : cases) {
        MoveList copy = list;
        const PVLine mainPV = *engine.GetPV();
        SearchWorker& helper = engine.Worker(2);
        helper.finishedDepth = c.depth;
        helper.finishedScore = score + 77;
        helper.finishedPV.length = 2;
        helper.finishedPV.moves[0] = other;
        if (!c.rootMove) helper.finishedPV.moves[0].To = helper.finishedPV.moves[0].From;
        helper.finishedPV.moves[1] = mainMove;  // any second move
        const int32_t result = engine.TakeDeepestResult(copy, score);
        if (c.taken) {
            EXPECT_EQ(result, score + 77) << c.name;
            EXPECT_TRUE(copy.Get(0).SameMove(other)) << c.name;
            EXPECT_EQ(copy.Size(), list.Size()) << c.name;
            EXPECT_EQ(engine.GetPV()->length, 2u) << c.name;
            EXPECT_TRUE(engine.GetPV()->moves[0].SameMove(other)) << c.name;
        } else {
            EXPECT_EQ(result, score) << c.name;
            EXPECT_TRUE(copy.Get(0).SameMove(mainMove)) << c.name;
            EXPECT_EQ(engine.GetPV()->length, mainPV.length) << c.name;
            EXPECT_TRUE(engine.GetPV()->moves[0].SameMove(mainMove)) << c.name;
        }
        helper.finishedDepth = 0;
    }
}

// The stop the callback asks for at its nth poll.
uint32_t pollsLeft = 0;
bool stopAtPoll(Engine*, void*) { return pollsLeft > 0 && --pollsLeft == 0; }

// Many searches with changing thread counts, stopped by the callback at
// once or later, by a tiny time limit or by the depth limit, on positions
// with mates, a single reply, no reply, and a game with repetitions.
TEST(Threads, ManySearchesStartAndStop) {
    const char* const fens[] = {
        MIDDLEGAME,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",  // mate in one
        "7k/8/6QK/8/8/8/8/8 b - - 0 1",          // stalemate: no root moves
        "k7/8/1K6/8/8/8/8/1R6 b - - 0 1",        // one legal reply
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    const uint32_t threadCounts[] = {2, 4, 3, 8, 1, 5};
    const int cycles = SANITIZED ? 30 : 90;

    Engine engine;
    engine.SetHashTableKilobytes(1024);
    for (int i = 0; i < cycles; i++) {
        const std::string what = "cycle " + std::to_string(i);
        engine.SetThreads(threadCounts[i % 6]);
        SetFen(engine, fens[i % 6]);
        if (i % 12 == 6) {
            // A few moves of the game first, so the helpers take over a
            // repetition stack with entries (and a repeated position).
            for (int j = 0; j < 2; j++) {
                for (const char* text : {"f1e2", "c8d7", "e2f1", "d7c8"}) {
                    SimpleMove m{};
                    ASSERT_EQ(engine.GamePosition().ReadCoordMove(m, text), OK) << text;
                    engine.PlayMove(m);
                }
            }
        }
        SearchRequest request = DepthRequest(40);
        request.callback = stopAtPoll;
        pollsLeft = 0;
        switch (i % 3) {
        case 0: pollsLeft = 1 + uint32_t(i % 7); break;                 // input stops it
        case 1: request.limits = SearchLimits::Time(i % 5, 40); break;  // 0 to 4 ms
        case 2: request.limits.depth = 1 + uint32_t(i % 5); break;      // the depth limit
        }
        MoveList list;
        engine.Worker().searchPos.GenerateMoves(&list);
        const int32_t score = engine.Think(&list, request);
        EXPECT_GE(score, -MATE_SCORE) << what;
        EXPECT_LE(score, MATE_SCORE) << what;
        if (list.Size() == 0) {
            // No search: no helper started, and no node of an earlier
            // search is counted.
            EXPECT_FALSE(engine.HelpersRunning()) << what;
            EXPECT_EQ(engine.TotalNodes(), 0u) << what;
            continue;
        }
        if (engine.GetPV()->length > 0) {
            EXPECT_TRUE(engine.GetPV()->moves[0].SameMove(list.Get(0))) << what;
        }
        ExpectHelpersAtRest(engine, what);
    }
}

// The table resized from the callback in the middle of a threaded search:
// the helpers searching it stop first, and the main thread goes on alone.
// The resize comes at the first poll, 1024 nodes into the main thread's
// search: how many nodes the main thread searches in all depends on what
// the helpers leave in the table, and on a busy machine helpers that run
// ahead may leave it so little to do that no poll comes. The search is
// then tried again with a fresh engine, a few times at most.
TEST(Threads, ResizingTheTableMidSearchStopsTheHelpers) {
    static int polls;
    for (int attempt = 0; attempt < 5; attempt++) {
        polls = 0;
        Engine engine;
        engine.SetHashTableKilobytes(1024);
        engine.SetThreads(4);
        SetFen(engine, MIDDLEGAME);
        SearchRequest request = DepthRequest(SANITIZED ? 6 : 7);
        request.callback = [](Engine* e, void*) {
            if (++polls == 1) {
                e->SetHashTableKilobytes(2048);
                EXPECT_FALSE(e->HelpersRunning());
            }
            return false;
        };
        MoveList list;
        engine.Worker().searchPos.GenerateMoves(&list);
        const int32_t score = engine.Think(&list, request);
        EXPECT_GT(score, -MATE_THRESHOLD);
        EXPECT_LT(score, MATE_THRESHOLD);
        ExpectHelpersAtRest(engine, "after the search");
        if (polls == 0) continue;
        EXPECT_EQ(engine.NumHashTableEntries(), 2048u * 64);
        return;
    }
    FAIL() << "in five searches no poll came: the search must last past the resize";
}

}  // namespace
