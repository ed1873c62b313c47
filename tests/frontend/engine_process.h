// Runs the tolvane program as a child process over pipes, for end-to-end
// protocol tests. Every wait is bounded by a timeout, and the child is
// killed when the object goes out of scope, so a hanging engine fails the
// test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class EngineProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the program in a fresh empty directory (no configuration file,
    // no book, no log) with the given command-line parameters.
    explicit EngineProcess(const std::vector<std::string>& args = {}) {
        signal(SIGPIPE, SIG_IGN);
        char dirTemplate[] = "/tmp/tolvane-e2e-XXXXXX";
        if (mkdtemp(dirTemplate) != nullptr) dir_ = dirTemplate;
        int toChild[2], fromChild[2];
        // Close-on-exec, so that no other child holds our pipe ends open.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[0]);
            close(toChild[1]);
            close(fromChild[0]);
            close(fromChild[1]);
            if (!dir_.empty() && chdir(dir_.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>("tolvane"));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TOLVANE_BINARY, argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
        fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    }

    ~EngineProcess() {
        CloseInput();
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool Started() const { return pid_ > 0 && in_ >= 0 && out_ >= 0; }
    const std::string& Directory() const { return dir_; }

    // Writes text as it is (several lines may go in one write).
    bool SendRaw(const std::string& text) {
        if (in_ < 0) return false;
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(in_, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool Send(const std::string& line) { return SendRaw(line + "\n"); }

    void CloseInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // Waits up to timeoutMs for a new line (from index `from` on) that
    // satisfies pred; returns its index. Lines are kept for later searches.
    std::optional<size_t> WaitFor(const std::function<bool(const std::string&)>& pred,
                                  int timeoutMs, size_t from) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t i = from; i < lines_.size(); i++)
                if (pred(lines_[i])) return i;
            from = lines_.size();
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - Clock::now()).count());
            if (left <= 0 || !ReadSome(left)) return std::nullopt;
        }
    }
    std::optional<size_t> WaitFor(const std::function<bool(const std::string&)>& pred, int timeoutMs) {
        return WaitFor(pred, timeoutMs, mark_);
    }
    std::optional<size_t> WaitForPrefix(const std::string& prefix, int timeoutMs) {
        return WaitFor([&](const std::string& s) { return s.rfind(prefix, 0) == 0; }, timeoutMs);
    }
    std::optional<size_t> WaitForLine(const std::string& text, int timeoutMs) {
        return WaitFor([&](const std::string& s) { return s == text; }, timeoutMs);
    }

    // Reads whatever arrives during the next ms milliseconds.
    void Drain(int ms) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - Clock::now()).count());
            if (left <= 0 || !ReadSome(left)) return;
        }
    }

    // Later waits look only at lines after this point.
    void SetMark() { mark_ = lines_.size(); }
    void SetMark(size_t index) { mark_ = index; }
    size_t Mark() const { return mark_; }

    // Waits up to timeoutMs for the program to end; its exit status, or -1
    // if it is still running (or was killed by a signal: -2).
    int WaitExit(int timeoutMs) {
        if (pid_ <= 0) return -1;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                Drain(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (Clock::now() >= deadline) return -1;
            ReadSome(5);
        }
    }

    const std::vector<std::string>& Lines() const { return lines_; }

    // Everything read so far, for failure messages.
    std::string Transcript() const {
        std::string t;
        for (const std::string& l : lines_) t += "  | " + l + "\n";
        if (!partial_.empty()) t += "  | " + partial_ + "  (no line end)\n";
        return t;
    }

private:
    // Reads what the program printed, waiting up to ms for something to
    // arrive. Console prompts ("tolvane> ") are taken off the line starts.
    bool ReadSome(int ms) {
        if (out_ < 0) return false;
        struct pollfd p = {out_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EAGAIN) return true;
            close(out_);
            out_ = -1;
            return false;
        }
        partial_.append(buf, static_cast<size_t>(n));
        size_t start = 0, end;
        while ((end = partial_.find('\n', start)) != std::string::npos) {
            std::string line = partial_.substr(start, end - start);
            static const std::string prompt = "tolvane> ";
            while (line.rfind(prompt, 0) == 0) line.erase(0, prompt.size());
            lines_.push_back(line);
            start = end + 1;
        }
        partial_.erase(0, start);
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string dir_;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t mark_ = 0;
};

// Milliseconds since a time point, for bounding how fast replies come.
inline long long MillisSince(EngineProcess::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(EngineProcess::Clock::now() - t).count();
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
