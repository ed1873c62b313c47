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

#include "frontend/tolvane.h"

namespace {

// The most of one physical line that is held in memory before it is handed
// on; a line longer than this goes on as a line of its own. Far above any
// command, FEN or move, and it bounds what a hostile line can cost.
constexpr size_t MAX_HELD_LINE = 65536;

// Lines already read from standard input and waiting for the interpreter:
// the further pieces of a line longer than a read takes, and the lines that
// arrived while perft counted.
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

// The line as it may be shown in an error line: each NUL byte as "\0".
std::string printable(const std::string& text) {
    std::string shown;
    for (char ch : text) {
        if (ch == '\0') shown += "\\0";
        else shown += ch;
    }
    return shown;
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
bool inputReady() {
    if (frontEnd.pendingCommand[0] != '\0' || !queuedLines.empty()) return true;
    return standardInputReady();
}

// Reads one physical line, up to its line feed (or MAX_HELD_LINE bytes),
// and hands it on in pieces of at most INPUT_LINE_SIZE - 1 characters. The
// line ends, a carriage return before the line feed included, are cut off,
// so that CRLF input reads as LF input does. A line holding a NUL byte is
// refused whole, with an error line, so that no part of it runs.
inputReadT readStandardInput(std::vector<std::string>& pieces) {
    pieces.clear();
    std::string text;
    int ch = EOF;
    bool sawLineFeed = false;
    while (text.size() < MAX_HELD_LINE && (ch = getc(stdin)) != EOF) {
        if (ch == '\n') {
            sawLineFeed = true;
            break;
        }
        text += char(ch);
    }
    if (text.empty() && !sawLineFeed) {
        if (ch == EOF) return INPUT_ENDED;
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.find('\0') != std::string::npos) {
        output("Error (NUL byte in input line): %s\n", printable(text).c_str());
        return INPUT_REFUSED;
    }
    const size_t pieceSize = INPUT_LINE_SIZE - 1;
    if (text.empty()) pieces.emplace_back();
    for (size_t at = 0; at < text.size(); at += pieceSize) pieces.push_back(text.substr(at, pieceSize));
    return INPUT_LINE;
}

void queueInputLines(const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) queuedLines.push_back(piece);
}

size_t queuedInputLines() { return queuedLines.size(); }

inputReadT takeInputLine(char* line) {
    if (queuedLines.empty()) {
        std::vector<std::string> pieces;
        inputReadT result = readStandardInput(pieces);
        if (result != INPUT_LINE) return result;
        queueInputLines(pieces);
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
// anything but the expected move while pondering); the data pointer is not
// used.
bool callback(Engine* engine, void* /*data*/) {
    if (!inputReady()) return false;
    return executeCommand(*engine);
}
