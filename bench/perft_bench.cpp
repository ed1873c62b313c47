// Perft benchmark: times move generation with make and unmake on the start
// position to depth 6 and on the second position of the perft data file to
// depth 5, single-threaded, and checks the counts against the file.
//
// Usage: perft_bench [path to perft.epd]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"

namespace {

struct Line {
    std::string fen;
    std::vector<unsigned long long> counts;  // counts[d - 1] is depth d
};

// Reads "FEN ;D1 n ;D2 n ..." lines.
std::vector<Line> readPerftFile(const char* path) {
    std::vector<Line> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        const size_t semi = text.find(';');
        if (semi == std::string::npos) continue;
        Line line;
        line.fen = text.substr(0, semi);
        std::istringstream rest(text.substr(semi));
        std::string field;
        while (std::getline(rest, field, ';')) {
            std::istringstream f(field);
            std::string depth;
            unsigned long long n;
            if (f >> depth >> n) line.counts.push_back(n);
        }
        lines.push_back(line);
    }
    return lines;
}

// Times one perft; returns false when the count differs from the file's.
bool run(const char* label, const Line& line, uint32_t depth) {
    Position pos;
    if (pos.ReadFromFEN(line.fen.c_str()) != OK) {
        std::printf("# %s: FEN rejected: %s\n", label, line.fen.c_str());
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const uint64_t leaves = Perft(pos, depth);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const unsigned long long expected = depth <= line.counts.size() ? line.counts[depth - 1] : 0;
    std::printf("# %-14s depth %u: %12llu leaves  %7.3f s  %6.2f M leaves/s%s\n", label, depth,
                (unsigned long long)leaves, seconds, seconds > 0 ? leaves / seconds / 1e6 : 0.0,
                leaves == expected ? "" : "  WRONG COUNT");
    return leaves == expected;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : TOLVANE_TEST_DATA "/perft.epd";
    const std::vector<Line> lines = readPerftFile(path);
    if (lines.size() < 2) {
        std::printf("# cannot read the perft file %s\n", path);
        return 1;
    }
    bool ok = run("start position", lines[0], 6);
    ok = run("position 2", lines[1], 5) && ok;
    return ok ? 0 : 1;
}
