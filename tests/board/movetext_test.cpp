// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Move text: reading SAN and coordinate moves, the matchers, ReadLine and
// WriteSAN, checked against the legal move generator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/movelist.h"
#include "board/movetext.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Coordinate text of a move: "e2e4", "e7e8q".
std::string Coord(const SimpleMove& m) {
    std::string s;
    s += char('a' + square_Fyle(m.From));
    s += char('1' + square_Rank(m.From));
    s += char('a' + square_Fyle(m.To));
    s += char('1' + square_Rank(m.To));
    if (m.Promotion != EMPTY) s += char(piece_Char(m.Promotion) - 'A' + 'a');
    return s;
}

// The legal move of the generator with the given coordinate text.
bool FindLegal(Position& pos, const std::string& coord, SimpleMove& out) {
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++)
        if (Coord(list.Get(i)) == coord) {
            out = list.Get(i);
            return true;
        }
    return false;
}

struct ParseCase {
    const char* fen;
    const char* text;
    const char* expected;  // coordinate text of the move, or "302"
};

// Each input is read in its position; the result must be the expected move
// (with the generator's Piece and Captured) or 302, and the position must be
// unchanged either way.
const ParseCase kParseCases[] = {
    // Plain pawn and piece moves from the start, in every accepted spelling.
    {START, "e4", "e2e4"},
    {START, "e2e4", "e2e4"},
    {START, "e2-e4", "e2e4"},
    {START, "e4!", "e2e4"},
    {START, "e4?!", "e2e4"},
    {START, "1. e4", "e2e4"},
    {START, "  e4  ", "e2e4"},
    {START, "e3", "e2e3"},
    {START, "Nf3", "g1f3"},
    {START, "nf3", "g1f3"},
    {START, "Ng1f3", "g1f3"},
    {START, "Ng1-f3", "g1f3"},
    {START, "N1f3", "g1f3"},
    {START, "Ngf3", "g1f3"},
    {START, "Nf3+", "g1f3"},
    {START, "g1f3", "g1f3"},
    {START, "Na3", "b1a3"},
    {START, "b4", "b2b4"},
    {START, "e5", "302"},
    {START, "e1", "302"},
    {START, "Ne4", "302"},
    {START, "Ke2", "302"},
    {START, "O-O", "302"},
    {START, "O-O-O", "302"},
    {START, "Nf", "302"},
    {START, "b5", "302"},
    {START, "E4", "302"},
    {START, "Xe4", "302"},
    {START, "Pe4", "302"},
    {START, "", "302"},
    {START, "   ", "302"},
    {START, "1.", "302"},
    {START, "0-0", "302"},
    {START, "e2e5", "302"},
    {START, "e2e4e5", "302"},
    {START, "Ng1h3f3", "302"},
    {START, "abcdefghij", "302"},
    {START, "i3", "302"},
    {START, "Nf9", "302"},
    {START, "Nc3d5", "302"},
    // Black to move.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "...Nf6", "g8f6"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "c5", "c7c5"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e4", "302"},
    // A pawn on b2 and a black knight on c3: "bc3" is the pawn capture even
    // when a bishop could also go there; with the pawn gone, the bishop.
    {"4k3/8/8/8/8/2n5/1P6/4K3 w - - 0 1", "bc3", "b2c3"},
    {"4k3/8/8/8/8/2n5/1P6/4K3 w - - 0 1", "bxc3", "b2c3"},
    {"4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1", "bc3", "b2c3"},
    {"4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1", "Bc3", "d2c3"},
    {"4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1", "Bxc3", "d2c3"},
    {"4k3/8/8/8/8/2n5/3B4/4K3 w - - 0 1", "bc3", "d2c3"},
    {"4k3/8/8/8/8/2n5/3B4/4K3 w - - 0 1", "bxc3", "d2c3"},
    {"4k3/8/8/8/8/8/3B4/4K3 w - - 0 1", "bc3", "d2c3"},
    // Disambiguation by file, by rank and by both.
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "Ne2", "302"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "Nxe2", "302"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "Nce2", "c3e2"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "Nge2", "g1e2"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "N3e2", "c3e2"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "N1e2", "g1e2"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "Nc3e2", "c3e2"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "Nde2", "302"},
    {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "c3e2", "c3e2"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Ra3", "302"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Raa3", "302"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3", "a1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", "a5a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R19a3", "302"},   // "9" drops the rank hint
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R91a3", "a1a3"},  // a later hint replaces it
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R4a3", "302"},
    {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "Qb2", "302"},
    {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "Qab2", "302"},
    {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "Q1b2", "302"},
    {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "Qa1xb2", "a1b2"},
    {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "Qa1b2", "a1b2"},
    {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "Qcb2", "c1b2"},
    {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "Q3b2", "a3b2"},
    // Pinned candidates: the pinned knight does not count, so no hint is needed.
    {"4k3/8/8/8/1b6/2N5/8/4K1N1 w - - 0 1", "Ne2", "g1e2"},
    {"4k3/8/8/8/1b6/2N5/8/4K1N1 w - - 0 1", "Nce2", "302"},
    {"4k3/8/8/8/1b6/2N5/8/4K1N1 w - - 0 1", "Nd5", "302"},
    // A pawn pinned on its file pushes; pinned on a diagonal it only takes the pinner.
    {"4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1", "e4", "e2e4"},
    {"4k3/8/8/b7/8/8/3P4/4K3 w - - 0 1", "d3", "302"},
    {"4k3/8/8/b7/8/2P5/3P4/4K3 w - - 0 1", "d3", "d2d3"},  // two pawns: no pin
    {"4k3/8/8/8/8/2b5/3P4/4K3 w - - 0 1", "dxc3", "d2c3"},
    {"4k3/8/8/8/8/2b5/3P4/4K3 w - - 0 1", "d3", "302"},
    {"4k3/8/8/8/KP5r/8/8/8 w - - 0 1", "b5", "302"},
    // A piece pinned on a line moves along it.
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "Rxe7", "e2e7"},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "Rd2", "302"},
    {"4k3/8/8/8/8/8/8/r2QK3 w - - 0 1", "Qxa1", "d1a1"},
    {"4k3/8/8/8/8/8/8/r2QK3 w - - 0 1", "Qd2", "302"},
    // In check: only moves that answer it.
    {"4k3/8/8/8/8/8/8/r3K1N1 w - - 0 1", "Nf3", "302"},
    {"4k3/8/8/8/8/5n2/8/4K1R1 w - - 0 1", "Rf1", "302"},
    {"4k3/8/8/8/8/8/8/r3K1N1 w - - 0 1", "Ke2", "e1e2"},
    // Castling, both spellings and the coordinate form.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "OO", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O+", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Kg1", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O-O", "302"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", "302"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8"},
    // Flag cleared, rook missing, squares between occupied or attacked,
    // king in check, landing next to the enemy king: no castling.
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", "302"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", "302"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O-O", "e1c1"},
    {"4k3/8/8/8/8/8/8/R3K1NR w K - 0 1", "O-O", "302"},
    {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "O-O-O", "302"},
    {"5rk1/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", "302"},
    {"6r1/k7/8/8/8/8/8/4K2R w K - 0 1", "O-O", "302"},
    {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", "302"},
    {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "O-O-O", "e1c1"},
    {"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "O-O-O", "302"},
    {"8/8/8/8/8/8/6k1/4K2R w K - 0 1", "O-O", "302"},
    // Chess960: the king and rook on any files, castling into c1/d1 or
    // g1/f1. Read as O-O, as the king onto its rook and as the king onto its
    // destination where that is no other king move; the record is the king
    // onto its rook unless the king moves two files.
    {"4k3/8/8/8/8/8/8/3R1K1R w K - 0 1", "O-O", "f1h1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", "302"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "O-O", "f1g1"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "O-O-O", "f1b1"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "f1g1", "f1g1"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "f1b1", "f1b1"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "f1c1", "f1b1"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "Kg1", "302"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 b GBgb - 0 1", "O-O-O", "f8b8"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w Kkq - 0 1", "O-O-O", "302"},
    {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w Kkq - 0 1", "f1b1", "302"},
    {"4k3/8/8/8/8/8/8/RK5R w KQ - 0 1", "O-O-O", "b1a1"},
    {"4k3/8/8/8/8/8/8/RK5R w KQ - 0 1", "b1c1", "b1c1"},
    {"4k3/8/8/8/8/8/8/RK5R w KQ - 0 1", "O-O", "b1h1"},
    {"4k3/8/8/8/8/8/8/RK5R w KQ - 0 1", "b1g1", "b1h1"},
    {"2r1k2r/pppppppp/8/8/8/8/PPPPPPPP/2RK3R w KQkq - 0 1", "O-O-O", "d1c1"},
    {"7k/8/8/8/8/8/8/5KR1 w K - 0 1", "O-O", "f1g1"},
    {"6k1/8/8/8/8/8/8/6KR w K - 0 1", "O-O", "g1h1"},
    {"4k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", "O-O-O", "302"},
    {"3rk3/8/8/8/8/8/8/1R3K2 w Q - 0 1", "O-O-O", "302"},
    {"1r4k1/8/8/8/8/8/8/1R3K2 w Q - 0 1", "O-O-O", "f1b1"},
    // King steps: never next to the enemy king, never onto an attacked square
    // (the lifted king does not shield the line), never across the board edge.
    {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "Kd2", "302"},
    {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "Ke2", "302"},
    {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "Kf2", "e1f2"},
    {"4k3/8/8/8/8/8/8/7K w - - 0 1", "Ka2", "302"},
    {"4k3/8/8/8/8/8/8/7K w - - 0 1", "h1a2", "302"},
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "Kf1", "302"},
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "Kd2", "e1d2"},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "Kxd2", "e1d2"},
    {"4k3/8/8/8/3r4/8/3r4/4K3 w - - 0 1", "Kxd2", "302"},
    {"4k3/8/8/8/8/8/3R4/4K3 w - - 0 1", "Kxd2", "302"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "Ke1", "302"},
    // En passant, and the capture that would expose the king along the rank.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "ed6", "e5d6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "exd6", "302"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", "302"},
    {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "exd6", "302"},
    {"3r4/8/8/3pP3/8/8/8/3K2k1 w - d6 0 1", "exd6", "e5d6"},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "exd3", "e4d3"},
    // Promotions in every spelling; wrong ranks and wrong letters fail.
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7e8q"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8q", "e7e8q"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=R", "e7e8r"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=B", "e7e8b"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N+", "e7e8n"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8q"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e7e8n"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7-e8=Q", "e7e8q"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", "302"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", "302"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=K", "302"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=P", "302"},
    {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=", "302"},
    {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=N", "e7d8n"},
    {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8N", "e7d8n"},
    {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "ed8=Q", "e7d8q"},
    {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd=Q", "e7d8q"},
    {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "ed=R", "e7d8r"},
    {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "ef=Q", "302"},
    {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "e7d8q"},
    {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", "e7=Q", "302"},
    {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", "e7", "e6e7"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a1=Q", "a2a1q"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a1", "302"},
    // Blocked pushes.
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e3", "302"},
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e4", "302"},
    {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e4", "302"},
    {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e3", "e2e3"},
    {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", "e4", "e3e4"},
    // Castling written with zeros, as in many PGN files.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0+", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", " 0-0-0", "e8c8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "12...0-0", "e8g8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "0-0", "302"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-1", "302"},
};

TEST(MoveText, ParseMoveTable) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(std::string(c.fen) + "  \"" + c.text + "\"");
        Position pos;
        ASSERT_EQ(SetFEN(pos, c.fen), OK);
        const PositionSnapshot before = Snapshot(pos);
        SimpleMove m{};
        const errorT err = pos.ParseMove(m, c.text);
        EXPECT_TRUE(Snapshot(pos) == before) << "position changed";
        EXPECT_EQ(CheckConsistency(pos), "");
        if (std::strcmp(c.expected, "302") == 0) {
            EXPECT_EQ(err, ERROR_InvalidMove) << "read as " << Coord(m);
            continue;
        }
        ASSERT_EQ(err, OK);
        EXPECT_EQ(Coord(m), c.expected);
        SimpleMove legal{};
        ASSERT_TRUE(FindLegal(pos, c.expected, legal)) << "expected move is not legal";
        EXPECT_EQ(m.Piece, legal.Piece);
        EXPECT_EQ(m.Captured, legal.Captured);
    }
}

// Check, mate and disambiguation marks as WriteSAN writes them.
TEST(MoveText, WriteSANTable) {
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    const Case cases[] = {
        {START, "e2e4", "e4"},
        {START, "g1f3", "Nf3"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
        {"rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3", "f1b5", "Bb5+"},
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "c3e2", "Nce2"},
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "g1e2", "Nge2"},
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "c3d5", "Nd5"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1b1", "Rb1"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "a1d1", "Rd1"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "h1f1", "Rf1"},
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1d1", "Rad1"},
        {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "a1b2", "Qa1xb2"},
        {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "c1b2", "Qcxb2"},
        {"4k3/8/8/8/8/Q7/1p6/Q1Q1K3 w - - 0 1", "a3b2", "Qa3xb2"},
        {"4k3/8/8/8/1b6/2N5/8/4K1N1 w - - 0 1", "g1e2", "Ne2"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O"},
        {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O+"},
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "f1g1", "O-O"},
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w KQkq - 0 1", "f1b1", "O-O-O"},
        {"3k4/8/8/8/8/8/8/RK5R w KQ - 0 1", "b1a1", "O-O-O+"},
        {"5k2/8/8/8/8/8/8/RK5R w KQ - 0 1", "b1h1", "O-O+"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "e1d1", "Kd1"},
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", "Kxd2"},
        {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
        {"6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"},
        {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", "exd8=N"},
        {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1q", "a1=Q+"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
        {"3r2k1/4Pppp/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q#"},
        {"6k1/8/6K1/8/8/8/8/Q7 w - - 0 1", "a1a8", "Qa8#"},
        {"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", "b1b8", "Qb8#"},
        {"7k/8/5K2/8/8/8/8/1Q6 w - - 0 1", "b1b8", "Qb8+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + "  " + c.move);
        Position pos;
        ASSERT_EQ(SetFEN(pos, c.fen), OK);
        SimpleMove m{};
        ASSERT_TRUE(FindLegal(pos, c.move, m));
        const PositionSnapshot before = Snapshot(pos);
        char text[8];
        std::memset(text, 'Z', sizeof(text));
        pos.WriteSAN(m, text);
        EXPECT_STREQ(text, c.san);
        EXPECT_TRUE(Snapshot(pos) == before) << "position changed";
        EXPECT_EQ(m.PieceIndex, pos.ListIndex[m.From]);
    }
}

// Every legal move of every test position and of every position one move
// further: its SAN and its coordinate text both read back as the same move,
// SAN fits the 8-byte buffer, and neither writing nor reading changes the
// position.
TEST(MoveText, RoundTripOverPerftPositions) {
    const auto cases = ReadPerftFile(DataPath("perft.epd"));
    ASSERT_GT(cases.size(), 100u);
    uint64_t checked = 0;

    auto checkAll = [&checked](Position& pos, const std::string& where) {
        MoveList list;
        pos.GenerateMoves(&list);
        const PositionSnapshot before = Snapshot(pos);
        for (uint32_t i = 0; i < list.Size(); i++) {
            SimpleMove m = list.Get(i);
            char san[16];
            std::memset(san, 'Z', sizeof(san));
            pos.WriteSAN(m, san);
            const size_t len = std::strlen(san);
            ASSERT_TRUE(len >= 2 && len <= 7) << where << " " << Coord(m) << " -> " << san;
            SimpleMove back{};
            ASSERT_EQ(pos.ParseMove(back, san), OK) << where << " SAN " << san << " of " << Coord(m);
            ASSERT_TRUE(back.SameMove(m)) << where << " SAN " << san << " read as " << Coord(back);
            EXPECT_EQ(back.Piece, m.Piece);
            EXPECT_EQ(back.Captured, m.Captured);
            const std::string coord = Coord(m);
            SimpleMove fromCoord{};
            ASSERT_EQ(pos.ParseMove(fromCoord, coord.c_str()), OK) << where << " " << coord;
            ASSERT_TRUE(fromCoord.SameMove(m)) << where << " " << coord;
            checked++;
        }
        ASSERT_TRUE(Snapshot(pos) == before) << where << ": position changed";
    };

    for (const auto& c : cases) {
        Position pos;
        ASSERT_EQ(SetFEN(pos, c.fen.c_str()), OK) << c.fen;
        checkAll(pos, c.fen);
        if (HasFatalFailure()) return;
        MoveList list;
        pos.GenerateMoves(&list);
        for (uint32_t i = 0; i < list.Size(); i++) {
            SimpleMove m = list.Get(i);
            pos.DoSimpleMove(m);
            checkAll(pos, c.fen + " after " + Coord(m));
            pos.UndoSimpleMove(m);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(checked, 30000u);
}

// The matchers against the generator, square by square: MatchLegalMove finds
// exactly the generator's moves of that piece type onto the target,
// MatchKingMove and MatchPawnMove succeed exactly for the generator's king
// and pawn moves; none leaves a trace on the board.
TEST(MoveText, MatchersAgreeWithGenerator) {
    const auto cases = ReadPerftFile(DataPath("perft.epd"));
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Position pos;
        ASSERT_EQ(SetFEN(pos, c.fen.c_str()), OK);
        MoveList legal;
        pos.GenerateMoves(&legal);
        const PositionSnapshot before = Snapshot(pos);
        const colorT c0 = pos.SideToMove;

        auto countLegal = [&](pieceT type, squareT to, int fyle, pieceT promo) {
            uint32_t n = 0;
            for (uint32_t i = 0; i < legal.Size(); i++) {
                const SimpleMove& m = legal.Get(i);
                if (m.To != to || piece_Type(m.Piece) != type) continue;
                if (fyle >= 0 && square_Fyle(m.From) != fyle) continue;
                if (promo != 0 && m.Promotion != promo) continue;
                n++;
            }
            return n;
        };

        for (squareT to = 0; to < 64; to++) {
            for (pieceT type = QUEEN; type <= KNIGHT; type++) {
                MoveList found;
                pos.MatchLegalMove(&found, type, to);
                ASSERT_EQ(found.Size(), countLegal(type, to, -1, 0)) << "type " << int(type) << " to " << int(to);
                for (uint32_t i = 0; i < found.Size(); i++) {
                    const int32_t at = legal.Find(found.Get(i));
                    ASSERT_GE(at, 0) << Coord(found.Get(i));
                    EXPECT_EQ(found.Get(i).Piece, legal.Get(at).Piece);
                    EXPECT_EQ(found.Get(i).Captured, legal.Get(at).Captured);
                }
            }
            MoveList king;
            const errorT kerr = pos.MatchKingMove(&king, to);
            ASSERT_EQ(kerr == OK, countLegal(KING, to, -1, 0) == 1) << "king to " << int(to);
            ASSERT_EQ(king.Size(), kerr == OK ? 1u : 0u);
            if (kerr == OK) {
                EXPECT_GE(legal.Find(king.Get(0)), 0);
                EXPECT_EQ(king.Get(0).Piece, piece_Make(c0, KING));
            }
            const pieceT promos[5] = {EMPTY, QUEEN, ROOK, BISHOP, KNIGHT};
            for (fyleT f = 0; f < 8; f++) {
                for (pieceT promo : promos) {
                    MoveList pawn;
                    const errorT perr = pos.MatchPawnMove(&pawn, f, to, promo);
                    ASSERT_EQ(perr == OK, countLegal(PAWN, to, f, promo) == 1)
                        << "pawn from file " << int(f) << " to " << int(to) << " promo " << int(promo);
                    ASSERT_EQ(pawn.Size(), perr == OK ? 1u : 0u);
                    if (perr == OK) {
                        const int32_t at = legal.Find(pawn.Get(0));
                        ASSERT_GE(at, 0);
                        EXPECT_EQ(pawn.Get(0).Captured, legal.Get(at).Captured);
                    }
                }
            }
        }
        ASSERT_TRUE(Snapshot(pos) == before) << "a matcher changed the position";
    }
}

// Without a list the matchers work in the position's own legal-move cache.
TEST(MoveText, MatchLegalMoveWithoutListFillsCache) {
    Position pos;
    ASSERT_EQ(SetFEN(pos, "4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1"), OK);
    pos.MatchLegalMove(nullptr, KNIGHT, Sq("e2"));
    ASSERT_NE(pos.GetLegalMoves(), nullptr);
    ASSERT_EQ(pos.GetLegalMoves()->Size(), 2u);
    EXPECT_EQ(Coord(pos.GetLegalMoves()->Get(0)), "c3e2");  // list order: c3 was added first
    EXPECT_EQ(Coord(pos.GetLegalMoves()->Get(1)), "g1e2");
}

TEST(MoveText, ReadCoordMove) {
    Position pos;
    ASSERT_EQ(SetFEN(pos, "6k1/4P3/8/8/8/8/8/4K3 w - - 0 1"), OK);
    SimpleMove m{};
    EXPECT_EQ(pos.ReadCoordMove(m, "e7e8n"), OK);
    EXPECT_EQ(Coord(m), "e7e8n");
    EXPECT_EQ(pos.ReadCoordMove(m, "e7e8Q"), OK);
    EXPECT_EQ(Coord(m), "e7e8q");
    EXPECT_EQ(pos.ReadCoordMove(m, "e1d2"), OK);
    EXPECT_EQ(Coord(m), "e1d2");
    // A fifth character names a promotion piece or makes the move no move.
    for (const char* junk : {"e1d2z", "e1d2x", "e1d21", "e1d2e", "e1d2q", "e1d2 "})
        EXPECT_EQ(pos.ReadCoordMove(m, junk), ERROR_InvalidMove) << junk;
    EXPECT_EQ(pos.ReadCoordMove(m, "e7e8"), ERROR_InvalidMove);
    EXPECT_EQ(pos.ReadCoordMove(m, "e7e8k"), ERROR_InvalidMove);
    EXPECT_EQ(pos.ReadCoordMove(m, "e1d"), ERROR_InvalidMove);
    EXPECT_EQ(pos.ReadCoordMove(m, "e1d2qq"), ERROR_InvalidMove);
    EXPECT_EQ(pos.ReadCoordMove(m, "e1i2"), ERROR_InvalidMove);
    EXPECT_EQ(pos.ReadCoordMove(m, "e9e8"), ERROR_InvalidMove);
    EXPECT_EQ(pos.ReadCoordMove(m, ""), ERROR_InvalidMove);
}

TEST(MoveText, ReadLinePlaysMovesUntilError) {
    Position pos, expected;
    pos.StdStart();
    ASSERT_EQ(pos.ReadLine("1.e4 c5 2.Nf3 d6"), OK);
    ASSERT_EQ(SetFEN(expected, "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3"), OK);
    EXPECT_EQ(pos.HashKey, expected.HashKey);
    EXPECT_EQ(pos.SideToMove, WHITE);
    EXPECT_EQ(pos.PlyNumber, 4);
    EXPECT_EQ(pos.CastlingRights, expected.CastlingRights);
    EXPECT_EQ(CheckConsistency(pos), "");

    // Capture signs, checks, castling, move numbers with spaces and a result.
    pos.StdStart();
    ASSERT_EQ(pos.ReadLine("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O f6 1-0"), OK);
    EXPECT_EQ(pos.PlyNumber, 10);
    EXPECT_EQ(pos.PieceOn[Sq("g1")], WK);
    EXPECT_EQ(pos.PieceOn[Sq("f1")], WR);
    EXPECT_EQ(pos.MaterialCount[WB], 1);
    EXPECT_EQ(pos.MaterialCount[BN], 1);

    // The moves before the error stay played.
    pos.StdStart();
    EXPECT_EQ(pos.ReadLine("1.e4 e5 2.Nf9"), ERROR_InvalidMove);
    EXPECT_EQ(pos.PlyNumber, 2);
    EXPECT_EQ(pos.PieceOn[Sq("e5")], BP);

    // No retry as a bishop move for a lower-case "b".
    pos.StdStart();
    EXPECT_EQ(pos.ReadLine("1.e3 e6 2.bc4"), ERROR_InvalidMove);
    EXPECT_EQ(pos.PlyNumber, 2);

    pos.StdStart();
    EXPECT_EQ(pos.ReadLine(""), OK);
    EXPECT_EQ(pos.ReadLine("1. 2. 1/2-1/2"), OK);
    EXPECT_TRUE(pos.IsStdStart());
    EXPECT_EQ(pos.ReadLine("1.O-O-O-O"), ERROR_InvalidMove);

    // A token longer than the 255-character buffer is refused, not overrun.
    std::string longToken(300, 'a');
    EXPECT_EQ(pos.ReadLine(longToken.c_str()), ERROR_InvalidMove);
    longToken = "e4 " + std::string(255, 'e');
    EXPECT_EQ(pos.ReadLine(longToken.c_str()), ERROR_InvalidMove);  // fits, but is no move
    EXPECT_EQ(pos.PlyNumber, 1);
    EXPECT_EQ(CheckConsistency(pos), "");
}

// The shape of move text, for telling an illegal move from a word that is
// no move at all.
TEST(MoveText, IsMoveTextTellsMovesFromWords) {
    for (const char* text : {"e4",    "e8=Q",  "e8q",    "exd5", "exd",   "ed5",     "exd8=N+", "e2e4",
                             "e7e8q", "e2-e4", "Nf3",    "Nbd7", "R1a3",  "Qh4xe1#", "Ng1-f3",  "Kxe2",
                             "nf3",   "O-O",   "O-O-O+", "0-0",  "0-0-0", "OO",      "e4!?",    "  Rd1 trailing"})
        EXPECT_TRUE(IsMoveText(text)) << text;
    for (const char* text : {"",    "hello", "bk",    "go",      "exit",    "e9",     "Nf9", "Ni3",  "e",     "x",
                             "0-1", "1-0",   "0-0-1", "1/2-1/2", "O-O-O-O", "e2e4e5", "Zz9", "PING", "a7a8k", "name"})
        EXPECT_FALSE(IsMoveText(text)) << text;
}

// Castling with zeros in a line, for either side, after any move number; a
// word begun as castling that is none ends the line with an error.
TEST(MoveText, ReadLineTakesCastlingWithZeros) {
    Position pos, expected;
    pos.StdStart();
    ASSERT_EQ(pos.ReadLine("1.e4 e5 2.Nf3 Nf6 3.Bc4 Bc5 4.0-0 0-0"), OK);
    ASSERT_EQ(SetFEN(expected, "rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w - - 6 5"), OK);
    EXPECT_EQ(pos.HashKey, expected.HashKey);
    EXPECT_EQ(pos.SideToMove, WHITE);
    EXPECT_EQ(CheckConsistency(pos), "");

    pos.StdStart();
    EXPECT_EQ(pos.ReadLine("1.e4 e5 2.Nf3 Nf6 3.Bc4 Bc5 4.0-0-1 Nd4"), ERROR_InvalidMove);
    EXPECT_EQ(pos.PlyNumber, 6);
    pos.StdStart();
    EXPECT_EQ(pos.ReadLine("1.e4 e5 0-1"), OK);
    EXPECT_EQ(pos.PlyNumber, 2);
}

// The token kinds can be handed to ParseMoveToken directly; the token is
// cleaned again, so an "x" left in it is dropped.
TEST(MoveText, ParseMoveTokenKinds) {
    Position pos;
    ASSERT_EQ(SetFEN(pos, "r3k2r/8/8/3pP3/8/n7/1P6/R3K2R w KQkq d6 0 1"), OK);
    SimpleMove m{};
    EXPECT_EQ(pos.ParseMoveToken(m, "bxa3", PAWN_MOVE_TOKEN), OK);
    EXPECT_EQ(Coord(m), "b2a3");
    EXPECT_EQ(pos.ParseMoveToken(m, "exd6", PAWN_MOVE_TOKEN), OK);
    EXPECT_EQ(Coord(m), "e5d6");
    EXPECT_EQ(pos.ParseMoveToken(m, "ignored", KING_CASTLE_TOKEN), OK);
    EXPECT_EQ(Coord(m), "e1g1");
    EXPECT_EQ(pos.ParseMoveToken(m, "", QUEEN_CASTLE_TOKEN), OK);
    EXPECT_EQ(Coord(m), "e1c1");
    EXPECT_EQ(pos.ParseMoveToken(m, "Rxh8", PIECE_MOVE_TOKEN), OK);
    EXPECT_EQ(Coord(m), "h1h8");
    EXPECT_EQ(pos.ParseMoveToken(m, "Pb3", PIECE_MOVE_TOKEN), ERROR_InvalidMove);
    EXPECT_EQ(pos.ParseMoveToken(m, "b8", PROMOTION_TOKEN), ERROR_InvalidMove);
    // Castling needs the king on its home square.
    ASSERT_EQ(SetFEN(pos, "4k3/8/8/8/8/8/8/R4K1R w - - 0 1"), OK);
    EXPECT_EQ(pos.ParseMoveToken(m, "OO", KING_CASTLE_TOKEN), ERROR_InvalidMove);
    EXPECT_EQ(pos.ParseMoveToken(m, "OOO", QUEEN_CASTLE_TOKEN), ERROR_InvalidMove);
}

}  // namespace
