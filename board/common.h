// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Chess vocabulary: the encodings of squares, colours, pieces and directions,
// the constant square tables, and the small inline helpers every part uses.
//
// The numeric values are binding: the board array, the move record, the
// evaluation tables and the opening book all store them.
#pragma once

#include <cstdint>

typedef uint8_t squareT;
typedef uint8_t colorT;
typedef uint8_t pieceT;
typedef uint8_t directionT;
typedef uint8_t rankT;
typedef uint8_t fyleT;
typedef uint16_t errorT;

// Error codes: 0 is success.
constexpr errorT OK = 0;
constexpr errorT ERROR_FileWrite = 102;
constexpr errorT ERROR_InvalidFEN = 301;
constexpr errorT ERROR_InvalidMove = 302;
constexpr errorT ERROR_PieceCount = 303;

// Colours.
constexpr colorT WHITE = 0;
constexpr colorT BLACK = 1;
constexpr colorT NO_COLOR = 2;

// Piece types; a piece code is colour * 8 + type.
constexpr pieceT KING = 1;
constexpr pieceT QUEEN = 2;
constexpr pieceT ROOK = 3;
constexpr pieceT BISHOP = 4;
constexpr pieceT KNIGHT = 5;
constexpr pieceT PAWN = 6;
constexpr pieceT EMPTY = 7;

constexpr pieceT WK = 1, WQ = 2, WR = 3, WB = 4, WN = 5, WP = 6;
constexpr pieceT BK = 9, BQ = 10, BR = 11, BB = 12, BN = 13, BP = 14;

// Castling sides.
constexpr uint8_t QUEEN_SIDE = 0;
constexpr uint8_t KING_SIDE = 1;

// Squares: a1 = 0 ... h8 = 63. 64 names no square on the board (and is the
// "invalid" result of the rank and file readers); 65 is NO_SQUARE.
constexpr squareT NS = 64;
constexpr squareT NO_SQUARE = 65;
constexpr rankT INVALID_RANK = 64;
constexpr fyleT INVALID_FYLE = 64;

// clang-format off
enum : squareT {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on

// Directions are bit sets: a diagonal is the union of a vertical and a
// horizontal bit. Direction-indexed tables have 11 entries (0 ... 10).
constexpr directionT NO_DIRECTION = 0;
constexpr directionT UP = 1;
constexpr directionT DOWN = 2;
constexpr directionT LEFT = 4;
constexpr directionT RIGHT = 8;
constexpr directionT UP_LEFT = UP | LEFT;        // 5
constexpr directionT DOWN_LEFT = DOWN | LEFT;    // 6
constexpr directionT UP_RIGHT = UP | RIGHT;      // 9
constexpr directionT DOWN_RIGHT = DOWN | RIGHT;  // 10

constexpr int DirectionOffset[11] = {0, 8, -8, 0, -1, 7, -9, 0, 1, 9, -7};

constexpr directionT DirectionReverse[11] = {NO_DIRECTION, DOWN,         UP,   NO_DIRECTION, RIGHT,  DOWN_RIGHT,
                                             UP_RIGHT,     NO_DIRECTION, LEFT, DOWN_LEFT,    UP_LEFT};

// 1 for the sliding piece types (queen, rook, bishop), by piece type.
constexpr uint8_t PieceSlides[8] = {0, 0, 1, 1, 1, 0, 0, 0};

namespace tolv_tables {

struct SquareTables {
    squareT step[66][11];
    squareT edge[66][11];
    squareT knight[66][9];
    squareT king[66][9];
    directionT direction[66][66];
};

// Builds the constant square tables at compile time from their rules.
constexpr SquareTables build() {
    SquareTables t{};
    for (int sq = 0; sq < 66; sq++) {
        for (int d = 0; d < 11; d++) {
            t.step[sq][d] = NO_SQUARE;
            t.edge[sq][d] = NO_SQUARE;
        }
        for (int i = 0; i < 9; i++) {
            t.knight[sq][i] = NO_SQUARE;
            t.king[sq][i] = NO_SQUARE;
        }
        for (int to = 0; to < 66; to++) t.direction[sq][to] = NO_DIRECTION;
    }
    const int dirs[8] = {UP, DOWN, LEFT, RIGHT, UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT};
    for (int sq = 0; sq < 64; sq++) {
        const int r = sq >> 3, f = sq & 7;
        for (int d : dirs) {
            int dr = (d & UP) ? 1 : (d & DOWN) ? -1 : 0;
            int df = (d & RIGHT) ? 1 : (d & LEFT) ? -1 : 0;
            int nr = r + dr, nf = f + df;
            if (nr >= 0 && nr < 8 && nf >= 0 && nf < 8) t.step[sq][d] = squareT(nr * 8 + nf);
            int er = r, ef = f;
            while (er + dr >= 0 && er + dr < 8 && ef + df >= 0 && ef + df < 8) {
                er += dr;
                ef += df;
            }
            t.edge[sq][d] = squareT(er * 8 + ef);
            for (int lr = r + dr, lf = f + df; lr >= 0 && lr < 8 && lf >= 0 && lf < 8; lr += dr, lf += df) {
                t.direction[sq][lr * 8 + lf] = directionT(d);
            }
        }
        int nk = 0, nn = 0;
        for (int to = 0; to < 64; to++) {
            int ar = (to >> 3) - r, af = (to & 7) - f;
            if (ar < 0) ar = -ar;
            if (af < 0) af = -af;
            if (ar * af == 2) t.knight[sq][nn++] = squareT(to);
            if (to != sq && ar <= 1 && af <= 1) t.king[sq][nk++] = squareT(to);
        }
    }
    return t;
}

inline constexpr SquareTables Tables = build();

}  // namespace tolv_tables

// SquareStep[sq][d]: the neighbour of sq in direction d, or NO_SQUARE.
inline constexpr const squareT (&SquareStep)[66][11] = tolv_tables::Tables.step;
// SquareEdge[sq][d]: the last board square reached from sq in direction d
// (sq itself when the first step leaves the board).
inline constexpr const squareT (&SquareEdge)[66][11] = tolv_tables::Tables.edge;
// KnightHops[sq], KingSteps[sq]: ascending squares, NO_SQUARE-terminated.
inline constexpr const squareT (&KnightHops)[66][9] = tolv_tables::Tables.knight;
inline constexpr const squareT (&KingSteps)[66][9] = tolv_tables::Tables.king;

// SquareDirection[a][b]: the direction in which b lies from a along a line,
// or NO_DIRECTION.
inline constexpr const directionT (&SquareDirection)[66][66] = tolv_tables::Tables.direction;

// ---- Squares ---------------------------------------------------------------

constexpr squareT square_Make(fyleT f, rankT r) { return squareT((r << 3) | f); }
constexpr fyleT square_Fyle(squareT sq) { return sq & 7; }
constexpr rankT square_Rank(squareT sq) { return (sq >> 3) & 7; }
constexpr uint8_t square_LeftDiag(squareT sq) { return square_Rank(sq) + square_Fyle(sq); }
constexpr uint8_t square_RightDiag(squareT sq) { return square_Rank(sq) + 7 - square_Fyle(sq); }
constexpr colorT square_Color(squareT sq) { return colorT(1 ^ (square_Rank(sq) & 1) ^ (square_Fyle(sq) & 1)); }
constexpr squareT square_FlipFyle(squareT sq) { return square_Make(7 - square_Fyle(sq), square_Rank(sq)); }
constexpr squareT square_FlipRank(squareT sq) { return square_Make(square_Fyle(sq), 7 - square_Rank(sq)); }

constexpr int square_RankDiff(squareT a, squareT b) {
    int d = int(square_Rank(a)) - int(square_Rank(b));
    return d < 0 ? -d : d;
}
constexpr int square_FyleDiff(squareT a, squareT b) {
    int d = int(square_Fyle(a)) - int(square_Fyle(b));
    return d < 0 ? -d : d;
}
constexpr int square_Distance(squareT a, squareT b) {
    int r = square_RankDiff(a, b), f = square_FyleDiff(a, b);
    return r > f ? r : f;
}
constexpr bool square_Adjacent(squareT a, squareT b) {
    return square_RankDiff(a, b) <= 1 && square_FyleDiff(a, b) <= 1;
}
constexpr bool square_IsKnightHop(squareT a, squareT b) { return square_RankDiff(a, b) * square_FyleDiff(a, b) == 2; }

// ---- Directions, colours, pieces ---------------------------------------------

constexpr bool direction_IsDiagonal(directionT d) {
    return d == UP_LEFT || d == DOWN_LEFT || d == UP_RIGHT || d == DOWN_RIGHT;
}

constexpr colorT color_Flip(colorT c) { return colorT(1 - c); }

constexpr pieceT piece_Make(colorT c, pieceT type) { return pieceT((c << 3) | (type & 7)); }
constexpr pieceT piece_Type(pieceT p) { return p & 7; }
constexpr colorT piece_Color(pieceT p) { return p == EMPTY ? NO_COLOR : colorT((p >> 3) & 1); }

constexpr char piece_Char(pieceT p) { return "xKQRBNP.xkqrbnpxMm"[p]; }

// SAN piece and promotion letters only: there is no pawn letter.
constexpr pieceT piece_FromChar(int ch) {
    switch (ch) {
    case 'K': return KING;
    case 'Q': return QUEEN;
    case 'R': return ROOK;
    case 'B': return BISHOP;
    case 'N': return KNIGHT;
    default: return EMPTY;
    }
}

constexpr rankT rank_FromChar(int ch) { return (ch >= '1' && ch <= '8') ? rankT(ch - '1') : INVALID_RANK; }
constexpr fyleT fyle_FromChar(int ch) { return (ch >= 'a' && ch <= 'h') ? fyleT(ch - 'a') : INVALID_FYLE; }
