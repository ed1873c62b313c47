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
#include "engine/strong/search.h"
#include "engine/threads.h"

// ---- The pool --------------------------------------------------------------

uint32_t HelperPool::Resize(uint32_t count) {
    if (count != threads.size()) ShutDown();
    try {
        while (threads.size() < count) {
            const uint32_t helper = uint32_t(threads.size()) + 1;
            threads.emplace_back(&HelperPool::Loop, this, helper, round);
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {}
    return Size();
}

void HelperPool::Start(Job j, void* c) {
    if (threads.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        job = j;
        context = c;
        busy = Size();
        round++;
        running = true;
    }
    wake.notify_all();
}

void HelperPool::Wait() {
    if (!running) return;
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return busy == 0; });
    running = false;
}

void HelperPool::ShutDown() {
    Wait();
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
    threads.clear();
    quit = false;
}

// A pool thread's life: wait for a job, run it, report back. `seen` is the
// number of the last job started before the thread was.
void HelperPool::Loop(uint32_t helper, uint64_t seen) {
    for (;;) {
        Job j;
        void* c;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return quit || round != seen; });
            if (quit) return;
            seen = round;
            j = job;
            c = context;
        }
        j(c, helper);
        {
            std::lock_guard<std::mutex> lock(mutex);
            busy--;
        }
        finished.notify_one();
    }
}

// ---- The classic search's helpers ---------------------------------------------

// The classic search's helpers keep a worker each; the strong search keeps
// its own, and needs only the threads.
void Engine::SetThreads(uint32_t n) {
    numThreads = n == 0 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
    if (pool.Running()) return;
    if (options.kind == SearchKind::CLASSIC) PrepareHelpers();
    else pool.Resize(numThreads - 1);
}

uint64_t Engine::TotalNodes() const {
    if (StrongRan()) return strong->Nodes();
    uint64_t total = mainWorker().nodeCount;
    for (size_t i = 1; i < workers.size(); i++) total += workers[i]->publishedNodes.load(std::memory_order_relaxed);
    return total;
}

bool Engine::HelpersRunning() const { return pool.Running(); }

// One helper worker per pool thread, each worker with a pawn table of the
// main worker's size. Made between searches on the main thread; when memory
// or threads run short, the search makes do with the helpers it has.
void Engine::PrepareHelpers() {
    if (pool.Running()) return;
    const size_t wanted = numThreads - 1;
    const SearchWorker& main = mainWorker();
    const uint32_t pawnKilobytes = uint32_t(uint64_t(main.pawnTableSize) * sizeof(PawnTableEntry) / 1024);
    if (workers.size() - 1 > wanted) workers.resize(wanted + 1);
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
    // Workers without a thread do not search.
    const uint32_t threadsHeld = pool.Resize(uint32_t(workers.size() - 1));
    if (workers.size() - 1 > threadsHeld) workers.resize(threadsHeld + 1);
}

// Stops and ends the helper threads.
void Engine::ShutDownPool() {
    StopHelpers();
    pool.ShutDown();
}

// Gives every helper the root position, the game's repetition entries, the
// table and the limits of this search, and starts them.
void Engine::StartHelpers(const MoveList& list) {
    PrepareHelpers();
    if (workers.size() == 1) return;
    const SearchWorker& main = mainWorker();
    stopHelpers.store(false, std::memory_order_relaxed);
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
        helper.rootMoves = list;
    }
    // A helper that could not be set up does not search this time.
    for (uint32_t i = ready; i < workers.size(); i++) workers[i]->rootMoves.Clear();
    pool.Start(
        [](void* context, uint32_t helper) {
            Engine* engine = static_cast<Engine*>(context);
            if (helper < engine->workers.size()) engine->workers[helper]->HelperSearch();
        },
        this);
}

// Tells the helpers to stop and waits for them; each notices within 1024 of
// its nodes. Nothing to do when none runs.
void Engine::StopHelpers() {
    if (!pool.Running()) return;
    stopHelpers.store(true, std::memory_order_relaxed);
    pool.Wait();
}

// A helper thread's search: one search of the root list it was given.
void SearchWorker::HelperSearch() {
    ResetSearch();
    if (rootMoves.Size() > 0) IterativeDeepening(rootMoves);
    publishedNodes.store(nodeCount, std::memory_order_relaxed);
}
