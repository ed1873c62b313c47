// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's evaluation: a sum of weighted terms, each weight a
// middlegame and an endgame value, blended by the pieces left on the
// board. Every term counts something (a piece on a square, a square a
// piece reaches, a passed pawn on a rank), so the score is linear in the
// weights: the tuner in tools/ fits them to game results through the
// counts a trace of the evaluation records.
//
// The terms, the weights and the trace are in namespace strong_eval; the
// evaluation of the strong board, with its pawn-structure cache, in
// namespace strong.
#pragma once

#include <cstdint>

#include "engine/strong/board.h"

namespace strong_eval {

// The terms, as offsets into the weight table. Tables by piece are indexed
// by piece code: king 1, queen 2, rook 3, bishop 4, knight 5, pawn 6
// (pieceIndex of the board's type); square tables by the square seen from
// the piece's own side with the files folded (relative rank * 4 +
// min(file, 7 - file)).
enum Term : int {
    MATERIAL = 0,                             // 8, by piece code
    SQUARE = MATERIAL + 8,                    // 8 * 32, by piece code and folded square
    KNIGHT_MOBILITY = SQUARE + 8 * 32,        // 9, squares reached that no enemy pawn guards
    BISHOP_MOBILITY = KNIGHT_MOBILITY + 9,    // 14
    ROOK_MOBILITY = BISHOP_MOBILITY + 14,     // 15
    QUEEN_MOBILITY = ROOK_MOBILITY + 15,      // 28
    DOUBLED_PAWN = QUEEN_MOBILITY + 28,       // a pawn with another of its side ahead of it on its file
    ISOLATED_PAWN,                            // no pawn of its side on a neighbouring file
    BACKWARD_PAWN,                            // no pawn of its side can guard it, and its stop square is guarded
    CONNECTED_PAWN,                           // 8, by relative rank: guarded by a pawn or beside one
    PASSED_PAWN = CONNECTED_PAWN + 8,         // 8, by relative rank
    PASSED_BLOCKED = PASSED_PAWN + 8,         // 8: a piece stands on the passed pawn's stop square
    PASSED_OWN_KING = PASSED_BLOCKED + 8,     // 8: per step of its own king from the stop square
    PASSED_ENEMY_KING = PASSED_OWN_KING + 8,  // 8: per step of the enemy king from the stop square
    BISHOP_PAIR = PASSED_ENEMY_KING + 8,
    KNIGHT_OUTPOST,  // guarded by a pawn where no enemy pawn can drive it away
    BISHOP_OUTPOST,
    ROOK_OPEN_FILE,
    ROOK_HALF_OPEN_FILE,
    ROOK_ON_SEVENTH,
    KING_SHELTER,                    // 3, per file beside the king: its pawn one ahead, two ahead, none near
    KING_ATTACK = KING_SHELTER + 3,  // 32, by the weight of the attacks on the enemy king's squares
    PAWN_THREAT = KING_ATTACK + 32,  // 8, by the code of the enemy piece a pawn attacks
    TEMPO = PAWN_THREAT + 8,         // the side to move
    TERM_COUNT
};

constexpr int KING_ATTACK_SIZE = 32;
constexpr int FULL_PHASE = 24;  // knights and bishops 1, rooks 2, queens 4
constexpr int FULL_SCALE = 64;  // the endgame part is scaled by scale / FULL_SCALE

// The piece code of a strong board piece type (Pawn 1 ... King 6), by
// which the tables by piece are indexed.
constexpr int pieceIndex(strong::PieceType type) { return 7 - type; }

struct Weight {
    int32_t mg;
    int32_t eg;
};

// The tuned weights (weights.cpp).
extern const Weight Weights[TERM_COUNT];

// What one evaluation counted: each term's count for each colour, the
// phase (FULL_PHASE with all pieces on) and the endgame scale.
struct Trace {
    int16_t count[TERM_COUNT][2];
    int32_t phase;
    int32_t scale;
};

}  // namespace strong_eval

namespace strong {

// The pawn-only terms of recent pawn structures (White's less Black's) and
// their passed pawns, by the board's pawn key. A search thread owns one.
// The empty entry is right for the empty pawn structure, whose key is 0.
struct PawnEntry {
    Key key;
    Bitboard passed;
    int32_t mg, eg;
};

struct PawnCache {
    static constexpr uint32_t Size = 1u << 14;
    PawnEntry entries[Size] = {};
};

// The score of the board in centipawns for the side to move, by the tuned
// weights, through the pawn cache when one is given.
int Evaluate(const Board& board, PawnCache* cache = nullptr);
// The same by the given weights. With a trace, also fills it (and leaves
// the cache alone).
int Evaluate(const Board& board, const strong_eval::Weight* weights, strong_eval::Trace* trace,
             PawnCache* cache = nullptr);

}  // namespace strong
