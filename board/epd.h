// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of perft data in EPD form: a FEN (four to six fields) followed by
// operations ";D1 20 ;D2 400 ...", each the number of leaves of the legal
// move tree at that depth. The perft tests and the perft benchmark read
// their data file with these.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PerftLine {
    std::string fen;                                    // without the trailing blanks
    std::vector<std::pair<uint32_t, uint64_t>> counts;  // depth, leaves, in the file's order
    // The leaves at the depth, or 0 when the line gives none.
    uint64_t LeavesAt(uint32_t depth) const;
};

// Reads one line; false (and the line unchanged) when it holds no ';'. An
// operation that is not "D<depth> <leaves>" is skipped.
bool ReadPerftLine(const std::string& text, PerftLine& line);

// Every line of the file that ReadPerftLine takes, in order; none when the
// file cannot be read.
std::vector<PerftLine> ReadPerftFile(const std::string& path);
