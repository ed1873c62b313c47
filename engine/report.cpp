// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// What a search shows of itself, whichever search it is: its root lines as
// thinking lines (in the xboard or the console form) or through the front
// end's report function, and xboard's form of a score.
#include <algorithm>

#include "engine/engine.h"

namespace {

// In xboard mode the thinking lines of the first 50 ms are kept back.
constexpr uint32_t XBOARD_SILENCE_MS = 50;

}  // namespace

// A root line of the search under way: handed to the report function when
// there is one; else printed in post mode (always while analysing), except
// that in xboard mode the lines of the first 50 ms are kept back outside an
// analysis, and the last completed iteration's line is then remembered for
// PrintHeldBackLine.
void Engine::ShowLine(int32_t depth, int32_t score, int kind, const char* label, const PVLine& line) {
    if (output == SearchOutput::SILENT) return;
    if (reportFunction != nullptr) return reportFunction(this, depth, score, kind, 1, line);
    const bool analyzing = output == SearchOutput::ANALYSIS;
    if (!postMode && !analyzing) return;
    const uint32_t elapsed = uint32_t(std::max(ElapsedMilliSecs(), 0));
    if (xboardMode && !analyzing && elapsed < XBOARD_SILENCE_MS) {
        if (label[0] == '>') {
            heldBack.pending = true;
            heldBack.depth = depth;
            heldBack.score = score;
            heldBack.elapsed = elapsed;
            heldBack.nodes = TotalNodes();
            heldBack.line = line;
        }
        return;
    }
    heldBack.pending = false;
    WriteThinkingLine(depth, score, label, elapsed, TotalNodes(), line);
}

bool Engine::PrintHeldBackLine() {
    if (!heldBack.pending) return false;
    heldBack.pending = false;
    WriteThinkingLine(heldBack.depth, heldBack.score, ">>>", heldBack.elapsed, heldBack.nodes, heldBack.line);
    return true;
}

// A score as xboard front ends read it: a mate in N moves is 100000 + N,
// being mated in N moves -100000 - N; other scores are centipawns.
int32_t XBoardScore(int32_t score) {
    constexpr int32_t XBOARD_MATE = 100000;
    if (score > MATE_REPORT_BOUND) return XBOARD_MATE + (MATE_SCORE - score + 1) / 2;
    if (score < -MATE_REPORT_BOUND) return -XBOARD_MATE - (MATE_SCORE + score + 1) / 2;
    return score;
}

// Writes one thinking line: depth, score, time, nodes and the line in
// standard algebraic notation, played out on the main worker's search
// position (which is the root whenever this is called) and taken back
// afterwards. A move the position does not allow ends the line.
void Engine::WriteThinkingLine(int32_t depth, int32_t score, const char* label, uint32_t elapsed, uint64_t nodes,
                               const PVLine& line) {
    // The line is put together first and written in one piece, so that a
    // reader never sees half of it.
    char text[64 + MAX_PLY * 16];
    size_t length = 0;
    auto append = [&](const char* format, auto... values) {
        const int n = snprintf(text + length, sizeof text - length, format, values...);
        if (n > 0) length = std::min(length + size_t(n), sizeof text - 1);
    };
    const unsigned long long n = nodes;
    if (xboardMode) {
        append(" %2u %6d %5u %9llu  ", unsigned(depth), XBoardScore(score), elapsed / 10, n);
    } else {
        append(" %2u %-3s %+6d %5u %9llu  ", unsigned(depth), label, score, elapsed, n);
    }

    Position& searchPos = mainWorker().searchPos;
    if (searchPos.SideToMove == BLACK) append("%u...", unsigned(searchPos.PlyNumber / 2 + 1));
    const uint32_t played = ReplayLine(searchPos, line, [&](SimpleMove& m, uint32_t i) {
        if (i > 0) append("%s", " ");
        if (searchPos.SideToMove == WHITE) append("%u.", unsigned(searchPos.PlyNumber / 2 + 1));
        char san[16];
        searchPos.WriteSAN(m, san);
        append("%s", san);
    });
    if (played < std::min(line.length, MAX_PLY)) append("%s", " <illegal>");
    Output("%s\n", text);
}

// The thinking output shows no line of its own for several lines; a front
// end with a report function gets each, with its rank.
void Engine::ShowLines(int32_t depth, const int32_t* scores, const PVLine* lines, uint32_t count) {
    if (output == SearchOutput::SILENT || reportFunction == nullptr) return;
    for (uint32_t k = 0; k < count; k++) reportFunction(this, depth, scores[k], SCORE_EXACT, k + 1, lines[k]);
}
