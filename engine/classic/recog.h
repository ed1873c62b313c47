// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Endgame recognizers: known results, or bounds on the result, of positions
// with very little material, from chess knowledge instead of search.
#pragma once

#include <cstdint>
#include <span>

#include "board/position.h"

// Kinds of recognizer result, kept in the low four bits of the value.
constexpr int RECOG_NONE = 0;   // no knowledge
constexpr int RECOG_EXACT = 1;  // exact score
constexpr int RECOG_LOWER = 2;  // the side to move scores at least the score
constexpr int RECOG_UPPER = 3;  // the side to move scores at most the score

// Packs a result: score * 16 + kind (score from the side to move's view).
inline int32_t recogValue(int kind, int32_t score) { return score * 16 + kind; }
// Unpacks a result: the kind is the low four bits, the score the value / 16
// with truncating division. For a negative score with a kind above 0 this
// reads one point towards zero (-495 * 16 + 3 reads -494): the recognizers'
// upper bounds are never positive, so they only come out a point looser.
inline int recog_Kind(int32_t value) { return value & 15; }
inline int32_t recog_Score(int32_t value) { return value / 16; }

constexpr int32_t RECOG_NO_KNOWLEDGE = 0;  // recogValue(RECOG_NONE, 0)
constexpr int32_t RECOG_DRAW = 1;          // recogValue(RECOG_EXACT, 0)

// The result for a position of at most six pieces (kings included); no
// knowledge for anything the recognizers do not cover.
int32_t Recognize(const Position& pos);

// The recognizers, called by Recognize with the material it guarantees.
int32_t KBBK(const Position& pos);
int32_t KBNK(const Position& pos);
int32_t KRKB(const Position& pos);
int32_t KRKN(const Position& pos);
int32_t KPK(const Position& pos);
int32_t KBPK(const Position& pos);
int32_t KMKP(const Position& pos);
int32_t KQKP(const Position& pos);
int32_t KRKP(const Position& pos);

// A row of the KQKP or KRKP draw table, in the orientation its recognizer
// uses (the pawn's side is Black, its pawn on files a to d): with the pawn on
// `pawn` and its king on `king`, the other king draws on the squares of the
// bit set `squares` (bit sq for square sq).
struct DrawTableRow {
    squareT pawn;
    squareT king;
    uint64_t squares;
};
std::span<const DrawTableRow> KQKPDrawTable();
std::span<const DrawTableRow> KRKPDrawTable();

// Geometry shared by the recognizers.
inline bool recog_OnEdge(squareT sq) {
    return square_Rank(sq) == 0 || square_Rank(sq) == 7 || square_Fyle(sq) == 0 || square_Fyle(sq) == 7;
}
inline bool recog_IsCorner(squareT sq) { return sq == A1 || sq == H1 || sq == A8 || sq == H8; }
// The square as seen from the strong side: mirrored top to bottom when the
// strong side is Black, so that it always plays up the board.
inline squareT recog_Orient(squareT sq, colorT strong) { return strong == WHITE ? sq : square_FlipRank(sq); }
