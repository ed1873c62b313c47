// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading perft data lines: "FEN ;D1 n ;D2 n ...".
#include "board/epd.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

// Turns the text of a perft file into records of a FEN and its leaf counts, and looks counts up by
// depth. The file reader passes each line to the line parser and keeps those it accepts. If a
// depth is listed twice, the lookup returns the first entry.
uint64_t PerftLine::LeavesAt(uint32_t depth) const {
    for (const auto& [d, leaves] : counts)
        if (d == depth) return leaves;
    return 0;
}

bool ReadPerftLine(const std::string& text, PerftLine& line) {
    const size_t semi = text.find(';');
    if (semi == std::string::npos) return false;
    // Filled separately so that the caller's line is replaced only on success.
    PerftLine read;
    read.fen = text.substr(0, semi);
    while (!read.fen.empty() && std::isspace(static_cast<unsigned char>(read.fen.back()))) read.fen.pop_back();
    for (size_t at = semi; at != std::string::npos;) {
        const size_t next = text.find(';', at + 1);
        const std::string op = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        // Advanced before the checks below, so that a continue moves on to the next operation.
        at = next;
        // "D<depth> <leaves>", blanks around it allowed.
        const char* p = op.c_str();
        while (std::isspace(static_cast<unsigned char>(*p))) p++;
        if (*p != 'D' || !std::isdigit(static_cast<unsigned char>(p[1]))) continue;
        char* end;
        const unsigned long depth = std::strtoul(p + 1, &end, 10);
        if (!std::isspace(static_cast<unsigned char>(*end))) continue;
        while (std::isspace(static_cast<unsigned char>(*end))) end++;
        // Requiring a digit keeps out a sign, which strtoull would accept: "D1 -5" is skipped.
        if (!std::isdigit(static_cast<unsigned char>(*end))) continue;
        const unsigned long long leaves = std::strtoull(end, &end, 10);
        read.counts.push_back({uint32_t(depth), uint64_t(leaves)});
    }
    line = std::move(read);
    return true;
}

// Lines without a semicolon leave no gap, so an index counts accepted lines, not lines of the
// file.
std::vector<PerftLine> ReadPerftFile(const std::string& path) {
    std::vector<PerftLine> lines;
    std::ifstream in(path);
    std::string text;
    PerftLine line;
    while (std::getline(in, text))
        if (ReadPerftLine(text, line)) lines.push_back(line);
    return lines;
}
