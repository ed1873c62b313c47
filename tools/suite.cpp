// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// tolvane-suite: runs a test suite of positions in EPD form.
//
//   tolvane-suite SUITE.epd [ms [classic|strong [hash MB]]]
//
// Each line is a position (four FEN fields) with operations such as
// `bm Qxf7+ Rd8;` (the best moves: the search must play one), `am Kh1;`
// (moves to avoid) and `id "WAC.001";`. Every position is searched for the
// given time (default 1000 ms) by a fresh engine with the given search
// (default strong) and table (default 64 MB), and the line says whether the
// move it played solves it. The last line counts the solved positions.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/engine.h"

namespace {

struct SuiteLine {
    std::string fen;
    std::string id;
    std::vector<std::string> best, avoid;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Whether the word is a whole number (a clock field after the FEN).
bool isCount(const std::string& w) { return !w.empty() && w.find_first_not_of("0123456789") == std::string::npos; }

// The FEN fields and the operations of one line; false for a line that has
// fewer than four fields. Half-move clock and move number, when the line
// carries them after the four fields, belong to the position.
bool readLine(const std::string& text, SuiteLine& line) {
    std::istringstream in(text);
    std::string fields[4];
    for (std::string& f : fields)
        if (!(in >> f)) return false;
    std::string rest;
    std::getline(in, rest);
    std::string clocks[2] = {"0", "1"};
    for (std::string& clock : clocks) {
        std::istringstream ahead(rest);
        std::string w;
        if (!(ahead >> w) || !isCount(w)) break;
        clock = w;
        std::getline(ahead, rest);
    }
    line.fen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " " + clocks[0] + " " + clocks[1];
    std::istringstream ops(rest);
    for (std::string op; std::getline(ops, op, ';');) {
        std::vector<std::string> w = words(op);
        if (w.empty()) continue;
        if (w[0] == "bm") line.best.assign(w.begin() + 1, w.end());
        if (w[0] == "am") line.avoid.assign(w.begin() + 1, w.end());
        if (w[0] == "id") {
            const size_t a = op.find('"'), b = op.rfind('"');
            line.id = a != std::string::npos && b > a ? op.substr(a + 1, b - a - 1) : (w.size() > 1 ? w[1] : "");
        }
    }
    return true;
}

bool sameMove(const SimpleMove& a, const SimpleMove& b) {
    return a.From == b.From && a.To == b.To && a.Promotion == b.Promotion;
}

// The first listed move (SAN or coordinates) that is no legal move of the
// position, or nullptr when all of them are.
const std::string* unreadableMove(Position& pos, const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
        SimpleMove m{};
        if (pos.ParseMove(m, text.c_str()) != OK) return &text;
    }
    return nullptr;
}

// Whether the move is one of the listed moves (SAN or coordinates).
bool listed(Position& pos, const std::vector<std::string>& moves, const SimpleMove& m) {
    for (const std::string& text : moves) {
        SimpleMove listedMove{};
        if (pos.ParseMove(listedMove, text.c_str()) == OK && sameMove(listedMove, m)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: tolvane-suite SUITE.epd [ms [classic|strong [hash MB]]]\n");
        return 2;
    }
    const int32_t ms = argc >= 3 ? std::atoi(argv[2]) : 1000;
    SearchKind kind = SearchKind::STRONG;
    if (argc >= 4 && !parseSearchKind(argv[3], &kind)) {
        std::fprintf(stderr, "tolvane-suite: the search is classic or strong, not %s\n", argv[3]);
        return 2;
    }
    const uint32_t hashMB = argc >= 5 ? uint32_t(std::atoi(argv[4])) : 64;
    if (ms <= 0 || hashMB > 65535) {
        std::fprintf(stderr, "usage: tolvane-suite SUITE.epd [ms [classic|strong [hash MB]]]\n");
        return 2;
    }
    // A directory opens as a file and reads as nothing.
    struct stat info;
    std::ifstream in(argv[1]);
    if (!in || (stat(argv[1], &info) == 0 && S_ISDIR(info.st_mode))) {
        std::fprintf(stderr, "tolvane-suite: cannot read %s\n", argv[1]);
        return 1;
    }
    initHashValues();
    uint32_t total = 0, solved = 0, lineNumber = 0, unreadable = 0;
    for (std::string text; std::getline(in, text);) {
        lineNumber++;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos || text[0] == '#') continue;
        // A line that is no test is said, with the reason, and not counted.
        auto refuse = [&](const std::string& why) {
            std::printf("line %u: unreadable (%s)\n", lineNumber, why.c_str());
            unreadable++;
        };
        SuiteLine line;
        Position pos;
        fenErrorT fenError = FEN_OK;
        if (!readLine(text, line) || pos.ReadFromFEN(line.fen.c_str(), &fenError) != OK) {
            refuse(fenError == FEN_OK ? "fewer than four FEN fields" : "no position");
            continue;
        }
        if (line.best.empty() && line.avoid.empty()) {
            refuse("no bm or am");
            continue;
        }
        const std::string* bad = unreadableMove(pos, line.best);
        if (bad == nullptr) bad = unreadableMove(pos, line.avoid);
        if (bad != nullptr) {
            refuse(*bad + " is no legal move");
            continue;
        }
        auto engine = std::make_unique<Engine>();
        engine->SetHashTableKilobytes(hashMB * 1024);
        engine->SetSearchOptions({.kind = kind});
        engine->SetPosition(&pos);
        MoveList list;
        pos.GenerateMoves(&list);
        if (list.Size() == 0) {
            std::printf("line %u: skipped (no legal move)\n", lineNumber);
            continue;
        }
        // The whole time is spent on every position.
        SearchRequest request;
        request.limits = SearchLimits::Time(int32_t(ms));
        request.limits.exactTime = true;
        engine->Think(&list, request);
        const SimpleMove played = list.Get(0);
        bool ok = true;
        if (!line.best.empty()) ok = listed(pos, line.best, played);
        if (!line.avoid.empty() && listed(pos, line.avoid, played)) ok = false;
        char san[16];
        SimpleMove shown = played;
        pos.WriteSAN(shown, san);
        total++;
        if (ok) solved++;
        std::printf("%-12s %-8s %s\n",
                    line.id.empty() ? ("line " + std::to_string(lineNumber)).c_str() : line.id.c_str(), san,
                    ok ? "solved" : "missed");
        std::fflush(stdout);
    }
    if (in.bad()) {
        std::fprintf(stderr, "tolvane-suite: reading %s failed at line %u\n", argv[1], lineNumber);
        return 1;
    }
    std::printf("Solved: %u of %u\n", solved, total);
    if (unreadable > 0) std::printf("Unreadable lines: %u\n", unreadable);
    // A suite of which no position could be searched tested nothing.
    if (total == 0) {
        std::fprintf(stderr, "tolvane-suite: %s holds no position to search\n", argv[1]);
        return 1;
    }
    return 0;
}
