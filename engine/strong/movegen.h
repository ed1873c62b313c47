// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation for the strong board, into a MoveBuffer (appending, scores
// left undefined), and perft. The pseudo-legal generators produce only
// moves that Board::IsPseudoLegal accepts, each once; Board::IsLegal then
// sorts out those that leave the king attacked.
#pragma once

#include <string>
#include <string_view>

#include "engine/strong/board.h"

namespace strong {

// Not in check: captures (en passant included) and promotions to a queen,
// with or without a capture.
void GenerateNoisy(const Board& board, MoveBuffer& list);
// Not in check: the other moves: quiet moves, castling and every
// under-promotion (capturing ones too).
void GenerateQuiet(const Board& board, MoveBuffer& list);
// In check: king moves, and with a single checker the moves that take or
// block it.
void GenerateEvasions(const Board& board, MoveBuffer& list);
// All pseudo-legal moves: the evasions in check, else noisy and quiet.
void GeneratePseudoLegal(const Board& board, MoveBuffer& list);
// The legal moves only.
void GenerateLegal(const Board& board, MoveBuffer& list);

// Leaves of the legal move tree to the depth (the last ply is counted,
// not made). Depth 0 counts 1.
uint64_t Perft(Board& board, int depth);

// Perft per root move: calls report(move, leaves) for each legal move in
// turn and returns the total.
template <typename Report>
uint64_t PerftDivide(Board& board, int depth, Report&& report) {
    if (depth < 1) return 1;
    MoveBuffer moves;
    GenerateLegal(board, moves);
    uint64_t total = 0;
    for (const ScoredMove& sm : moves) {
        StateInfo st;
        board.DoMove(sm.move, st);
        const uint64_t leaves = Perft(board, depth - 1);
        board.UndoMove(sm.move);
        report(sm.move, leaves);
        total += leaves;
    }
    return total;
}

// A move in UCI coordinates ("e2e4", "e7e8q"). Castling is written as the
// king's two-square step in standard chess ("e1g1") and as the king taking
// its own rook in Chess960 ("e1h1").
std::string MoveToUci(Move m, bool chess960);
// The legal move of the board those coordinates name (both castling forms
// are read in either variant, the step only where it is no other king
// move); MoveNone when none.
Move ParseUciMove(const Board& board, std::string_view text);

}  // namespace strong
