// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Input: reading command lines from standard input, and polling. The
// one-thread engine notices commands that arrive while it searches by
// asking, without blocking, whether a line can be read, and then running the
// interpreter from inside the search.
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>

#include "frontend/misc.h"
#include "frontend/tolvane.h"

namespace {

// How much of a refused long line its error line shows.
constexpr size_t LONG_LINE_SHOWN = 40;

// Lines already read from standard input and waiting for the interpreter:
// the lines that arrived while perft counted.
std::deque<std::string> queuedLines;

// Bytes already read ahead into standard input's stdio buffer (or pushed back
// with ungetc) but not consumed yet. Such a line is invisible to poll() on
// the descriptor, so it must be looked for here or the engine would sit on a
// "?" or a "ping" until its time runs out.
bool stdioHoldsInput() {
#if defined(__GLIBC__)
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
    return false;
#endif
}

// A zero-timeout poll of descriptor 0. Data waiting, a writer that has gone
// (hang-up), an error or a closed descriptor all count as readable: the read
// that follows then returns at once, and at end of input the program ends
// the way "quit" ends it. On a terminal in line mode the descriptor becomes
// readable only when a whole line has been typed; a regular file is always
// readable.
bool descriptorReady() {
    struct pollfd request;
    request.fd = 0;
    request.events = POLLIN;
    request.revents = 0;
    int result;
    do {
        result = poll(&request, 1, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return true;  // the test itself failed: let the read tell
    return result > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

bool standardInputReady() {
    if (feof(stdin) || ferror(stdin)) return true;
    if (stdioHoldsInput()) return true;
    return descriptorReady();
}

// True when a command line is waiting: a held-back line, a queued one, input
// buffered by stdio, a stream already at its end, or data (or a hang-up) on
// descriptor 0.
bool inputReady(const FrontEndState& state) { return state.pendingCommand[0] != '\0' || linesWaiting(); }

bool linesWaiting() { return !queuedLines.empty() || standardInputReady(); }

// Reads one line, up to its line feed. The line ends, a carriage return
// before the line feed included, are cut off, so that CRLF input reads as LF
// input does. A line that holds a NUL byte, or is longer than the
// interpreter takes (INPUT_LINE_SIZE - 1 characters), is refused whole, with
// an error line, so that no part of it runs; the rest of a long line is read
// and dropped, never held.
inputReadT readStandardInput(std::string& line) {
    line.clear();
    const size_t limit = INPUT_LINE_SIZE - 1;
    size_t length = 0;  // characters of the line, the dropped ones included
    int ch = EOF;
    bool sawLineFeed = false;
    while ((ch = getc(stdin)) != EOF) {
        if (ch == '\n') {
            sawLineFeed = true;
            break;
        }
        length++;
        // One more than the limit is kept, for a carriage return that ends
        // a line of exactly the limit.
        if (line.size() <= limit) line += char(ch);
    }
    if (length == 0 && !sawLineFeed) return INPUT_ENDED;
    if (length == line.size())
        while (!line.empty() && line.back() == '\r') line.pop_back(), length--;
    if (line.find('\0') != std::string::npos) {
        output("Error (NUL byte in input line): %s\n", strPrintable(line).c_str());
        line.clear();
        return INPUT_REFUSED;
    }
    if (length > limit) {
        output("Error (input line longer than %zu characters, %zu, ignored): %s...\n", limit, length,
               strPrintable(line.substr(0, LONG_LINE_SHOWN)).c_str());
        line.clear();
        return INPUT_REFUSED;
    }
    return INPUT_LINE;
}

void queueInputLine(const std::string& line) { queuedLines.push_back(line); }

size_t queuedInputLines() { return queuedLines.size(); }

inputReadT takeInputLine(char* line) {
    if (queuedLines.empty()) {
        std::string read;
        inputReadT result = readStandardInput(read);
        if (result != INPUT_LINE) return result;
        queueInputLine(read);
    }
    const std::string& next = queuedLines.front();
    size_t n = next.copy(line, INPUT_LINE_SIZE - 1);
    line[n] = '\0';
    queuedLines.pop_front();
    return INPUT_LINE;
}

// Registered with the engine and called every 1024 search nodes while time
// remains: executes one waiting line. True stops the search (a deferred
// command, "?", "go", "force", "result", a move, the end of input, or
// anything but the expected move while pondering); the data is the
// front-end state.
bool callback(Engine* engine, void* data) {
    FrontEndState& state = *static_cast<FrontEndState*>(data);
    if (!inputReady(state)) return false;
    return executeCommand(*engine, state);
}
