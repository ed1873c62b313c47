// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The chess position: board, ordered piece lists (king first), redundant
// per-line piece counts, side to move, castling rights, en passant square,
// clocks and the two incrementally kept hash keys.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "board/common.h"
#include "board/sqlist.h"
#include "board/sqset.h"

class MoveList;

// The 16-byte move record. Two records are the same move when From, To and
// Promotion agree.
struct SimpleMove {
    uint8_t PieceIndex;  // list index of the moving piece (set by make/unmake)
    pieceT Piece;        // moving piece before the move (a pawn for a promotion)
    squareT From;
    squareT To;             // castling: the king's destination when it moves two files, else its own rook's square
    uint8_t CapturedIndex;  // list index the captured piece had
    pieceT Captured;        // captured piece code, or EMPTY
    pieceT Promotion;       // piece type QUEEN ... KNIGHT, or EMPTY
    squareT CaptureSquare;  // square of the captured piece (differs from To for en passant; NO_SQUARE for castling)
    uint8_t SavedCastling;
    squareT SavedEnPassant;
    uint16_t SavedFiftyMoveCounter;
    int32_t Score;  // move-ordering score

    bool SameMove(const SimpleMove& m) const { return From == m.From && To == m.To && Promotion == m.Promotion; }
};
static_assert(sizeof(SimpleMove) == 16, "SimpleMove must be 16 bytes");

// Generation modes: only the QUIET_MOVES bit is ever tested.
constexpr int CAPTURE_MOVES = 1;
constexpr int QUIET_MOVES = 2;
constexpr int ALL_MOVES = 3;

// Token kinds of the move reader.
enum moveTokenT { PAWN_MOVE_TOKEN, PROMOTION_TOKEN, PIECE_MOVE_TOKEN, KING_CASTLE_TOKEN, QUEEN_CASTLE_TOKEN };

// Why a FEN string or a position was refused. The board only names the
// reason; the front end words it.
enum fenErrorT {
    FEN_OK = 0,
    FEN_BAD_PLACEMENT,         // the piece placement cannot be read
    FEN_KING_COUNT,            // a side without a king, or with two
    FEN_TOO_MANY_PIECES,       // more than 16 pieces of a side
    FEN_BAD_SIDE_TO_MOVE,      // neither "w" nor "b"
    FEN_KINGS_ADJACENT,        // the kings stand side by side
    FEN_PAWN_ON_END_RANK,      // a pawn on the first or last rank
    FEN_OPPONENT_IN_CHECK,     // the side not to move is in check
    FEN_BAD_CASTLING,          // the castling field cannot be read
    FEN_BAD_EN_PASSANT_FIELD,  // the en passant field is no square of rank 3 or 6
    FEN_BAD_EN_PASSANT,        // the square does not fit the side to move and the pawns
    FEN_CASTLING_KING_AWAY,    // a castling right for a king off its first rank
    FEN_CASTLING_NO_ROOK,      // a castling letter naming no rook of that colour on the king's rank
    FEN_CASTLING_ROOKS_ASIDE,  // two castling rooks of a colour on one side of the king
};

// Castling flags: bit (2 * colour + side).
constexpr uint8_t WHITE_QUEENSIDE = 1;
constexpr uint8_t WHITE_KINGSIDE = 2;
constexpr uint8_t BLACK_QUEENSIDE = 4;
constexpr uint8_t BLACK_KINGSIDE = 8;

// The Zobrist key table, by piece code and square; rows of non-pieces are 0.
extern uint32_t HashKeys[16][64];
extern uint32_t StartHashKey;
extern uint32_t StartPawnHashKey;
// Fills HashKeys and the start keys; only the first call does any work.
void initHashValues();

class Position {
public:
    // ---- Data: read directly by attacks, generation, search and evaluation.
    pieceT PieceOn[66];  // 64 holds EMPTY, 65 (NO_SQUARE) holds 0
    uint32_t SideCount[2];
    uint8_t MaterialCount[16];
    uint8_t ListIndex[64];
    squareT PieceList[2][16];
    uint8_t CountOnRank[16][8];
    uint8_t CountOnFyle[16][8];
    uint8_t CountOnLeftDiag[16][16];
    uint8_t CountOnRightDiag[16][16];
    uint8_t CountOnSquareColor[16][2];
    directionT PinDirection[16];  // scratch of CalcPins, by list index
    squareT EnPassantSquare;
    colorT SideToMove;
    uint16_t FiftyMoveCounter;
    uint16_t PlyNumber;
    uint8_t CastlingRights;
    uint32_t HashKey;
    uint32_t PawnHashKey;
    // Castling on any files (Chess960): the rook each right castles with, by
    // colour and side, the king's square while it has rights, and the rights
    // that survive a move from or to each square. Standard chess is the case
    // of the king on e1/e8 and the rooks in the corners, which every set-up
    // starts from; a FEN's castling field changes them.
    squareT CastlingRook[2][2];
    squareT CastlingKing[2];
    uint8_t CastlingKept[64];
    // The rights (bits as in CastlingRights) whose king and rook stand on the
    // standard squares; generation and make/unmake castle these by their
    // own path, with the squares known in advance.
    uint8_t CastlingStandard;
    bool ShredderCastling;  // the FEN's castling field was read as rook files (HAha), and is written so
    std::unique_ptr<MoveList> LegalMoveCache;

    Position();
    ~Position();
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    // ---- Set-up
    void Clear();
    void StdStart();
    bool IsStdStart() const;
    errorT AddPiece(pieceT piece, squareT sq);
    void CopyFrom(const Position& source);

    // ---- Accessors
    colorT GetToMove() const { return SideToMove; }
    void SetToMove(colorT c) { SideToMove = c; }
    bool GetCastling(colorT c, uint8_t side) const { return (CastlingRights >> (2 * c + side)) & 1; }
    void SetCastling(colorT c, uint8_t side, bool on) {
        uint8_t flag = uint8_t(1 << (2 * c + side));
        if (on) CastlingRights |= flag;
        else CastlingRights &= uint8_t(~flag);
    }
    squareT GetKingSquare(colorT c) const { return PieceList[c][0]; }
    squareT GetKingSquare() const { return PieceList[SideToMove][0]; }
    squareT GetEnemyKingSquare() const { return PieceList[color_Flip(SideToMove)][0]; }
    uint32_t GetCount(colorT c) const { return SideCount[c]; }
    const uint8_t* GetMaterial() const { return MaterialCount; }
    const squareT* GetList(colorT c) const { return PieceList[c]; }
    uint8_t RankCount(pieceT p, rankT r) const { return CountOnRank[p][r]; }
    uint32_t HashValue() const { return HashKey; }
    uint32_t PawnHashValue() const { return PawnHashKey; }
    MoveList* GetLegalMoves() const { return LegalMoveCache.get(); }
    void ClearLegalMoves();

    // Castling moves of this position (before they are made): a king move of
    // two files, or the king onto its own rook.
    bool IsCastling(const SimpleMove& m) const {
        return piece_Type(PieceOn[m.From]) == KING &&
               (square_FyleDiff(m.From, m.To) == 2 || PieceOn[m.To] == piece_Make(SideToMove, ROOK));
    }
    // The side of a castling move (either form), and where its king and rook go.
    static uint8_t CastlingSide(const SimpleMove& m) { return m.To > m.From ? KING_SIDE : QUEEN_SIDE; }
    static squareT CastlingKingTarget(colorT c, uint8_t side) {
        return square_Make(side == KING_SIDE ? 6 : 2, c == WHITE ? 0 : 7);
    }
    static squareT CastlingRookTarget(colorT c, uint8_t side) {
        return square_Make(side == KING_SIDE ? 5 : 3, c == WHITE ? 0 : 7);
    }
    // The standard castling squares, and no rights.
    void ResetCastlingSquares();
    // Sets CastlingStandard from CastlingKing and CastlingRook.
    void UpdateCastlingStandard();

    // Toggles a piece's key in HashKey (and in PawnHashKey for a pawn).
    void UnHash(pieceT piece, squareT sq) {
        HashKey ^= HashKeys[piece][sq];
        if (piece_Type(piece) == PAWN) PawnHashKey ^= HashKeys[piece][sq];
    }

    // ---- Self-check
    // Recomputes every redundant member (piece lists and their indices, the
    // counts by piece, rank, file, diagonal and square colour, both keys)
    // from the board and names the first that differs; nullptr when all
    // agree. Builds with assertions check it after every make and unmake.
    const char* FindInconsistency() const;

    // ---- Making and unmaking moves
    void DoSimpleMove(SimpleMove& m);
    void UndoSimpleMove(SimpleMove& m);
    // The same, putting back the two keys the position had before the move
    // (saved by the caller) instead of undoing each change to them.
    void UndoSimpleMove(SimpleMove& m, uint32_t hashKey, uint32_t pawnHashKey);

    // ---- FEN and board printing
    // ERROR_InvalidFEN on refusal, with the reason in *why when it is given.
    errorT ReadFromFEN(const char* text, fenErrorT* why = nullptr);
    // The position as FEN. The castling field is X-FEN (KQkq for the
    // outermost rook on a side, its file letter where another rook of the
    // colour stands further out), or Shredder-FEN (the rooks' file letters,
    // HAha) when that is the form it was read in.
    std::string WriteFEN() const;
    void DumpBoard(FILE* fp) const;

    // ---- Move text
    errorT ParseMove(SimpleMove& m, const char* text);
    errorT ParseMoveToken(SimpleMove& m, const char* token, moveTokenT kind);
    errorT MatchPawnMove(MoveList* list, fyleT fromFyle, squareT target, pieceT promotion);
    errorT MatchKingMove(MoveList* list, squareT target);
    void MatchLegalMove(MoveList* list, pieceT pieceType, squareT target);
    // Castling reads as the king's two-file step, as the king onto its own
    // rook, and as the king onto its destination where that is no other move.
    errorT ReadCoordMove(SimpleMove& m, const char* token);
    errorT ReadLine(const char* text);
    void WriteSAN(SimpleMove& m, char* text);
    // A legal move in coordinates (e2e4, e7e8q), at least 6 bytes. Castling
    // is the king taking its own rook when kingTakesRook (e1h1), else the
    // king's move to its destination (e1g1).
    void WriteCoordMove(const SimpleMove& m, char* text, bool kingTakesRook) const;

    // ---- Attacks, checks and pins
    uint32_t CalcAttacks(colorT color, squareT target, SquareList* attackers) const;
    uint32_t CalcNumChecks(squareT sq) const { return CalcAttacks(color_Flip(SideToMove), sq, nullptr); }
    uint32_t CalcNumChecks(squareT sq, SquareList* checkSquares) const {
        return CalcAttacks(color_Flip(SideToMove), sq, checkSquares);
    }
    // CalcAttacks(color, target, nullptr) > 0, stopping at the first attacker.
    bool IsAttacked(colorT color, squareT target) const;
    bool IsKingInCheck() const { return IsAttacked(color_Flip(SideToMove), GetKingSquare()); }
    bool IsKingInCheckDir(directionT dir) const;
    void CalcPins();
    void CalcPinsDir(directionT dir, pieceT sliderType);

    // ---- Move generation
    void GenerateMoves(MoveList* list, int mode, bool mayBeInCheck);
    void GenerateMoves(MoveList* list) { GenerateMoves(list, ALL_MOVES, true); }
    void GenerateMoves() { GenerateMoves(nullptr, ALL_MOVES, true); }
    void GenPawnMoves(MoveList* list, squareT from, directionT dir, const SquareSet* targets, int mode);
    void GenSliderMoves(MoveList* list, colorT color, squareT from, directionT dir, const SquareSet* targets,
                        bool capturesOnly);
    void GenKingMoves(MoveList* list, int mode, bool castlingAllowed);
    // The castling moves of the side to move, queen side first; the caller
    // has made sure that its king is not in check.
    void GenCastling(MoveList* list);
    void AddLegalMove(MoveList* list, squareT from, squareT to, pieceT promote);
    void GenCheckEvasions(MoveList* list, int mode, const SquareList& checkSquares);

    // ---- Legality tests
    bool IsLegalMove(SimpleMove& m);
    // FEN_OK, or why the position could not arise in a game.
    fenErrorT CheckLegality() const;
    bool IsLegal() const { return CheckLegality() == FEN_OK; }
    bool IsKingInMate();

private:
    void AddToBoard(pieceT piece, squareT sq);
    fenErrorT ReadFEN(const char* text);
    fenErrorT ReadCastlingField(const char*& s);
};
