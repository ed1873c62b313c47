// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's chess vocabulary: squares, colours, pieces, moves and
// the move buffer of its own bitboard board. Every name lives in namespace
// strong and is spelled in CamelCase, so that it never meets the classic
// board's globals (WHITE, PAWN, A1, ...) of board/common.h.
#pragma once

#include <cstdint>

namespace strong {

using Bitboard = uint64_t;
using Key = uint64_t;

// Squares: a1 = 0, b1 = 1, ... h8 = 63; SquareNone names no square.
using Square = int;
constexpr Square SquareNone = 64;

// clang-format off
enum SquareName : int {
    SqA1, SqB1, SqC1, SqD1, SqE1, SqF1, SqG1, SqH1,
    SqA2, SqB2, SqC2, SqD2, SqE2, SqF2, SqG2, SqH2,
    SqA3, SqB3, SqC3, SqD3, SqE3, SqF3, SqG3, SqH3,
    SqA4, SqB4, SqC4, SqD4, SqE4, SqF4, SqG4, SqH4,
    SqA5, SqB5, SqC5, SqD5, SqE5, SqF5, SqG5, SqH5,
    SqA6, SqB6, SqC6, SqD6, SqE6, SqF6, SqG6, SqH6,
    SqA7, SqB7, SqC7, SqD7, SqE7, SqF7, SqG7, SqH7,
    SqA8, SqB8, SqC8, SqD8, SqE8, SqF8, SqG8, SqH8
};
// clang-format on

constexpr int fileOf(Square s) { return s & 7; }
constexpr int rankOf(Square s) { return s >> 3; }
constexpr Square makeSquare(int file, int rank) { return rank * 8 + file; }
// The square seen from c's side: rank 1 of Black is rank 8.
constexpr Square relativeSquare(int c, Square s) { return s ^ (c * 56); }
constexpr int relativeRank(int c, Square s) { return rankOf(s) ^ (c * 7); }

enum Color : uint8_t { White, Black };
constexpr Color operator~(Color c) { return Color(c ^ 1); }

enum PieceType : uint8_t { NoType = 0, Pawn = 1, Knight, Bishop, Rook, Queen, King = 6 };
constexpr int PieceTypeCount = 7;

// A piece is colour * 8 + type; tables by piece have 16 entries.
enum Piece : uint8_t {
    NoPiece = 0,
    WhitePawn = 1,
    WhiteKnight,
    WhiteBishop,
    WhiteRook,
    WhiteQueen,
    WhiteKing,
    BlackPawn = 9,
    BlackKnight,
    BlackBishop,
    BlackRook,
    BlackQueen,
    BlackKing
};
constexpr int PieceCount = 16;

constexpr Piece makePiece(Color c, PieceType t) { return Piece(c * 8 + t); }
constexpr PieceType typeOf(Piece p) { return PieceType(p & 7); }
constexpr Color colorOf(Piece p) { return Color(p >> 3); }

// Material and exchange values by piece type (the king's makes it the last
// piece to recapture). Non-pawn material and SEE count by these.
constexpr int PieceValue[PieceTypeCount] = {0, 100, 300, 300, 500, 900, 20000};

// Castling rights: one bit per colour and side. The king side is the side
// of the h-file: in Chess960 the rook beyond the king towards h.
enum CastlingRight : uint8_t {
    NoCastling = 0,
    WhiteKingSide = 1,
    WhiteQueenSide = 2,
    BlackKingSide = 4,
    BlackQueenSide = 8,
    AllCastling = 15
};
// The index 0..3 of a single right (for the rook-square tables).
constexpr int castlingIndex(int right) { return right == 1 ? 0 : right == 2 ? 1 : right == 4 ? 2 : 3; }

// The kinds of move, in bits 14-15 of a move.
enum MoveKind : uint16_t { Normal = 0, Promotion = 1, EnPassant = 2, Castling = 3 };

// A move in 16 bits: from square (bits 0-5), to square (6-11), promotion
// piece type less Knight (12-13, zero unless a promotion) and kind (14-15).
// Castling is stored as the king moving to its own rook's square, which
// holds in Chess960 too; the king then lands on the g- or c-file and the
// rook on the f- or d-file. MoveNone (0) and MoveNull (b1 to b1) are never
// moves of a position.
struct Move {
    uint16_t data;  // left undefined by default, so that move buffers cost nothing to make

    Move() = default;
    constexpr explicit Move(uint16_t raw) : data(raw) {}
    constexpr Move(Square from, Square to) : data(uint16_t(from | (to << 6))) {}
    constexpr Move(Square from, Square to, MoveKind kind, PieceType promotion = Knight)
        : data(uint16_t(from | (to << 6) | ((kind == Promotion ? promotion - Knight : 0) << 12) | (kind << 14))) {}

    constexpr Square From() const { return data & 63; }
    constexpr Square To() const { return (data >> 6) & 63; }
    constexpr MoveKind Kind() const { return MoveKind(data >> 14); }
    // Meaningful for promotions only (Knight for every other move).
    constexpr PieceType PromotionType() const { return PieceType(((data >> 12) & 3) + Knight); }
    constexpr uint16_t Raw() const { return data; }
    // Neither MoveNone nor MoveNull.
    constexpr bool IsOk() const { return From() != To(); }

    constexpr bool operator==(const Move&) const = default;
};

constexpr Move MoveNone{};
constexpr Move MoveNull{uint16_t(65)};

// A move with its ordering score, and the fixed buffer the generators fill:
// 256 entries hold the moves of any position the board accepts.
struct ScoredMove {
    Move move;
    int32_t score;
};

class MoveBuffer {
public:
    static constexpr int Capacity = 256;

    void Clear() { size_ = 0; }
    void Add(Move m) { moves_[size_++] = {m, 0}; }
    int Size() const { return size_; }
    bool Contains(Move m) const {
        for (int i = 0; i < size_; i++)
            if (moves_[i].move == m) return true;
        return false;
    }
    ScoredMove& operator[](int i) { return moves_[i]; }
    const ScoredMove& operator[](int i) const { return moves_[i]; }
    ScoredMove* begin() { return moves_; }
    ScoredMove* end() { return moves_ + size_; }
    const ScoredMove* begin() const { return moves_; }
    const ScoredMove* end() const { return moves_ + size_; }

    // For the generators: the next free entry, and the new end.
    ScoredMove* Tail() { return moves_ + size_; }
    void SetTail(ScoredMove* tail) { size_ = int(tail - moves_); }

private:
    ScoredMove moves_[Capacity];
    int size_ = 0;
};

}  // namespace strong
