// A tolvane program running as a child process over pipes, for the protocol
// tests. It keeps the raw output (console prompts included) so that tests
// can check exactly what a front end would read. Every wait has a timeout,
// and the child is killed when the session ends, so a hanging program
// fails its test instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class TolvaneSession {
public:
    using Clock = std::chrono::steady_clock;

    TolvaneSession() {
        signal(SIGPIPE, SIG_IGN);
        char dirTemplate[] = "/tmp/tolvane-session-XXXXXX";
        if (mkdtemp(dirTemplate) != nullptr) dir = dirTemplate;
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
    // file into it before Start (a configuration file, a FEN file...).
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream f(Path(name), std::ios::binary);
        f << text;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // Starts the program with the given parameters; a memory limit (bytes of
    // address space, 0 for none) makes large allocations fail quickly.
    bool Start(const std::vector<std::string>& args = {}, uint64_t memoryLimit = 0) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return false;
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
            execv(TOLVANE_BINARY, argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        return pid > 0;
    }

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

    // Waits until the output from `from` on contains `text`; the position
    // after it, or npos on timeout.
    size_t WaitFor(const std::string& text, int timeoutMs, size_t from) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t at = output.find(text, from);
            if (at != std::string::npos) return at + text.size();
            if (!ReadUntil(deadline)) return std::string::npos;
        }
    }
    // The same from the mark on; a match moves the mark past it.
    bool WaitFor(const std::string& text, int timeoutMs = 5000) {
        size_t end = WaitFor(text, timeoutMs, mark);
        if (end == std::string::npos) return false;
        mark = end;
        return true;
    }
    // Reads whatever comes in the next ms milliseconds.
    void Drain(int ms) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (ReadUntil(deadline)) {
        }
    }

    // The exit status once the program ends within the timeout; -1 while it
    // still runs, -2 when a signal ended it.
    int WaitExit(int timeoutMs = 5000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                Drain(50);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (Clock::now() >= deadline) return -1;
            ReadUntil(Clock::now() + std::chrono::milliseconds(5));
        }
    }

    const std::string& Output() const { return output; }
    std::string Since(size_t from) const { return from < output.size() ? output.substr(from) : ""; }
    size_t Mark() const { return mark; }
    void SetMark() { mark = output.size(); }

    // The complete lines of the output, without their line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        size_t start = 0, end;
        while ((end = output.find('\n', start)) != std::string::npos) {
            lines.push_back(output.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

private:
    // Reads once, waiting until the deadline at most; false on timeout or
    // at the end of the program's output.
    bool ReadUntil(Clock::time_point deadline) {
        if (out < 0) return false;
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left < 0) return false;
        struct pollfd p = {out, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) {
            close(out);
            out = -1;
            return false;
        }
        output.append(buffer, size_t(n));
        return true;
    }

    std::string dir;
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    bool exited = false;
    std::string output;
    size_t mark = 0;
};
