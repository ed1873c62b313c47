// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the test programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "board/epd.h"
#include "board/movelist.h"
#include "board/position.h"
#include "engine/engine.h"

// The core's self-check (Position::FindInconsistency) as a string: the
// first redundant member that differs from the board, "" when consistent.
std::string CheckConsistency(const Position& pos);

// A full snapshot of the members that make and unmake must restore.
struct PositionSnapshot {
    std::vector<uint8_t> bytes;
    bool operator==(const PositionSnapshot& o) const { return bytes == o.bytes; }
};
PositionSnapshot Snapshot(const Position& pos);

// Sets up a position from FEN; the caller asserts on the result.
inline errorT SetFEN(Position& pos, const char* fen) { return pos.ReadFromFEN(fen); }

// Gives the engine the position of the FEN as a new game (its game and
// search positions); a FEN it cannot read fails the test.
void SetEngineFEN(Engine& engine, const char* fen);

// A search request with no time limit, to the given depth (0: as deep as the
// search goes), no polling and the post mode's thinking lines.
inline SearchRequest DepthRequest(uint32_t depth) {
    SearchRequest request;
    request.limits.depth = depth;
    return request;
}
// The same with all three time limits at ms milliseconds.
inline SearchRequest TimeRequest(int32_t ms, uint32_t depth = 0) {
    SearchRequest request;
    request.limits = SearchLimits::Time(ms, depth);
    return request;
}

// Reads a move (SAN or coordinates) in the engine's game position and
// plays it; a move it cannot read fails the test.
void Play(Engine& engine, const char* text);

// Square from its name ("e4").
squareT Sq(const char* name);

// Builds a position piece by piece with AddPiece, so that cases need not be
// legal FEN (pawns on the back ranks, several queens, either side to move).
using Pieces = std::vector<std::pair<pieceT, const char*>>;
void BuildPosition(Position& pos, const Pieces& pieces, colorT toMove = WHITE, uint8_t castling = 0);

// The name of a square ("e4"); "#n" for a number off the board.
std::string SquareName(squareT sq);

// A move in coordinates, with the promotion piece in lower case ("e7e8q").
std::string MoveCoordinates(const SimpleMove& m);

// Calls fn on every position of the perft data file and on every position
// up to `depth` legal moves after it, with a description of where it is
// ("<FEN> after e2e4 e7e5"). The position comes back as it was given.
void ForEachNearbyPosition(int depth, const std::function<void(Position&, const std::string&)>& fn);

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
