// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The tolvane program running as a child process over pipes, for the
// end-to-end tests. The output is kept twice: raw, console prompts and all,
// for tests that check exactly what a front end reads, and as complete
// lines with the prompts taken off, for tests that pick one reply out of
// many. Every wait has a ceiling, and the child is killed when the session
// ends, so a hanging program fails its test instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/tempdir.h"

// The ceiling of every wait for something that must happen: far above what
// any reply of these tests takes on a loaded machine or under the
// sanitizers, and free when the reply comes.
constexpr int WAIT_MS = 15000;

// The time per move ("st 30") of the searches that tests interrupt, and
// what "promptly" means for an answer to a line sent during such a search:
// a third of it. An answer that soon came from inside the search, not after
// its end, however slow the machine; a fixed fraction of a second would
// measure the machine's load instead.
constexpr long long LONG_SEARCH_MS = 30000;
constexpr long long PROMPT_MS = LONG_SEARCH_MS / 3;
static_assert(PROMPT_MS < WAIT_MS && WAIT_MS < LONG_SEARCH_MS);

class TolvaneSession {
public:
    using Clock = std::chrono::steady_clock;
    using LineTest = std::function<bool(const std::string&)>;

    TolvaneSession() {
        signal(SIGPIPE, SIG_IGN);
        std::string dirTemplate = TempTemplate("tolvane-session");
        if (mkdtemp(dirTemplate.data()) != nullptr) dir = dirTemplate;
    }
    ~TolvaneSession() {
        CloseInput();
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    TolvaneSession(const TolvaneSession&) = delete;
    TolvaneSession& operator=(const TolvaneSession&) = delete;

    // The working directory of the program: empty unless a test writes a
    // file into it (a configuration file, a FEN file, a book...).
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream f(Path(name), std::ios::binary);
        f << text;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // Makes the next Start give the program a terminal (without echo) as its
    // standard input, as a person typing at a console gives it, instead of
    // a pipe. The output stays a pipe.
    void UseTerminal() { terminal = true; }

    // The program to run instead of the tests' own build of tolvane.
    void SetProgram(const std::string& path) { program = path; }

    // Starts the program in its directory with the given parameters; a
    // memory limit (bytes of address space, 0 for none) makes large
    // allocations fail quickly.
    bool Start(const std::vector<std::string>& args = {}, uint64_t memoryLimit = 0) {
        if (dir.empty()) return false;
        int toChild[2], fromChild[2];
        // Close-on-exec, so that no other child holds these pipe ends open.
        if (pipe2(fromChild, O_CLOEXEC) != 0) return false;
        std::string terminalName;
        if (terminal) {
            toChild[1] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (toChild[1] < 0 || grantpt(toChild[1]) != 0 || unlockpt(toChild[1]) != 0) return false;
            terminalName = ptsname(toChild[1]);
            toChild[0] = open(terminalName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (toChild[0] < 0) return false;
            struct termios mode;
            if (tcgetattr(toChild[0], &mode) == 0) {
                mode.c_lflag &= ~tcflag_t(ECHO);
                tcsetattr(toChild[0], TCSANOW, &mode);
            }
        } else if (pipe2(toChild, O_CLOEXEC) != 0) {
            return false;
        }
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            if (chdir(dir.c_str()) != 0) _exit(126);
            if (memoryLimit > 0) {
                struct rlimit limit = {rlim_t(memoryLimit), rlim_t(memoryLimit)};
                setrlimit(RLIMIT_AS, &limit);
            }
            std::vector<char*> argv{const_cast<char*>("tolvane")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
        return pid > 0;
    }

    // Writes the text as it is (several lines may go in one write).
    bool SendRaw(const std::string& text) {
        size_t done = 0;
        while (in >= 0 && done < text.size()) {
            ssize_t n = write(in, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return done == text.size();
    }
    bool Send(const std::string& line) { return SendRaw(line + "\n"); }
    void CloseInput() {
        if (in >= 0) close(in);
        in = -1;
    }

    // ---- The raw output

    // Waits until the output from byte `from` on contains `text`; the
    // position after it, or npos on timeout.
    size_t WaitFor(const std::string& text, int timeoutMs, size_t from) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t at = output.find(text, from);
            if (at != std::string::npos) return at + text.size();
            if (!ReadUntil(deadline)) return std::string::npos;
        }
    }
    // The same from the mark on; a match moves the mark past it.
    bool WaitFor(const std::string& text, int timeoutMs = WAIT_MS) {
        size_t end = WaitFor(text, timeoutMs, mark);
        if (end == std::string::npos) return false;
        mark = end;
        return true;
    }

    // Sends the line and returns everything printed up to the answer of a
    // ping sent after it, so that a test sees all that the line produced;
    // the mark moves past that answer.
    std::string Ask(const std::string& line) {
        std::string pong = "pong " + std::to_string(askSerial) + "\n";
        SetMark();
        size_t from = mark;
        Send(line);
        Send("ping " + std::to_string(askSerial++));
        EXPECT_TRUE(WaitFor(pong)) << "no " << pong << Since(from);
        std::string said = Since(from);
        size_t end = said.rfind(pong);
        return end == std::string::npos ? said : said.substr(0, end);
    }

    const std::string& Output() const { return output; }
    // The program's process id, for looking at it in /proc.
    pid_t Pid() const { return pid; }
    std::string Since(size_t from) const { return from < output.size() ? output.substr(from) : ""; }
    size_t Mark() const { return mark; }
    // Later waits look only at what comes from now on, in both views.
    void SetMark() {
        mark = output.size();
        lineMark = lines.size();
    }

    // ---- The output as lines

    // The complete lines read so far, without line ends and console prompts.
    const std::vector<std::string>& Lines() const { return lines; }

    // Waits for a line from index `from` on that passes the test; its index,
    // or nothing on timeout.
    std::optional<size_t> WaitForLine(const LineTest& test, int timeoutMs, size_t from) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t i = from; i < lines.size(); i++)
                if (test(lines[i])) return i;
            from = lines.size();
            if (!ReadUntil(deadline)) return std::nullopt;
        }
    }
    // The same from the line mark on (the mark stays where it is).
    std::optional<size_t> WaitForLine(const LineTest& test, int timeoutMs = WAIT_MS) {
        return WaitForLine(test, timeoutMs, lineMark);
    }
    std::optional<size_t> WaitForLine(const std::string& text, int timeoutMs = WAIT_MS) {
        return WaitForLine([&](const std::string& s) { return s == text; }, timeoutMs);
    }
    std::optional<size_t> WaitForPrefix(const std::string& prefix, int timeoutMs = WAIT_MS) {
        return WaitForLine([&](const std::string& s) { return s.rfind(prefix, 0) == 0; }, timeoutMs);
    }
    size_t LineMark() const { return lineMark; }
    void SetLineMark(size_t index) { lineMark = index; }

    // The lines read so far, for failure messages.
    std::string Transcript() const {
        std::string t;
        for (const std::string& l : lines) t += "  | " + l + "\n";
        if (start < output.size()) t += "  | " + output.substr(start) + "  (no line end)\n";
        return t;
    }

    // ---- Time and the end of the program

    // Reads whatever comes in the next ms milliseconds.
    void Drain(int ms) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (ReadUntil(deadline)) {}
    }

    // The exit status once the program ends within the timeout; -1 while it
    // still runs, -2 when a signal ended it. The output it left is read.
    int WaitExit(int timeoutMs = WAIT_MS) {
        if (pid <= 0) return -1;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                // Nobody else writes into the pipe: its end comes at once.
                auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
                while (ReadUntil(end)) {}
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (Clock::now() >= deadline) return -1;
            ReadUntil(std::min(deadline, Clock::now() + std::chrono::milliseconds(5)));
        }
    }

private:
    // Reads once, waiting until the deadline at most; false on timeout or
    // at the end of the program's output.
    bool ReadUntil(Clock::time_point deadline) {
        for (;;) {
            if (out < 0) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left < 0) return false;
            struct pollfd p = {out, POLLIN, 0};
            int ready = poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char buffer[4096];
            ssize_t n = read(out, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                close(out);
                out = -1;
                return false;
            }
            output.append(buffer, size_t(n));
            SplitLines();
            return true;
        }
    }

    // Moves the newly completed lines of the raw output into the line view,
    // each without the console prompts in front of it.
    void SplitLines() {
        static const std::string prompt = "tolvane> ";
        size_t end;
        while ((end = output.find('\n', start)) != std::string::npos) {
            std::string line = output.substr(start, end - start);
            while (line.rfind(prompt, 0) == 0) line.erase(0, prompt.size());
            lines.push_back(line);
            start = end + 1;
        }
    }

    std::string dir;
    std::string program = TOLVANE_BINARY;
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    bool exited = false;
    bool terminal = false;
    std::string output;
    size_t mark = 0;
    std::vector<std::string> lines;
    size_t start = 0;  // where the unfinished last line of the output begins
    size_t lineMark = 0;
    int askSerial = 100;
};

// Milliseconds since a time point, for bounding how fast replies come.
inline long long MillisSince(TolvaneSession::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TolvaneSession::Clock::now() - t).count();
}

// The leading depth of a thinking line (depth, [label], score, time, nodes,
// line), or -1 for any other line.
inline int ThinkingDepth(const std::string& line) {
    int depth = -1, used = 0;
    if (sscanf(line.c_str(), " %d%n", &depth, &used) != 1) return -1;
    if (used >= int(line.size()) || line[size_t(used)] != ' ') return -1;
    int fields = 0;
    bool inField = false;
    for (char ch : line) {
        if (ch != ' ' && !inField) fields++;
        inField = ch != ' ';
    }
    return fields >= 4 ? depth : -1;
}

inline bool IsMoveLine(const std::string& s) { return s.rfind("move ", 0) == 0; }

// The moves of a thinking line's principal variation without their move
// numbers ("1...e5 2.Nf3" gives e5 and Nf3), in either format: depth, a
// label that may be missing, score, time, nodes, the line.
inline std::vector<std::string> PVMoves(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while ((i = line.find_first_not_of(' ', i)) != std::string::npos) {
        size_t end = line.find(' ', i);
        fields.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end;
    }
    bool labelled = fields.size() > 1 && (fields[1] == "++" || fields[1] == "--" || fields[1] == ">>>");
    std::vector<std::string> moves;
    for (size_t k = labelled ? 5 : 4; k < fields.size(); k++) {
        size_t start = fields[k].find_first_not_of("0123456789.");
        if (start != std::string::npos) moves.push_back(fields[k].substr(start));
    }
    return moves;
}
