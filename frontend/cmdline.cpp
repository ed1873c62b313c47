// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line forms for scripts and test workers: a bench or a perft
// count without the prompt, the usage summary and the version.
#include "frontend/cmdline.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/timer.h"
#include "frontend/tolvane.h"

namespace {

// A format: the range of the levels is filled in.
const char* const USAGE =
    "Usage: tolvane [key=value ...]   play over the xboard or UCI protocol on standard input\n"
    "       tolvane bench [depth] [classic|strong]\n"
    "                                 search the benchmark set (every position to depth, if given)\n"
    "       tolvane perft N [FEN]     count the leaves of the move tree to depth N (0 to 20)\n"
    "       tolvane --help            this summary\n"
    "       tolvane --version         the version and the licence\n"
    "Settings, from tolvane.ini and then the command line, written key=value, -key=value,\n"
    "--key=value or /key=value: hash=MB threads=N resign=BOOL draw=BOOL log=BOOL logfile=FILE\n"
    "bookfile=FILE search=classic|strong moveoverhead=MS strength=ELO (%u to %u, 0 for no\n"
    "level) skill=0..20; the classic search's own: pawnhash=MB pruning=BOOL useIID=BOOL; the\n"
    "strong search's own: evaluation=network|terms evalfile=FILE (a network; none: the built-in one).\n"
    "At the prompt, \"help\" lists the commands; the manual page is tolvane(6).\n";

// Reads a whole argument as a decimal number up to `limit`; false for
// anything else (a sign, other characters, a larger number).
bool readNumber(const char* text, uint32_t limit, uint32_t& value) {
    if (*text == '\0') return false;
    uint64_t v = 0;
    for (; *text != '\0'; text++) {
        if (*text < '0' || *text > '9') return false;
        v = v * 10 + uint64_t(*text - '0');
        if (v > limit) return false;
    }
    value = uint32_t(v);
    return true;
}

int usageError(const char* form) {
    fprintf(stderr, "Usage: tolvane %s (tolvane --help for more)\n", form);
    return USAGE_EXIT_STATUS;
}

// The depth and the search, each optional, in either order.
int runBenchForm(int argc, char** argv) {
    uint32_t depth = 0;  // the set's own depths
    SearchKind kind = SearchKind::CLASSIC;
    bool depthGiven = false, kindGiven = false;
    bool ok = argc <= 4;
    for (int i = 2; ok && i < argc; i++) {
        if (!kindGiven && parseSearchKind(argv[i], &kind)) {
            kindGiven = true;
        } else if (!depthGiven && readNumber(argv[i], UINT32_MAX, depth) && depth > 0) {
            depthGiven = true;
        } else {
            ok = false;
        }
    }
    // Each search has its own deepest iteration.
    if (!ok || depth > Engine::MaxDepth(kind)) return usageError(benchUsage().c_str());
    runBench(depth, kind);
    return 0;
}

// The FEN may come as one argument or as its fields, one argument each.
int runPerftForm(int argc, char** argv) {
    uint32_t depth = 0;
    if (argc < 3 || !readNumber(argv[2], MAX_PERFT_DEPTH, depth))
        return usageError("perft N [FEN], with a depth N of 0 to 20");
    Position pos;
    pos.StdStart();
    if (argc > 3) {
        std::string fen = argv[3];
        for (int i = 4; i < argc; i++) fen += std::string(" ") + argv[i];
        std::string why;
        if (!readFEN(pos, fen.c_str(), why)) {
            fprintf(stderr, "Illegal FEN position (%s): %s\n", why.c_str(), fen.c_str());
            return USAGE_EXIT_STATUS;
        }
    }
    Timer timer;
    const uint64_t count = Perft(pos, depth);
    const int32_t centis = timer.CentiSecs();
    output("Moves: %" PRIu64 "  Time: %u.%02u s\n", count, unsigned(centis / 100), unsigned(centis % 100));
    return 0;
}

void printVersion() {
    printf("Tolvane %s\n", TOLVANE_VERSION);
    fputs(
        "Copyright (C) 2026 the Tolvane developers.\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n",
        stdout);
}

}  // namespace

bool runCommandLineForm(int argc, char** argv, int& status) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printf(USAGE, STRENGTH_MIN_ELO, STRENGTH_TOP_ELO);
            status = 0;
            return true;
        }
        if (strcmp(argv[i], "--version") == 0 || strcmp(argv[i], "-v") == 0) {
            printVersion();
            status = 0;
            return true;
        }
    }
    if (argc < 2) return false;
    if (strcmp(argv[1], "bench") == 0) {
        status = runBenchForm(argc, argv);
        return true;
    }
    if (strcmp(argv[1], "perft") == 0) {
        status = runPerftForm(argc, argv);
        return true;
    }
    return false;
}
