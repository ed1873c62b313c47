// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Threads: with more than one, the search is a shared-memory parallel search
// of the "lazy" kind. Helper threads search the same root as the main thread,
// each on its own engine (working position, repetition stack, killers,
// history, pawn table), and meet only in the transposition table, where the
// results of one become cut-offs and move hints for the others. The main
// thread alone reads input, keeps time, prints and decides the move; the
// helpers live only as long as its search.
#include <algorithm>
#include <new>
#include <system_error>

#include "engine/engine.h"

void Engine::SetThreads(uint32_t n) {
    numThreads = n == 0 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
    if (helperThreads.empty()) PrepareHelpers();
}

uint32_t Engine::TotalNodes() const {
    uint32_t total = nodeCount;
    for (const std::unique_ptr<Engine>& helper : helpers) {
        total += helper->publishedNodes.load(std::memory_order_relaxed);
    }
    return total;
}

// One helper engine per extra thread, with a pawn table of this engine's
// size. Made between searches on the main thread; when memory runs short,
// the search makes do with the helpers it has.
void Engine::PrepareHelpers() {
    if (threadIndex != 0 || !helperThreads.empty()) return;
    const size_t wanted = numThreads - 1;
    if (helpers.size() > wanted) helpers.resize(wanted);
    const uint32_t pawnKilobytes = uint32_t(uint64_t(pawnTableSize) * sizeof(PawnTableEntry) / 1024);
    try {
        for (std::unique_ptr<Engine>& helper : helpers) {
            if (helper->pawnTableSize != pawnTableSize) helper->SetPawnTableKilobytes(pawnKilobytes);
        }
        while (helpers.size() < wanted) {
            auto helper = std::make_unique<Engine>();
            helper->threadIndex = uint32_t(helpers.size() + 1);
            helper->stopSignal = &stopHelpers;
            helper->SetHashTableKilobytes(0);
            helper->SetPawnTableKilobytes(pawnKilobytes);
            std::vector<SimpleMove>().swap(helper->gameMoves);  // a helper plays no game
            helpers.push_back(std::move(helper));
        }
        helperThreads.reserve(wanted);
    } catch (const std::bad_alloc&) {}
}

// Gives every helper the root position, the game's repetition entries, the
// table and the limits of this search, and starts its thread. A thread the
// system refuses leaves the search to the threads already running.
void Engine::StartHelpers(const MoveList& list) {
    PrepareHelpers();
    stopHelpers.store(false, std::memory_order_relaxed);
    for (std::unique_ptr<Engine>& helperPointer : helpers) {
        Engine& helper = *helperPointer;
        try {
            const size_t needed = size_t(repStackSize) + MAX_PLY;
            if (helper.repStack.size() < needed) helper.repStack.resize(needed);
            std::copy_n(repStack.begin(), repStackSize, helper.repStack.begin());
            helper.repStackSize = repStackSize;
            helper.searchPos.CopyFrom(searchPos);
            helper.hashAge = hashAge;
            helper.hashTableSize = hashTableSize;
            helper.searchTable = searchTable;
            helper.options = options;
            helper.rootMoves = list;
            helperThreads.emplace_back(&Engine::HelperSearch, &helper);
        } catch (const std::bad_alloc&) {
            break;
        } catch (const std::system_error&) {
            break;
        }
    }
}

// Tells the helpers to stop and waits for them; each notices within 1024 of
// its nodes. Nothing to do when none runs.
void Engine::StopHelpers() {
    if (helperThreads.empty()) return;
    stopHelpers.store(true, std::memory_order_relaxed);
    for (std::thread& thread : helperThreads) thread.join();
    helperThreads.clear();
}

// A helper thread's whole life: one search of the root list it was given.
void Engine::HelperSearch() {
    ResetSearch();
    IterativeDeepening(rootMoves);
    publishedNodes.store(nodeCount, std::memory_order_relaxed);
}
