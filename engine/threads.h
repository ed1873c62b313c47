// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The helper threads of a search: a pool that lives across searches, each
// thread waiting between them. A search starts a job on every helper (the
// search thread itself is number 0, the helpers 1 ... Size()) and waits for
// them all before it returns. Both searches use the same pool.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class HelperPool {
public:
    // What a helper runs: job(context, helper number).
    typedef void (*Job)(void* context, uint32_t helper);

    HelperPool() = default;
    ~HelperPool() { ShutDown(); }
    HelperPool(const HelperPool&) = delete;
    HelperPool& operator=(const HelperPool&) = delete;

    // Holds `count` threads, fewer when the system refuses more; between
    // jobs only. Returns the number held.
    uint32_t Resize(uint32_t count);
    uint32_t Size() const { return uint32_t(threads.size()); }
    // Runs the job on every helper and returns at once.
    void Start(Job job, void* context);
    // Waits until every helper has finished the job started last.
    void Wait();
    // True between Start and Wait.
    bool Running() const { return running; }
    // Waits for the job under way and ends the threads.
    void ShutDown();

private:
    void Loop(uint32_t helper, uint64_t seen);

    std::vector<std::thread> threads;
    std::mutex mutex;                  // guards the fields below
    std::condition_variable wake;      // a job starts, or the pool shuts down
    std::condition_variable finished;  // a helper finished its job
    uint64_t round = 0;                // counts the jobs started
    uint32_t busy = 0;                 // helpers still at the job
    bool quit = false;
    bool running = false;
    Job job = nullptr;
    void* context = nullptr;
};
