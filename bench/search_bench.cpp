// Search benchmark: searches a fixed set of positions to fixed depths, each
// in a fresh engine with a 16-megabyte table and no time limit, and prints
// the nodes, the time and the nodes per second of each and of the whole set.
// The node counts are deterministic: the search test pins them.
//
// Usage: search_bench [path to search_bench.epd] [depth change, e.g. -1] [pruning]
// With "pruning" as the third argument the searches use futility pruning.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "engine/engine.h"

namespace {

struct BenchPosition {
    std::string fen;
    int depth = 0;
    std::string name;
};

// Reads "FEN ;depth N ;name" lines.
std::vector<BenchPosition> readBenchFile(const char* path) {
    std::vector<BenchPosition> set;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        const size_t first = text.find(';');
        if (first == std::string::npos) continue;
        const size_t second = text.find(';', first + 1);
        BenchPosition p;
        p.fen = text.substr(0, first);
        p.depth = std::atoi(text.c_str() + first + 1 + 6);  // after "depth "
        if (second != std::string::npos) p.name = text.substr(second + 1);
        set.push_back(p);
    }
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : TOLVANE_TEST_DATA "/search_bench.epd";
    const int depthChange = argc > 2 ? std::atoi(argv[2]) : 0;
    const bool pruning = argc > 3 && std::string(argv[3]) == "pruning";
    const std::vector<BenchPosition> set = readBenchFile(path);
    if (set.empty()) {
        std::printf("# no positions in %s\n", path);
        return 1;
    }

    unsigned long long totalNodes = 0;
    double totalSeconds = 0;
    for (const BenchPosition& p : set) {
        auto engine = std::make_unique<Engine>();
        engine->SetHashTableKilobytes(16 * 1024);
        engine->SetPruning(pruning);
        Position pos;
        if (pos.ReadFromFEN(p.fen.c_str()) != OK) {
            std::printf("# FEN rejected: %s\n", p.fen.c_str());
            return 1;
        }
        engine->SetPosition(&pos);
        engine->SetSearchTime(0x7FFFFFFF);
        const int depth = p.depth + depthChange < 1 ? 1 : p.depth + depthChange;
        engine->SetSearchDepth(uint32_t(depth));
        MoveList list;
        pos.GenerateMoves(&list);

        const auto start = std::chrono::steady_clock::now();
        const int32_t score = engine->Think(&list);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        char san[16] = "-";
        if (list.Size() > 0) pos.WriteSAN(list.Get(0), san);
        std::printf("%-16s depth %2d  %-7s %6d  %10u nodes  %7.3f s  %9.0f nodes/s\n",
                    p.name.c_str(), depth, san, score, engine->nodeCount, seconds,
                    seconds > 0 ? engine->nodeCount / seconds : 0.0);
        totalNodes += engine->nodeCount;
        totalSeconds += seconds;
    }
    std::printf("Total: %llu nodes  %.3f s  %.0f nodes/s\n", totalNodes, totalSeconds,
                totalSeconds > 0 ? totalNodes / totalSeconds : 0.0);
    return 0;
}
