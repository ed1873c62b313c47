// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of the tables end to end: settings that ask for more than the
// machine's cap (many threads, each with a large pawn table, and a large
// main table) get tables whose sum is held within the cap, said in one
// line, whichever protocol set them; and the program's address space grows
// by no more than that.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "frontend/tolvane.h"
#include "support/tolvane_session.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// The program's virtual size in megabytes, from /proc; 0 when unknown.
uint64_t VirtualMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        unsigned long long kb = 0;
        if (sscanf(line.c_str(), "VmSize: %llu kB", &kb) == 1) return kb / 1024;
    }
    return 0;
}

// The sizes the line that holds the tables gives: the cap, the main table
// and each pawn table (in megabytes), and the number of pawn tables.
struct HeldLine {
    bool found = false;
    unsigned cap = 0, main = 0, pawns = 0, pawn = 0;
};

HeldLine ReadHeldLine(const std::vector<std::string>& lines, const std::string& prefix) {
    HeldLine h;
    for (const std::string& l : lines) {
        if (l.rfind(prefix + "The tables would take ", 0) != 0) continue;
        unsigned asked = 0;
        const std::string format = prefix +
                                   "The tables would take %u MB, more than half this machine's memory (%u MB): the "
                                   "main table gets %u MB and each of %u pawn tables %u MB.";
        h.found = sscanf(l.c_str(), format.c_str(), &asked, &h.cap, &h.main, &h.pawns, &h.pawn) == 5;
    }
    return h;
}

struct MemoryCase {
    const char* what;
    std::string input;   // written at once
    std::string prefix;  // of the line that holds the tables
    std::string done;    // the line that comes once the tables are made
};

TEST(Tables, TheSumOfAllTablesIsHeldWithinTheCap) {
    const unsigned cap = unsigned(tableMegabytesCap());
    const unsigned threads = maxUsefulThreads() < 30 ? maxUsefulThreads() : 30;
    // What the settings ask for: the largest main table and a pawn table of
    // 4095 MB for each thread.
    if (65535ull + 4095ull * threads <= cap) GTEST_SKIP() << "this machine holds all the tables asked for";
    const std::string n = std::to_string(threads);
    const MemoryCase cases[] = {
        {"UCI",
         "uci\nsetoption name Threads value " + n +
             "\nsetoption name Hash value 65535\nsetoption name PawnHash value 4095\nisready\n",
         "info string ", "readyok"},
        {"xboard", "xboard\nprotover 2\ncores " + n + "\nmemory 99999\noption Pawn Hash=4095\nnew\nping 1\n", "# ",
         "pong 1"},
    };
    for (const MemoryCase& c : cases) {
        TolvaneSession s;
        ASSERT_TRUE(s.Start({"bookfile=none"}));
        ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
        const uint64_t before = VirtualMegabytes(s.Pid());
        s.SendRaw(c.input);
        ASSERT_TRUE(s.WaitForLine(c.done)) << c.what << "\n" << s.Transcript();
        const uint64_t after = VirtualMegabytes(s.Pid());

        const HeldLine h = ReadHeldLine(s.Lines(), c.prefix);
        ASSERT_TRUE(h.found) << c.what << "\n" << s.Transcript();
        EXPECT_EQ(h.cap, cap) << c.what;
        EXPECT_EQ(h.pawns, threads) << c.what;
        // All of the tables within the cap, and most of it used.
        const uint64_t sum = uint64_t(h.main) + uint64_t(h.pawns) * h.pawn;
        EXPECT_LE(sum, cap) << c.what << "\n" << s.Transcript();
        EXPECT_GE(sum, cap * 9ull / 10) << c.what << "\n" << s.Transcript();
        // In xboard the new game shows the sizes in use, as the line gave them.
        if (std::string(c.what) == "xboard") {
            char main[64];
            snprintf(main, sizeof main, "# Main hash table size: %3u MB", h.main);
            EXPECT_NE(s.Output().find(main), std::string::npos) << s.Transcript();
        }
        // The address space grew by the tables and the helpers' stacks (8 MB
        // reserved each, and their guard pages), not by more. The sanitizer
        // reserves address space of its own.
        if (!ADDRESS_SANITIZER && before > 0 && after > 0) {
            EXPECT_LE(after - before, uint64_t(cap) + 16ull * threads + 256) << c.what;
            EXPECT_GE(after - before, sum * 9 / 10) << c.what;
        }
        s.Send("quit");
        EXPECT_EQ(s.WaitExit(), 0) << c.what;
    }
}

}  // namespace
