// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Perft as a command: the count is split into subtrees small enough to count
// in a blink, and input is read between them, so that a deep count never
// outlives its front end and can be stopped.
#include <cstring>

#include "frontend/misc.h"
#include "frontend/tolvane.h"

namespace {

// Subtrees of this depth or less are counted in one call (a few million
// leaves at most), and standard input is looked at once this many leaves
// have been counted since the last look.
constexpr uint32_t UNBROKEN_DEPTH = 3;
constexpr uint64_t POLL_LEAVES = 1 << 20;
// Lines that arrive during a count wait until it ends; past this many the
// rest is left unread until then.
constexpr size_t MAX_QUEUED_LINES = 4096;

struct PerftPoll {
    uint64_t sinceLook = 0;
    perftEndT end = PERFT_COMPLETE;
    bool inputEnded = false;  // nothing more will come: stop looking
};

// Reads the lines that have arrived: "?", and "quit" when no line waits
// before it, stop the count; anything else waits in the queue, in order, for
// the count to end. The end of input
// only stops the reading: the count goes on, and the lines already read run
// after it, as a script that pipes its commands in expects.
void readArrivedInput(PerftPoll& poll) {
    std::string line;
    while (poll.end == PERFT_COMPLETE && !poll.inputEnded && queuedInputLines() < MAX_QUEUED_LINES &&
           standardInputReady()) {
        inputReadT result = readStandardInput(line);
        if (result == INPUT_ENDED) {
            poll.inputEnded = true;
            break;
        }
        if (result == INPUT_REFUSED) continue;
        logInput(line.c_str());
        const char* start = strTrimLeft(line.c_str());
        size_t wordLength = strcspn(start, " ");
        // "quit" behind lines that wait runs in its turn, as a script means it.
        if (wordLength == 4 && strncmp(start, "quit", 4) == 0 && queuedInputLines() == 0) poll.end = PERFT_QUIT;
        else if (wordLength == 1 && start[0] == '?') poll.end = PERFT_STOPPED;
        else queueInputLine(line);
    }
}

uint64_t countSubtree(Position& pos, uint32_t depth, PerftPoll& poll) {
    if (depth <= UNBROKEN_DEPTH) {
        uint64_t leaves = Perft(pos, depth);
        poll.sinceLook += leaves;
        if (poll.sinceLook >= POLL_LEAVES) {
            poll.sinceLook = 0;
            readArrivedInput(poll);
        }
        return leaves;
    }
    MoveList list;
    pos.GenerateMoves(&list);
    uint64_t total = 0;
    for (uint32_t i = 0; i < list.Size() && poll.end == PERFT_COMPLETE; i++) {
        SimpleMove& m = list.Get(i);
        pos.DoSimpleMove(m);
        total += countSubtree(pos, depth - 1, poll);
        pos.UndoSimpleMove(m);
    }
    return total;
}

}  // namespace

perftEndT pollingPerft(Position& pos, uint32_t depth, uint64_t& count) {
    PerftPoll poll;
    count = countSubtree(pos, depth, poll);
    return poll.end;
}
