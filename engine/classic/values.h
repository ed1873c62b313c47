// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Piece values in centipawns: the one table behind the evaluation's
// material, the futility and exchange values of the search and the
// material count of the front end's draw and resign rules.
#pragma once

#include <cstdint>

#include "board/common.h"

// By piece type: none, king, queen, rook, bishop, knight, pawn, empty. The
// king counts nothing as material; the exchange evaluator gives it
// KING_EXCHANGE_VALUE instead, so that it is the last piece to recapture.
constexpr int32_t PieceValues[8] = {0, 0, 900, 500, 300, 300, 100, 0};
constexpr int32_t QUEEN_VALUE = PieceValues[QUEEN];
constexpr int32_t ROOK_VALUE = PieceValues[ROOK];
constexpr int32_t MINOR_VALUE = PieceValues[BISHOP];
constexpr int32_t PAWN_VALUE = PieceValues[PAWN];
static_assert(PieceValues[KNIGHT] == MINOR_VALUE, "bishops and knights are worth the same");
constexpr int32_t KING_EXCHANGE_VALUE = 10000;

// The material of colour c by these values, from a position's piece counts
// (Position::MaterialCount).
constexpr int32_t materialOf(const uint8_t* count, colorT c) {
    return QUEEN_VALUE * count[piece_Make(c, QUEEN)] + ROOK_VALUE * count[piece_Make(c, ROOK)] +
           MINOR_VALUE * (count[piece_Make(c, BISHOP)] + count[piece_Make(c, KNIGHT)]) +
           PAWN_VALUE * count[piece_Make(c, PAWN)];
}
