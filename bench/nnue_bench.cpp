// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's network against its hand-written evaluation.
//
//   nnue_bench [--passes N] [--only strong_eval|afresh|updated|none] [--kernel NAME] [NET]
//       evaluations per second on a fixed set of positions
//   nnue_bench eval NET [FILE] [--hand]
//       the network's score of each FEN line (stdin without FILE), with
//       --hand also strong_eval's
//
// The set: the positions one and two legal moves away from those of the
// benchmark set (engine/bench.cpp). Each is evaluated by strong_eval (with a
// pawn cache, as the search has it), by the network afresh (both
// perspectives refreshed from the pieces, then the output), and by the
// network from its parent's accumulator (the pieces the move adds and
// removes, then the output), on every instruction-set path the processor
// has (or on the one --kernel names: portable, SSE2, AVX2, AVX-512). NET,
// when given, is used in place of the built-in network. The resident size
// is read before and after the network is first used. Each measurement runs
// for half a second, or N passes over the set with --passes: under
// callgrind, with --only one of them (or none, for the cost of setting up),
// that gives the instructions of an evaluation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/bench.h"
#include "engine/strong/board.h"
#include "engine/strong/evaluate.h"
#include "engine/strong/nnue.h"

namespace {

using namespace strong::nnue;

struct Pieces {
    std::vector<PieceSquare> list;
    int kings[2] = {};
    int stm = 0;
};

Pieces piecesOf(const Position& pos) {
    Pieces p;
    for (int sq = 0; sq < 64; sq++) {
        const pieceT piece = pos.PieceOn[sq];
        if (piece == EMPTY) continue;
        const int type = 7 - piece_Type(piece);  // the board numbers king 1 ... pawn 6
        p.list.push_back({piece_Color(piece), type, sq});
        if (type == 6) p.kings[piece_Color(piece)] = sq;
    }
    p.stm = pos.SideToMove;
    return p;
}

// A position of the set, with its parent's index and the pieces the move
// from the parent added and removed.
struct Entry {
    std::unique_ptr<Position> pos;
    Pieces pieces;
    int parent = -1;
    std::vector<PieceSquare> added, removed;
    bool kingChangedInputs = false;
};

bool same(const PieceSquare& a, const PieceSquare& b) {
    return a.color == b.color && a.type == b.type && a.square == b.square;
}

void diff(const Pieces& before, const Pieces& after, Entry& e) {
    for (const PieceSquare& p : after.list)
        if (std::none_of(before.list.begin(), before.list.end(), [&](const PieceSquare& q) { return same(p, q); }))
            e.added.push_back(p);
    for (const PieceSquare& p : before.list)
        if (std::none_of(after.list.begin(), after.list.end(), [&](const PieceSquare& q) { return same(p, q); }))
            e.removed.push_back(p);
}

void addChildren(std::vector<Entry>& set, int parent, int depth) {
    Position& pos = *set[size_t(parent)].pos;
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        pos.DoSimpleMove(m);
        Entry e;
        e.pos = std::make_unique<Position>();
        e.pos->CopyFrom(pos);
        e.pieces = piecesOf(pos);
        e.parent = parent;
        diff(set[size_t(parent)].pieces, e.pieces, e);
        pos.UndoSimpleMove(m);
        set.push_back(std::move(e));
        if (depth > 1) addChildren(set, int(set.size()) - 1, depth - 1);
    }
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t fixedPasses = 0;

// Runs `pass` (one pass over the set, returning a checksum) until half a
// second has gone, or fixedPasses times, and gives evaluations per second.
template <typename F>
double rate(size_t perPass, F&& pass, long* checksum) {
    const auto start = std::chrono::steady_clock::now();
    size_t passes = 0;
    do {
        *checksum += pass();
        passes++;
    } while (fixedPasses > 0 ? passes < fixedPasses : seconds(start) < 0.5);
    return double(passes * perPass) / seconds(start);
}

int evalCommand(int argc, char** argv) {
    std::string error, path;
    bool hand = false;
    for (int i = 3; i < argc; i++) {
        if (std::strcmp(argv[i], "--hand") == 0) hand = true;
        else path = argv[i];
    }
    if (argc < 3 || !LoadNetwork(std::string(argv[2]), &error)) {
        std::fprintf(stderr, "nnue_bench eval: %s\n",
                     argc < 3 ? "usage: nnue_bench eval NET [FILE] [--hand]" : error.c_str());
        return 2;
    }
    std::ifstream file;
    if (!path.empty()) file.open(path);
    std::istream& in = !path.empty() ? static_cast<std::istream&>(file) : std::cin;
    for (std::string line; std::getline(in, line);) {
        const std::string fen = line.substr(0, line.find(';'));
        Position pos;
        if (pos.ReadFromFEN(fen.c_str()) != OK) {
            std::printf("- %s\n", fen.c_str());
            continue;
        }
        const Pieces p = piecesOf(pos);
        Accumulator acc;
        Refresh(acc, p.list.data(), int(p.list.size()), p.kings);
        std::printf("%d ", Evaluate(acc, p.stm, int(p.list.size())));
        if (hand) {
            strong::StateInfo state;
            strong::Board board;
            std::printf("%d ", board.SetFromPosition(pos, state) ? strong::Evaluate(board) : 0);
        }
        std::printf("%s\n", fen.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    initHashValues();
    if (argc >= 2 && std::strcmp(argv[1], "eval") == 0) return evalCommand(argc, argv);
    std::string only, kernel, path;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--passes" && i + 1 < argc) fixedPasses = size_t(std::atol(argv[++i]));
        else if (arg == "--only" && i + 1 < argc) only = argv[++i];
        else if (arg == "--kernel" && i + 1 < argc) kernel = argv[++i];
        else if (arg[0] != '-' && path.empty()) path = arg;
        else {
            std::fprintf(stderr,
                         "usage: nnue_bench [--passes N] [--only strong_eval|afresh|updated|none] [--kernel NAME] "
                         "[NET]\n       nnue_bench eval NET [FILE]\n");
            return 2;
        }
    }
    auto wanted = [&](const char* what) { return only.empty() || only == what; };
    const long before = residentKilobytes();
    std::string error;
    if (!path.empty() && !LoadNetwork(path, &error)) {
        std::fprintf(stderr, "nnue_bench: %s\n", error.c_str());
        return 2;
    }
    const Network& net = Current();
    std::printf("Resident size: %ld kB before the network, %ld kB with it\n", before, residentKilobytes());

    std::vector<Entry> set;
    for (size_t i = 0; i < BenchSetSize; i++) {
        Entry root;
        root.pos = std::make_unique<Position>();
        if (root.pos->ReadFromFEN(BenchSet[i].fen) != OK) continue;
        root.pieces = piecesOf(*root.pos);
        set.push_back(std::move(root));
        addChildren(set, int(set.size()) - 1, 2);
    }
    std::vector<size_t> children;
    for (size_t i = 0; i < set.size(); i++) {
        if (set[i].parent < 0) continue;
        children.push_back(i);
        const Entry& parent = set[size_t(set[i].parent)];
        for (int c = 0; c < 2; c++)
            if (!net.SameInputs(c, parent.pieces.kings[c], set[i].pieces.kings[c])) set[i].kingChangedInputs = true;
    }
    std::printf("Positions: %zu (one and two moves from the %zu of the benchmark set)\n", children.size(),
                BenchSetSize);

    long checksum = 0;
    auto cache = std::make_unique<strong::PawnCache>();
    // The hand-written evaluation reads the strong board.
    struct BoardSample {
        strong::StateInfo state;
        strong::Board board;
    };
    std::vector<std::unique_ptr<BoardSample>> boards;
    for (size_t i : children) {
        auto b = std::make_unique<BoardSample>();
        if (b->board.SetFromPosition(*set[i].pos, b->state)) boards.push_back(std::move(b));
    }
    double handWritten = 0;
    if (wanted("strong_eval"))
        handWritten = rate(
            boards.size(),
            [&] {
                long sum = 0;
                for (const auto& b : boards) sum += strong::Evaluate(b->board, cache.get());
                return sum;
            },
            &checksum);
    if (handWritten > 0) std::printf("%-28s %12.0f evaluations/s\n", "strong_eval", handWritten);

    std::vector<Accumulator> accs(set.size());
    for (Kernel k : {Kernel::Portable, Kernel::Sse2, Kernel::Avx2, Kernel::Avx512}) {
        if ((!kernel.empty() && kernel != KernelName(k)) || !UseKernel(k)) continue;
        double fresh = 0, updated = 0;
        if (wanted("afresh"))
            fresh = rate(
                children.size(),
                [&] {
                    long sum = 0;
                    Accumulator acc;
                    for (size_t i : children) {
                        const Pieces& p = set[i].pieces;
                        net.Refresh(acc, p.list.data(), int(p.list.size()), p.kings);
                        sum += net.Evaluate(acc, p.stm, int(p.list.size()));
                    }
                    return sum;
                },
                &checksum);
        // Every parent's accumulator first, as the search has the previous ply's.
        for (size_t i = 0; i < set.size(); i++)
            net.Refresh(accs[i], set[i].pieces.list.data(), int(set[i].pieces.list.size()), set[i].pieces.kings);
        if (wanted("updated"))
            updated = rate(
                children.size(),
                [&] {
                    long sum = 0;
                    Accumulator acc;
                    for (size_t i : children) {
                        const Entry& e = set[i];
                        const Pieces& p = e.pieces;
                        if (e.kingChangedInputs) net.Refresh(acc, p.list.data(), int(p.list.size()), p.kings);
                        else
                            net.Update(accs[size_t(e.parent)], acc, e.added.data(), int(e.added.size()),
                                       e.removed.data(), int(e.removed.size()), p.kings);
                        sum += net.Evaluate(acc, p.stm, int(p.list.size()));
                    }
                    return sum;
                },
                &checksum);
        char label[64];
        for (const auto& [what, r] : {std::pair{"afresh", fresh}, std::pair{"updated", updated}}) {
            if (r == 0) continue;
            std::snprintf(label, sizeof label, "network %s (%s)", what, KernelName(k));
            std::printf("%-28s %12.0f evaluations/s", label, r);
            if (handWritten > 0) std::printf("  %5.2f x strong_eval", r / handWritten);
            std::printf("\n");
        }
    }
    std::printf("(checksum %ld)\n", checksum);
    return 0;
}
