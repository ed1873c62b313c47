// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Endings against a lone king.
#include "engine/strong/endgame.h"

#include <algorithm>
#include <cstdlib>

namespace strong {

namespace {

// Of the lone king: steps to the nearest edge (0 on the edge) and the
// Manhattan distance to a square; of the two kings, the steps between them.
int edgeDistance(Square s) {
    const int f = fileOf(s), r = rankOf(s);
    return std::min({f, 7 - f, r, 7 - r});
}
int manhattan(Square a, Square b) { return std::abs(fileOf(a) - fileOf(b)) + std::abs(rankOf(a) - rankOf(b)); }
int kingDistance(Square a, Square b) {
    return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}

// Weights of the drive: the lone king's edge or corner distance, and the
// attacking king's approach.
constexpr int EDGE_WEIGHT = 60;
constexpr int CORNER_WEIGHT = 40;
constexpr int APPROACH_WEIGHT = 20;

}  // namespace

bool EvaluateKnownEnding(const Board& board, int& score) {
    // One side has its king alone; the other has pieces.
    Color weak;
    if (board.Pieces(White) == board.Pieces(White, King)) weak = White;
    else if (board.Pieces(Black) == board.Pieces(Black, King)) weak = Black;
    else return false;
    const Color strongSide = ~weak;
    if (board.Pieces(strongSide) == board.Pieces(strongSide, King)) return false;  // two bare kings
    const int queens = popCount(board.Pieces(strongSide, Queen));
    const int rooks = popCount(board.Pieces(strongSide, Rook));
    const int bishops = popCount(board.Pieces(strongSide, Bishop));
    const int knights = popCount(board.Pieces(strongSide, Knight));
    const int pawns = popCount(board.Pieces(strongSide, Pawn));
    // Pawns are the network's business: promotion decides those endings.
    if (pawns != 0) return false;
    const Square weakKing = board.KingSquare(weak), strongKing = board.KingSquare(strongSide);
    const int approach = APPROACH_WEIGHT * (7 - kingDistance(strongKing, weakKing));
    const int material = 900 * queens + 500 * rooks + 320 * (bishops + knights);
    int value;
    if (queens == 0 && rooks == 0 && bishops == 1 && knights == 1) {
        // Bishop and knight mate only in a corner of the bishop's colour.
        const bool dark = (board.Pieces(strongSide, Bishop) & DarkSquares) != 0;
        const int corner = dark ? std::min(manhattan(weakKing, SqA1), manhattan(weakKing, SqH8))
                                : std::min(manhattan(weakKing, SqA8), manhattan(weakKing, SqH1));
        value = KNOWN_WIN + CORNER_WEIGHT * (14 - corner) + approach;
    } else if (queens > 0 || rooks > 0 || bishops + knights >= 3 ||
               (bishops >= 2 && (board.Pieces(strongSide, Bishop) & DarkSquares) != 0 &&
                (board.Pieces(strongSide, Bishop) & ~DarkSquares) != 0)) {
        value = KNOWN_WIN + material + EDGE_WEIGHT * (3 - edgeDistance(weakKing)) + approach;
    } else if (bishops + knights >= 2) {
        // Two knights or bishops of one colour cannot force mate.
        score = 0;
        return true;
    } else {
        // A lone minor piece: the board calls it a draw already.
        return false;
    }
    score = board.SideToMove() == strongSide ? value : -value;
    return true;
}

}  // namespace strong
