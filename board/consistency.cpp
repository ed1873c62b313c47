// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The self-check of a position: every redundant member recomputed from the
// board. Make, unmake and the engine's set-up assert it in builds with
// assertions; it allocates nothing, so that it may run inside the search.
#include <cstring>

#include "board/position.h"

// Returns a fixed text naming the first mismatch, or nullptr when everything agrees. One pass over
// the 64 squares builds local tallies and hashes and checks that each piece is found at its own
// list entry. A second pass walks the piece lists back to the board, and the tallies are then
// compared with the stored members. Nothing in the position is changed.
const char* Position::FindInconsistency() const {
    if (PieceOn[NS] != EMPTY) return "PieceOn[64] is not EMPTY";
    // Attack detection reads PieceOn through SquareStep without testing for NO_SQUARE, so this
    // slot must hold a value that matches no piece.
    if (PieceOn[NO_SQUARE] != 0) return "PieceOn[65] is not 0";
    uint8_t material[16] = {};
    uint8_t rank[16][8] = {}, fyle[16][8] = {}, left[16][16] = {}, right[16][16] = {}, color[16][2] = {};
    uint32_t hash = 0, pawnHash = 0;
    uint32_t side[2] = {0, 0};
    for (squareT sq = 0; sq < 64; sq++) {
        const pieceT p = PieceOn[sq];
        if (p == EMPTY) continue;
        // Must precede the tallies, which have 16 rows: a code of 16 or more would index past
        // them. Codes 8 and 15 fail on their type, 0 and 7.
        if (piece_Type(p) < KING || piece_Type(p) > PAWN || (p & ~15) != 0) return "bad piece code on the board";
        const colorT c = piece_Color(p);
        side[c]++;
        material[p]++;
        rank[p][square_Rank(sq)]++;
        fyle[p][square_Fyle(sq)]++;
        left[p][square_LeftDiag(sq)]++;
        right[p][square_RightDiag(sq)]++;
        color[p][square_Color(sq)]++;
        hash ^= HashKeys[p][sq];
        if (piece_Type(p) == PAWN) pawnHash ^= HashKeys[p][sq];
        const uint8_t index = ListIndex[sq];
        if (index >= SideCount[c] || PieceList[c][index] != sq) return "a square is not at its list index";
    }
    for (colorT c = WHITE; c <= BLACK; c++) {
        if (side[c] != SideCount[c]) return "SideCount differs from the board";
        if (SideCount[c] > 0 && PieceOn[PieceList[c][0]] != piece_Make(c, KING)) return "list entry 0 is not the king";
        // The opposite direction to the board pass. A square listed twice fails here, as its
        // ListIndex can equal only one i.
        for (uint32_t i = 0; i < SideCount[c]; i++) {
            const squareT sq = PieceList[c][i];
            if (sq > 63 || piece_Color(PieceOn[sq]) != c || ListIndex[sq] != i) return "a list entry is wrong";
        }
    }
    // Whole arrays are compared, so rows of codes that are no piece, such as EMPTY, must stay zero
    // too.
    if (std::memcmp(material, MaterialCount, sizeof(material)) != 0) return "MaterialCount differs";
    if (std::memcmp(rank, CountOnRank, sizeof(rank)) != 0) return "CountOnRank differs";
    if (std::memcmp(fyle, CountOnFyle, sizeof(fyle)) != 0) return "CountOnFyle differs";
    if (std::memcmp(left, CountOnLeftDiag, sizeof(left)) != 0) return "CountOnLeftDiag differs";
    if (std::memcmp(right, CountOnRightDiag, sizeof(right)) != 0) return "CountOnRightDiag differs";
    if (std::memcmp(color, CountOnSquareColor, sizeof(color)) != 0) return "CountOnSquareColor differs";
    // Covers piece placement only; side to move, castling rights and en passant square are not
    // part of this key.
    if (hash != HashKey) return "HashKey differs";
    if (pawnHash != PawnHashKey) return "PawnHashKey differs";
    return nullptr;
}
