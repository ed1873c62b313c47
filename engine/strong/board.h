// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's board: bitboards by piece type and colour beside a
// mailbox, 64-bit Zobrist keys, make and unmake through caller-owned state
// records, checks and pins, legality of any 16-bit move, static exchange
// evaluation and the draw rules. Castling follows the Chess960 rules, with
// the king and its rooks on any files of the first rank; standard chess is
// the case of the king on e1 and the rooks on a1 and h1.
//
// The board owns no memory beyond itself: everything a move changes that
// unmake cannot recompute lives in the StateInfo the caller passes to
// DoMove, linked to the state before it, and the chain of those records is
// also the history the repetition test reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/strong/bitboard.h"
#include "engine/strong/types.h"

class Position;

namespace strong {

// One change of a move to the board, for an evaluation that follows make
// and unmake incrementally: the piece left `from` (SquareNone when it
// arrived from nowhere, as a promoted piece does) and arrived on `to`
// (SquareNone when it left the board, as a captured piece does). A castling
// king may have from == to (Chess960).
struct DirtyPiece {
    Piece piece;
    Square from;
    Square to;
};

// What one move changed: one entry for a plain move, two for a capture or
// castling (king first, then rook), three for a promotion with capture:
// the pawn leaving, the captured piece leaving, the new piece arriving.
struct DirtyPieces {
    int count;
    DirtyPiece entry[3];
};

// The record of one position in a line of play. DoMove copies the fields
// down to `key` from the previous record and sets the rest.
struct StateInfo {
    // ---- Copied, then updated
    Key pawnKey;
    Key materialKey;
    int nonPawnMaterial[2];  // by PieceValue, kings not counted
    int castlingRights;      // CastlingRight bits
    int rule50;              // plies since the last capture or pawn move
    int pliesFromNull;       // plies since the last null move or the set-up
    Square epSquare;         // set only when an en passant capture is legal
    // ---- Recomputed
    Key key;
    Bitboard checkers;  // enemy pieces giving check to the side to move
    // Filled on first use after the move (checkInfoReady), as many
    // positions are left before anything asks: read them through Board.
    Bitboard blockersForKing[2];            // by king colour: pieces of either colour shielding it from enemy sliders
    Bitboard pinners[2];                    // by slider colour: its sliders pinning an enemy piece to the enemy king
    Bitboard checkSquares[PieceTypeCount];  // where a piece of the side to move would give check
    bool checkInfoReady;
    Piece captured;       // the piece the move to this position took (NoPiece if none)
    int repetition;       // see Board::IsRepetition
    DirtyPieces dirty;    // the move's changes (count 0 at the set-up and after a null move)
    StateInfo* previous;  // nullptr at the set-up
};

class Board {
public:
    // ---- Set-up
    // Reads a FEN (X-FEN or Shredder-FEN castling fields) into the board
    // and `state`, which must outlive the use of the board; the first two
    // fields are required, castling, en passant and the two clocks may be
    // missing ("-", "-", 0, 1). On refusal returns false with the reason in
    // *error and leaves the board as it was. `chess960` is the variant the
    // caller plays (it changes how FEN and moves are written); a castling
    // right that standard chess cannot have (the king off the e-file or the
    // rook off the a- or h-file) turns it on.
    bool SetFEN(std::string_view text, StateInfo& state, std::string* error = nullptr, bool chess960 = false);
    // The classic board's position, with its castling rights on the rooks
    // it castles with (any files, as in Chess960); a right whose king or
    // rook is not in place is dropped. False (with the reason) when the
    // position is one this board refuses (see SetFEN).
    bool SetFromPosition(const Position& pos, StateInfo& state, std::string* error = nullptr);
    // This board becomes a copy of `other` with `state` a copy of its
    // current record. The records before it (the game so far) are shared,
    // and only read, so each search thread can start from the same root
    // and still see the repetitions of the game.
    void CopyFrom(const Board& other, StateInfo& state) {
        *this = other;
        state = *other.st_;
        st_ = &state;
    }
    // The position as FEN: X-FEN castling letters in Chess960 (K/Q for the
    // outermost rook, the file letter otherwise), KQkq in standard chess.
    std::string FEN() const;
    bool Chess960() const { return chess960_; }

    // ---- The pieces
    Color SideToMove() const { return sideToMove_; }
    Piece PieceOn(Square s) const { return board_[s]; }
    bool Empty(Square s) const { return board_[s] == NoPiece; }
    Bitboard Pieces() const { return byType_[NoType]; }
    Bitboard Pieces(Color c) const { return byColor_[c]; }
    Bitboard Pieces(PieceType t) const { return byType_[t]; }
    Bitboard Pieces(PieceType a, PieceType b) const { return byType_[a] | byType_[b]; }
    Bitboard Pieces(Color c, PieceType t) const { return byColor_[c] & byType_[t]; }
    Bitboard Pieces(Color c, PieceType a, PieceType b) const { return byColor_[c] & (byType_[a] | byType_[b]); }
    int Count(Piece p) const { return pieceCount_[p]; }
    Square KingSquare(Color c) const { return lsb(Pieces(c, King)); }
    int NonPawnMaterial(Color c) const { return st_->nonPawnMaterial[c]; }
    int NonPawnMaterial() const { return st_->nonPawnMaterial[White] + st_->nonPawnMaterial[Black]; }

    // ---- Keys, clocks, rights
    Key HashKey() const { return st_->key; }
    Key PawnKey() const { return st_->pawnKey; }
    // Stands for the counts of every piece kind, whatever their squares.
    Key MaterialKey() const { return st_->materialKey; }
    // The key after move m, without making it (for prefetching the table):
    // exact but after a double pawn step that allows an en passant capture.
    Key KeyAfter(Move m) const;
    int Rule50() const { return st_->rule50; }
    int PliesFromNull() const { return st_->pliesFromNull; }
    // Plies since the start of the game: 0 with White to move at move 1.
    int GamePly() const { return gamePly_; }
    Square EnPassantSquare() const { return st_->epSquare; }
    int CastlingRights() const { return st_->castlingRights; }
    bool CanCastle(CastlingRight r) const { return (st_->castlingRights & r) != 0; }
    // The rook a single right castles with (SquareNone when the right was
    // never set up), and the squares that must be empty for it.
    Square CastlingRookSquare(CastlingRight r) const { return castlingRook_[castlingIndex(r)]; }
    Bitboard CastlingPath(CastlingRight r) const { return castlingPath_[castlingIndex(r)]; }
    const StateInfo* State() const { return st_; }

    // ---- Attacks, checks, pins
    Bitboard Checkers() const { return st_->checkers; }
    bool InCheck() const { return st_->checkers != 0; }
    Bitboard BlockersForKing(Color c) const { return checkInfo().blockersForKing[c]; }
    Bitboard Pinners(Color c) const { return checkInfo().pinners[c]; }
    Bitboard CheckSquares(PieceType t) const { return checkInfo().checkSquares[t]; }
    // The pieces of both colours attacking s with the given occupancy.
    Bitboard AttackersTo(Square s, Bitboard occupied) const;
    Bitboard AttackersTo(Square s) const { return AttackersTo(s, Pieces()); }

    // ---- Moves
    // Whether m, any 16-bit value (a table move may be garbage or from
    // another position), is a move of this position that only its king's
    // safety may rule out: a move of the side to move's piece by its rules,
    // a castling whose right holds and path is empty (never in check), and
    // in check only a king move or a move that takes or blocks a single
    // checker. Each move has exactly one encoding that passes.
    bool IsPseudoLegal(Move m) const;
    // For a pseudo-legal move: whether it leaves its own king safe.
    bool IsLegal(Move m) const;
    // For a pseudo-legal move: whether it checks the enemy king.
    bool GivesCheck(Move m) const;
    bool IsCapture(Move m) const {
        return (m.Kind() != Castling && board_[m.To()] != NoPiece) || m.Kind() == EnPassant;
    }
    // A capture or a promotion to a queen: the noisy generator's moves.
    bool IsNoisy(Move m) const {
        return IsCapture(m) ? m.Kind() != Promotion || m.PromotionType() == Queen
                            : m.Kind() == Promotion && m.PromotionType() == Queen;
    }
    Piece MovedPiece(Move m) const { return board_[m.From()]; }
    // The piece m takes, the pawn of an en passant capture included.
    Piece CapturedPiece(Move m) const {
        return m.Kind() == EnPassant ? makePiece(~sideToMove_, Pawn) : m.Kind() == Castling ? NoPiece : board_[m.To()];
    }
    // Static exchange evaluation of a pseudo-legal move: whether the side
    // to move gains at least `threshold` (by PieceValue) when both sides
    // then capture on the move's square, least valuable piece first, each
    // free to stop. Castling counts 0; pinned pieces do not recapture.
    bool SeeGe(Move m, int threshold) const;

    // ---- Making moves
    // Makes a legal move; `next` holds the new position's state until the
    // move is unmade.
    void DoMove(Move m, StateInfo& next);
    // The same when the caller knows whether the move gives check.
    void DoMove(Move m, StateInfo& next, bool givesCheck);
    // Takes back the move that led to the current state.
    void UndoMove(Move m);
    // Passes the turn (never in check). The en passant right lapses.
    void DoNullMove(StateInfo& next);
    void UndoNullMove();

    // ---- Draws
    // The current position occurred before since the last capture, pawn
    // move or null move (in the records' chain, which may begin with the
    // game before the search): a draw for the search when that earlier
    // occurrence lies after the root (less than pliesFromRoot plies back),
    // or when the position had occurred there twice already, at any
    // distance. StateInfo::repetition holds the distance to the earlier
    // occurrence, negated when that one was a repetition itself, 0 if none.
    bool IsRepetition(int pliesFromRoot) const { return st_->repetition != 0 && st_->repetition < pliesFromRoot; }
    // A hundred plies without capture or pawn move, unless the side to
    // move is checkmated.
    bool IsRule50Draw() const;
    // No mating material at all: king against king, or king and one
    // knight or bishop against king.
    bool HasInsufficientMaterial() const;
    // Any of the three, for a position pliesFromRoot plies into the search.
    bool IsDraw(int pliesFromRoot) const {
        return IsRepetition(pliesFromRoot) || IsRule50Draw() || HasInsufficientMaterial();
    }

    // ---- Self-check
    // Recomputes the bitboards, counts, keys, material, checks and pins and
    // the castling and en passant rights from the mailbox and names the
    // first that differs; nullptr when all agree. Builds with assertions
    // check it after every make and unmake.
    const char* FindInconsistency() const;
    bool IsConsistent() const { return FindInconsistency() == nullptr; }

private:
    void clear();
    void putPiece(Piece p, Square s);
    void removePiece(Square s);
    void movePiece(Square from, Square to);
    bool setCastlingRight(Color c, Square rookSquare, std::string* error);
    bool finishSetUp(StateInfo& state, Square epSquare, std::string* error);
    void setCheckInfo(StateInfo& st) const;
    // The state with its blockers, pinners and check squares filled.
    const StateInfo& checkInfo() const {
        if (!st_->checkInfoReady) setCheckInfo(*st_);
        return *st_;
    }
    Bitboard sliderBlockers(Bitboard sliders, Square kingSquare, Bitboard& pinners) const;
    void computeKeys(StateInfo& st) const;
    bool enPassantCapturePossible(Square ep) const;
    void castlingSquares(Move m, Square& kingTo, Square& rookFrom, Square& rookTo) const;
    template <bool Do>
    void castle(Color us, Square kingFrom, Square kingTo, Square rookFrom, Square rookTo);
    void setRepetition(StateInfo& st) const;
    bool parseFEN(std::string_view text, StateInfo& state, std::string* error, bool chess960);

    Piece board_[64];
    Bitboard byType_[PieceTypeCount];  // [NoType]: every piece
    Bitboard byColor_[2];
    uint8_t pieceCount_[PieceCount];
    uint8_t castlingMask_[64];      // rights lost when a move leaves or reaches the square
    Square castlingRook_[4];        // by castlingIndex
    Bitboard castlingPath_[4];      // squares that must be empty (the king and rook aside)
    Bitboard castlingKingPath_[4];  // squares the king crosses or reaches (which must not be attacked)
    Square castlingKingFrom_[2];    // the king's square while it has rights
    StateInfo* st_;
    int gamePly_;
    Color sideToMove_;
    bool chess960_;
};

inline Bitboard Board::AttackersTo(Square s, Bitboard occupied) const {
    return (pawnAttacks[Black][s] & Pieces(White, Pawn)) | (pawnAttacks[White][s] & Pieces(Black, Pawn)) |
           (knightAttacks[s] & byType_[Knight]) | (kingAttacks[s] & byType_[King]) |
           (rookAttacks(s, occupied) & Pieces(Rook, Queen)) | (bishopAttacks(s, occupied) & Pieces(Bishop, Queen));
}

inline void Board::putPiece(Piece p, Square s) {
    board_[s] = p;
    byType_[NoType] |= squareBB(s);
    byType_[typeOf(p)] |= squareBB(s);
    byColor_[colorOf(p)] |= squareBB(s);
    pieceCount_[p]++;
}

inline void Board::removePiece(Square s) {
    const Piece p = board_[s];
    byType_[NoType] ^= squareBB(s);
    byType_[typeOf(p)] ^= squareBB(s);
    byColor_[colorOf(p)] ^= squareBB(s);
    board_[s] = NoPiece;
    pieceCount_[p]--;
}

inline void Board::movePiece(Square from, Square to) {
    const Piece p = board_[from];
    const Bitboard both = squareBB(from) | squareBB(to);
    byType_[NoType] ^= both;
    byType_[typeOf(p)] ^= both;
    byColor_[colorOf(p)] ^= both;
    board_[from] = NoPiece;
    board_[to] = p;
}

}  // namespace strong
