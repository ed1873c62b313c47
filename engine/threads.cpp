// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Threads: with more than one, the search is a shared-memory parallel search
// of the "lazy" kind. Helper threads search the same root as the main thread,
// each with its own worker (working position, repetition stack, killers,
// history, pawn table), and meet only in the transposition table, where the
// results of one become cut-offs and move hints for the others. The main
// thread alone reads input, keeps time, prints and decides the move. The
// helpers are a pool that lives across searches: between them each waits
// for the next.
#include <algorithm>
#include <new>
#include <system_error>

#include "engine/engine.h"

void Engine::SetThreads(uint32_t n) {
    numThreads = n == 0 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
    if (!helpersRunning) PrepareHelpers();
}

uint64_t Engine::TotalNodes() const {
    uint64_t total = mainWorker().nodeCount;
    for (size_t i = 1; i < workers.size(); i++) total += workers[i]->publishedNodes.load(std::memory_order_relaxed);
    return total;
}

// One helper worker and pool thread per extra thread, each worker with a
// pawn table of the main worker's size. Made between searches on the main
// thread; when memory or threads run short, the search makes do with the
// helpers it has. A change of the count takes the old pool down first.
void Engine::PrepareHelpers() {
    if (helpersRunning) return;
    const size_t wanted = numThreads - 1;
    const SearchWorker& main = mainWorker();
    const uint32_t pawnKilobytes = uint32_t(uint64_t(main.pawnTableSize) * sizeof(PawnTableEntry) / 1024);
    if (workers.size() - 1 != wanted || pool.size() != workers.size() - 1) {
        ShutDownPool();
        if (workers.size() - 1 > wanted) workers.resize(wanted + 1);
    }
    try {
        for (size_t i = 1; i < workers.size(); i++) {
            if (workers[i]->pawnTableSize != main.pawnTableSize) workers[i]->SetPawnTableKilobytes(pawnKilobytes);
        }
        while (workers.size() - 1 < wanted) {
            auto helper = std::make_unique<SearchWorker>(this, uint32_t(workers.size()));
            helper->stopSignal = &stopHelpers;
            helper->SetPawnTableKilobytes(pawnKilobytes);
            workers.push_back(std::move(helper));
        }
    } catch (const std::bad_alloc&) {}
    try {
        while (pool.size() < workers.size() - 1) {
            pool.emplace_back(&Engine::HelperLoop, this, workers[pool.size() + 1].get(), searchNumber);
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {}
    // Workers without a thread do not search.
    if (workers.size() - 1 > pool.size()) workers.resize(pool.size() + 1);
}

// Stops the pool's threads and waits for them.
void Engine::ShutDownPool() {
    StopHelpers();
    {
        std::lock_guard<std::mutex> lock(poolMutex);
        poolQuit = true;
    }
    poolWake.notify_all();
    for (std::thread& thread : pool) thread.join();
    pool.clear();
    poolQuit = false;
}

// A pool thread's life: wait for a search, search, report back.
// `seen` is the number of the last search started before the thread was.
void Engine::HelperLoop(SearchWorker* worker, uint64_t seen) {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(poolMutex);
            poolWake.wait(lock, [&] { return poolQuit || searchNumber != seen; });
            if (poolQuit) return;
            seen = searchNumber;
        }
        worker->HelperSearch();
        {
            std::lock_guard<std::mutex> lock(poolMutex);
            helpersBusy--;
        }
        poolDone.notify_one();
    }
}

// Gives every helper the root position, the game's repetition entries, the
// table and the limits of this search, and wakes the pool.
void Engine::StartHelpers(const MoveList& list) {
    PrepareHelpers();
    if (workers.size() == 1) return;
    const SearchWorker& main = mainWorker();
    stopHelpers.store(false, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(poolMutex);
    uint32_t ready = 1;
    for (; ready < workers.size(); ready++) {
        SearchWorker& helper = *workers[ready];
        try {
            const size_t needed = size_t(main.repStackSize) + MAX_PLY;
            if (helper.repStack.size() < needed) helper.repStack.resize(needed);
        } catch (const std::bad_alloc&) {
            break;
        }
        std::copy_n(main.repStack.begin(), main.repStackSize, helper.repStack.begin());
        helper.repStackSize = main.repStackSize;
        helper.searchPos.CopyFrom(main.searchPos);
        helper.hashAge = main.hashAge;
        helper.hashTableSize = hashTableSize;
        helper.searchTable = hashTable.get();
        helper.options = main.options;
        if (helper.Strong()) helper.PrepareStrongCaches();
        helper.rootMoves = list;
    }
    // A helper that could not be set up does not search this time.
    for (uint32_t i = ready; i < workers.size(); i++) workers[i]->rootMoves.Clear();
    helpersBusy = uint32_t(workers.size() - 1);
    helpersRunning = true;
    searchNumber++;
    lock.unlock();
    poolWake.notify_all();
}

// Tells the helpers to stop and waits for them; each notices within 1024 of
// its nodes. Nothing to do when none runs.
void Engine::StopHelpers() {
    if (!helpersRunning) return;
    stopHelpers.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(poolMutex);
    poolDone.wait(lock, [&] { return helpersBusy == 0; });
    helpersRunning = false;
}

// A helper thread's search: one search of the root list it was given.
void SearchWorker::HelperSearch() {
    ResetSearch();
    if (rootMoves.Size() > 0) Iterate(rootMoves);
    publishedNodes.store(nodeCount, std::memory_order_relaxed);
}
