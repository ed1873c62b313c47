// Input polling: the one-thread engine notices commands that arrive while it
// searches by asking, without blocking, whether a line can be read, and then
// running the interpreter from inside the search.
#include <poll.h>

#include <cerrno>
#include <cstdio>

#include "frontend/tolvane.h"

// Bytes already read ahead into standard input's stdio buffer (or pushed back
// with ungetc) but not consumed yet. Such a line is invisible to poll() on
// the descriptor, so it must be looked for here or the engine would sit on a
// "?" or a "ping" until its time runs out.
static bool stdioHoldsInput() {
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
static bool descriptorReady() {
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

// True when a command line is waiting: a held-back line, input buffered by
// stdio, a stream already at its end, or data (or a hang-up) on descriptor 0.
bool inputReady() {
    if (pendingCommand[0] != '\0') return true;
    if (feof(stdin) || ferror(stdin)) return true;
    if (stdioHoldsInput()) return true;
    return descriptorReady();
}

// Registered with the engine and called every 1024 search nodes while time
// remains: executes one waiting line. True stops the search (a deferred
// command, "?", "go", a move, or anything but the expected move while
// pondering); the data pointer is not used.
bool callback(Engine* engine, void* /*data*/) {
    if (!inputReady()) return false;
    return executeCommand(*engine);
}
