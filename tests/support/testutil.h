// Helpers shared by the test programs.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

// Recomputes every redundant member of the position from PieceOn and the
// lists and returns a description of the first mismatch ("" when consistent).
std::string CheckConsistency(const Position& pos);

// A full snapshot of the members that make and unmake must restore.
struct PositionSnapshot {
    std::vector<uint8_t> bytes;
    bool operator==(const PositionSnapshot& o) const { return bytes == o.bytes; }
};
PositionSnapshot Snapshot(const Position& pos);

// Sets up a position from FEN; the caller asserts on the result.
inline errorT SetFEN(Position& pos, const char* fen) { return pos.ReadFromFEN(fen); }

// Square from its name ("e4").
squareT Sq(const char* name);

// One line of the perft data file.
struct PerftCase {
    std::string fen;
    std::vector<std::pair<int, unsigned long long>> counts;  // depth, leaves
};
std::vector<PerftCase> LoadPerftFile(const std::string& path);

std::string DataPath(const char* name);

// How often `what` occurs in `text`, overlapping occurrences included.
size_t Occurrences(const std::string& text, const std::string& what);

// The board of the starting position as DumpBoard (and so "printboard")
// prints it.
constexpr const char* STARTING_BOARD =
    "   r n b q k b n r \n"
    "   p p p p p p p p \n"
    "   . . . . . . . . \n"
    "   . . . . . . . . \n"
    "   . . . . . . . . \n"
    "   . . . . . . . . \n"
    "   P P P P P P P P \n"
    "   R N B Q K B N R \n";
