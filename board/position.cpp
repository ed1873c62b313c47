// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Position set-up, hashing, and making and unmaking moves.
#include "board/position.h"

#include <array>
#include <cassert>
#include <cstring>

#include "board/hashkeys.h"
#include "board/movelist.h"

uint32_t HashKeys[16][64];
uint32_t StartHashKey;
uint32_t StartPawnHashKey;

void initHashValues() {
    static bool done = false;
    if (done) return;
    done = true;
    std::memset(HashKeys, 0, sizeof(HashKeys));
    const pieceT codes[12] = {WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN, BP};
    for (int b = 0; b < 12; b++)
        for (int sq = 0; sq < 64; sq++) HashKeys[codes[b]][sq] = FixedHashKeys[b * 64 + sq];

    StartPawnHashKey = 0;
    for (int f = 0; f < 8; f++) {
        StartPawnHashKey ^= HashKeys[WP][square_Make(f, 1)];
        StartPawnHashKey ^= HashKeys[BP][square_Make(f, 6)];
    }
    const pieceT back[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    StartHashKey = StartPawnHashKey;
    for (int f = 0; f < 8; f++) {
        StartHashKey ^= HashKeys[piece_Make(WHITE, back[f])][square_Make(f, 0)];
        StartHashKey ^= HashKeys[piece_Make(BLACK, back[f])][square_Make(f, 7)];
    }
}

Position::Position() {
    PieceOn[NS] = EMPTY;
    PieceOn[NO_SQUARE] = 0;
    initHashValues();
}

Position::~Position() = default;

void Position::ClearLegalMoves() {
    if (!LegalMoveCache) LegalMoveCache = std::make_unique<MoveList>();
    else LegalMoveCache->Clear();
}

void Position::Clear() {
    for (int sq = 0; sq < 64; sq++) PieceOn[sq] = EMPTY;
    PieceOn[NO_SQUARE] = 0;
    std::memset(MaterialCount, 0, sizeof(MaterialCount));
    std::memset(CountOnRank, 0, sizeof(CountOnRank));
    std::memset(CountOnFyle, 0, sizeof(CountOnFyle));
    std::memset(CountOnLeftDiag, 0, sizeof(CountOnLeftDiag));
    std::memset(CountOnRightDiag, 0, sizeof(CountOnRightDiag));
    std::memset(CountOnSquareColor, 0, sizeof(CountOnSquareColor));
    SideCount[WHITE] = SideCount[BLACK] = 0;
    EnPassantSquare = NO_SQUARE;
    CastlingRights = 0;
    FiftyMoveCounter = 0;
    PlyNumber = 0;
    HashKey = 0;
    PawnHashKey = 0;
    ResetCastlingSquares();
}

void Position::ResetCastlingSquares() {
    CastlingRights = 0;
    for (colorT c = WHITE; c <= BLACK; c++) {
        const rankT r = c == WHITE ? 0 : 7;
        CastlingKing[c] = square_Make(4, r);
        CastlingRook[c][QUEEN_SIDE] = square_Make(0, r);
        CastlingRook[c][KING_SIDE] = square_Make(7, r);
    }
    std::memset(CastlingKept, 15, sizeof(CastlingKept));
    CastlingKept[A1] = uint8_t(~WHITE_QUEENSIDE & 15);
    CastlingKept[H1] = uint8_t(~WHITE_KINGSIDE & 15);
    CastlingKept[A8] = uint8_t(~BLACK_QUEENSIDE & 15);
    CastlingKept[H8] = uint8_t(~BLACK_KINGSIDE & 15);
    CastlingStandard = 15;
    ShredderCastling = false;
}

void Position::UpdateCastlingStandard() {
    CastlingStandard = 0;
    for (colorT c = WHITE; c <= BLACK; c++) {
        const rankT r = c == WHITE ? 0 : 7;
        if (CastlingKing[c] != square_Make(4, r)) continue;
        if (CastlingRook[c][QUEEN_SIDE] == square_Make(0, r)) CastlingStandard |= uint8_t(1 << (2 * c + QUEEN_SIDE));
        if (CastlingRook[c][KING_SIDE] == square_Make(7, r)) CastlingStandard |= uint8_t(1 << (2 * c + KING_SIDE));
    }
}

void Position::AddToBoard(pieceT piece, squareT sq) {
    PieceOn[sq] = piece;
    CountOnRank[piece][square_Rank(sq)]++;
    CountOnFyle[piece][square_Fyle(sq)]++;
    CountOnLeftDiag[piece][square_LeftDiag(sq)]++;
    CountOnRightDiag[piece][square_RightDiag(sq)]++;
    CountOnSquareColor[piece][square_Color(sq)]++;
    UnHash(piece, sq);
}

errorT Position::AddPiece(pieceT piece, squareT sq) {
    const colorT c = (piece >> 3) & 1;  // a real piece code: never EMPTY
    const uint32_t n = SideCount[c];
    if (n == 16) return ERROR_PieceCount;
    if (piece_Type(piece) == KING) {
        if (MaterialCount[piece] != 0) return ERROR_PieceCount;
        // The king always takes index 0; whatever stood there moves to the end.
        if (n > 0) {
            PieceList[c][n] = PieceList[c][0];
            ListIndex[PieceList[c][n]] = uint8_t(n);
        }
        PieceList[c][0] = sq;
        ListIndex[sq] = 0;
    } else {
        PieceList[c][n] = sq;
        ListIndex[sq] = uint8_t(n);
    }
    SideCount[c]++;
    MaterialCount[piece]++;
    AddToBoard(piece, sq);
    return OK;
}

void Position::StdStart() {
    Clear();
    const pieceT back[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    AddPiece(WK, E1);
    AddPiece(BK, E8);
    for (int f = 0; f < 8; f++) {
        if (f == 4) continue;
        AddPiece(piece_Make(WHITE, back[f]), square_Make(f, 0));
        AddPiece(piece_Make(BLACK, back[f]), square_Make(f, 7));
    }
    for (int f = 0; f < 8; f++) {
        AddPiece(WP, square_Make(f, 1));
        AddPiece(BP, square_Make(f, 6));
    }
    CastlingRights = 15;
    EnPassantSquare = NO_SQUARE;
    SideToMove = WHITE;
    FiftyMoveCounter = 0;
    PlyNumber = 0;
    HashKey = StartHashKey;
    PawnHashKey = StartPawnHashKey;
}

bool Position::IsStdStart() const {
    return SideToMove == WHITE && HashKey == StartHashKey && PawnHashKey == StartPawnHashKey &&
           SideCount[WHITE] == 16 && SideCount[BLACK] == 16 && RankCount(WP, 1) == 8 && RankCount(BP, 6) == 8 &&
           RankCount(WN, 0) == 2 && RankCount(BN, 7) == 2 && CastlingRights == 15;
}

void Position::CopyFrom(const Position& src) {
    std::memcpy(PieceOn, src.PieceOn, sizeof(PieceOn));
    std::memcpy(SideCount, src.SideCount, sizeof(SideCount));
    std::memcpy(MaterialCount, src.MaterialCount, sizeof(MaterialCount));
    std::memcpy(ListIndex, src.ListIndex, sizeof(ListIndex));
    std::memcpy(PieceList, src.PieceList, sizeof(PieceList));
    std::memcpy(CountOnRank, src.CountOnRank, sizeof(CountOnRank));
    std::memcpy(CountOnFyle, src.CountOnFyle, sizeof(CountOnFyle));
    std::memcpy(CountOnLeftDiag, src.CountOnLeftDiag, sizeof(CountOnLeftDiag));
    std::memcpy(CountOnRightDiag, src.CountOnRightDiag, sizeof(CountOnRightDiag));
    std::memcpy(CountOnSquareColor, src.CountOnSquareColor, sizeof(CountOnSquareColor));
    EnPassantSquare = src.EnPassantSquare;
    SideToMove = src.SideToMove;
    FiftyMoveCounter = src.FiftyMoveCounter;
    PlyNumber = src.PlyNumber;
    CastlingRights = src.CastlingRights;
    HashKey = src.HashKey;
    PawnHashKey = src.PawnHashKey;
    std::memcpy(CastlingRook, src.CastlingRook, sizeof(CastlingRook));
    std::memcpy(CastlingKing, src.CastlingKing, sizeof(CastlingKing));
    std::memcpy(CastlingKept, src.CastlingKept, sizeof(CastlingKept));
    CastlingStandard = src.CastlingStandard;
    ShredderCastling = src.ShredderCastling;
}

// ---- Making and unmaking moves ------------------------------------------------
//
// To place or lift a piece is to change its board entry, its five per-line
// counts and its hash keys; the lists and material counts are kept apart.
// These run at every node of the search and of perft, so the line indices of
// each square are looked up rather than computed, a piece that moves has its
// key change applied as one XOR, and the search's unmake puts back the keys
// it saved instead of undoing each change.

namespace {

// The per-line count indices of a square: rank, file, both diagonals, colour.
struct SquareLines {
    uint8_t rank, fyle, left, right, color, unused[3];
};

constexpr std::array<SquareLines, 64> LineTable = [] {
    std::array<SquareLines, 64> t{};
    for (int sq = 0; sq < 64; sq++) {
        const squareT s = squareT(sq);
        t[sq] = {square_Rank(s), square_Fyle(s), square_LeftDiag(s), square_RightDiag(s), square_Color(s), {}};
    }
    return t;
}();

// The table entries are read where they are used: reading them all first
// would only keep them in registers (or spill them) across the updates.
inline void addCounts(Position& p, pieceT x, squareT s) {
    const SquareLines& l = LineTable[s];
    p.CountOnRank[x][l.rank]++;
    p.CountOnFyle[x][l.fyle]++;
    p.CountOnLeftDiag[x][l.left]++;
    p.CountOnRightDiag[x][l.right]++;
    p.CountOnSquareColor[x][l.color]++;
}

inline void removeCounts(Position& p, pieceT x, squareT s) {
    const SquareLines& l = LineTable[s];
    p.CountOnRank[x][l.rank]--;
    p.CountOnFyle[x][l.fyle]--;
    p.CountOnLeftDiag[x][l.left]--;
    p.CountOnRightDiag[x][l.right]--;
    p.CountOnSquareColor[x][l.color]--;
}

// The counts of a piece going from one square to another.
inline void moveCounts(Position& p, pieceT x, squareT from, squareT to) {
    const SquareLines& a = LineTable[from];
    const SquareLines& b = LineTable[to];
    uint8_t* const rank = p.CountOnRank[x];
    rank[a.rank]--;
    rank[b.rank]++;
    uint8_t* const fyle = p.CountOnFyle[x];
    fyle[a.fyle]--;
    fyle[b.fyle]++;
    uint8_t* const left = p.CountOnLeftDiag[x];
    left[a.left]--;
    left[b.left]++;
    uint8_t* const right = p.CountOnRightDiag[x];
    right[a.right]--;
    right[b.right]++;
    uint8_t* const color = p.CountOnSquareColor[x];
    color[a.color]--;
    color[b.color]++;
}

// The key updates of making or unmaking a move; with Track false they are
// skipped (the caller puts back the keys it saved).
template <bool Track>
struct KeyChange {
    Position& pos;
    void Toggle(pieceT x, squareT s) {
        if constexpr (Track) {
            pos.HashKey ^= HashKeys[x][s];
            if (piece_Type(x) == PAWN) pos.PawnHashKey ^= HashKeys[x][s];
        }
    }
    void Move(pieceT x, squareT from, squareT to) {
        if constexpr (Track) {
            const uint32_t delta = HashKeys[x][from] ^ HashKeys[x][to];
            pos.HashKey ^= delta;
            if (piece_Type(x) == PAWN) pos.PawnHashKey ^= delta;
        }
    }
};

// Castling: the king and its rook leave their squares, then take their
// targets, each in its own list slot (the king's is 0). Either may stay
// where it is, and either may land where the other stood (Chess960).
template <bool Track>
[[gnu::always_inline]] inline void castleMove(Position& p, colorT c, squareT kingFrom, squareT kingTo, squareT rookFrom,
                                              squareT rookTo) {
    const pieceT king = piece_Make(c, KING), rook = piece_Make(c, ROOK);
    const uint8_t rookIndex = p.ListIndex[rookFrom];
    p.PieceOn[kingFrom] = EMPTY;
    p.PieceOn[rookFrom] = EMPTY;
    p.PieceOn[kingTo] = king;
    p.PieceOn[rookTo] = rook;
    p.ListIndex[kingTo] = 0;
    p.ListIndex[rookTo] = rookIndex;
    p.PieceList[c][0] = kingTo;
    p.PieceList[c][rookIndex] = rookTo;
    moveCounts(p, king, kingFrom, kingTo);
    moveCounts(p, rook, rookFrom, rookTo);
    KeyChange<Track>{p}.Move(king, kingFrom, kingTo);
    KeyChange<Track>{p}.Move(rook, rookFrom, rookTo);
}

// Castling with the standard squares (king on the e-file, rook in the
// corner), known at compile time: the counts that do not change (the rank,
// the square colour) fold away.
template <bool Track, bool Undo, colorT C, uint8_t S>
[[gnu::always_inline]] inline void castleStandard(Position& p) {
    constexpr squareT base = C == WHITE ? A1 : A8;
    constexpr squareT king = base + 4, kingTo = base + (S == KING_SIDE ? 6 : 2);
    constexpr squareT rook = base + (S == KING_SIDE ? 7 : 0), rookTo = base + (S == KING_SIDE ? 5 : 3);
    if constexpr (Undo) castleMove<Track>(p, C, kingTo, king, rookTo, rook);
    else castleMove<Track>(p, C, king, kingTo, rook, rookTo);
}

// Making (or with Undo, unmaking) the castling of the side to move on one
// side, its king's home being kingHome.
template <bool Track, bool Undo>
[[gnu::always_inline]] inline void castle(Position& p, uint8_t side, squareT kingHome) {
    const colorT c = p.SideToMove;
    const uint8_t right = uint8_t(2 * c + side);
    if ((p.CastlingStandard >> right) & 1) {
        switch (right) {
        case 0: castleStandard<Track, Undo, WHITE, QUEEN_SIDE>(p); return;
        case 1: castleStandard<Track, Undo, WHITE, KING_SIDE>(p); return;
        case 2: castleStandard<Track, Undo, BLACK, QUEEN_SIDE>(p); return;
        default: castleStandard<Track, Undo, BLACK, KING_SIDE>(p); return;
        }
    }
    const squareT kingTo = Position::CastlingKingTarget(c, side), rookTo = Position::CastlingRookTarget(c, side);
    const squareT rook = p.CastlingRook[c][side];
    if constexpr (Undo) castleMove<Track>(p, c, kingTo, kingHome, rookTo, rook);
    else castleMove<Track>(p, c, kingHome, kingTo, rook, rookTo);
}

// Making a castling move of either form; the saved fields, the counters and
// the rights are the caller's. CaptureSquare NO_SQUARE marks the record as a
// castling for unmaking.
[[gnu::noinline]] void makeCastling(Position& p, SimpleMove& m) {
    m.Captured = EMPTY;
    m.CaptureSquare = NO_SQUARE;
    castle<true, false>(p, Position::CastlingSide(m), m.From);
}

template <bool Track>
[[gnu::noinline]] void undoCastling(Position& p, SimpleMove& m) {
    m.PieceIndex = 0;
    castle<Track, true>(p, Position::CastlingSide(m), m.From);
}

// Takes the piece on capSq off the board and out of colour e's list; the
// last piece of the list fills its slot.
template <bool Track>
[[gnu::noinline]] void removeCaptured(Position& p, SimpleMove& m, colorT e, pieceT captured, squareT capSq) {
    const uint8_t ci = p.ListIndex[capSq];
    m.CapturedIndex = ci;
    const uint32_t n = --p.SideCount[e];
    const squareT last = p.PieceList[e][n];
    p.ListIndex[last] = ci;
    p.PieceList[e][ci] = last;
    p.MaterialCount[captured]--;
    removeCounts(p, captured, capSq);
    KeyChange<Track>{p}.Toggle(captured, capSq);
}

// Puts a captured piece back into its old slot of colour e's list; the
// piece that filled the hole returns to the end.
template <bool Track>
[[gnu::noinline]] void restoreCaptured(Position& p, const SimpleMove& m, colorT e, pieceT captured, squareT capSq) {
    const uint8_t i = m.CapturedIndex;
    const uint32_t n = p.SideCount[e];
    const squareT s = p.PieceList[e][i];
    p.ListIndex[s] = uint8_t(n);
    p.ListIndex[capSq] = i;
    p.PieceList[e][n] = s;
    p.PieceList[e][i] = capSq;
    p.MaterialCount[captured]++;
    p.SideCount[e]++;
    p.PieceOn[capSq] = captured;
    addCounts(p, captured, capSq);
    KeyChange<Track>{p}.Toggle(captured, capSq);
}

// The rare moves, kept out of the common path: a promotion (with or
// without a capture) and an en passant capture. The saved fields, the
// counters and the castling rights are the caller's.
[[gnu::noinline]] void makeSpecial(Position& p, SimpleMove& m, pieceT pawn) {
    const squareT from = m.From, to = m.To;
    const colorT c = p.SideToMove, e = color_Flip(c);
    const uint8_t index = p.ListIndex[from];
    pieceT captured = p.PieceOn[to];
    squareT capSq = to;
    if (m.Promotion == EMPTY) {
        captured = piece_Make(e, PAWN);
        capSq = (c == WHITE) ? squareT(to - 8) : squareT(to + 8);
        p.PieceOn[capSq] = EMPTY;
    }
    m.Captured = captured;
    m.CaptureSquare = capSq;
    if (captured != EMPTY) removeCaptured<true>(p, m, e, captured, capSq);
    p.PieceList[c][index] = to;
    p.ListIndex[to] = index;
    p.PieceOn[from] = EMPTY;
    if (m.Promotion != EMPTY) {
        // The pawn leaves the board and the new piece appears on the destination.
        const pieceT q = piece_Make(c, m.Promotion);
        p.MaterialCount[pawn]--;
        p.MaterialCount[q]++;
        removeCounts(p, pawn, from);
        addCounts(p, q, to);
        KeyChange<true>{p}.Toggle(pawn, from);
        KeyChange<true>{p}.Toggle(q, to);
        p.PieceOn[to] = q;
    } else {
        moveCounts(p, pawn, from, to);
        KeyChange<true>{p}.Move(pawn, from, to);
        p.PieceOn[to] = pawn;
    }
}

template <bool Track>
[[gnu::noinline]] void undoSpecial(Position& p, SimpleMove& m) {
    if (m.CaptureSquare == NO_SQUARE) {
        undoCastling<Track>(p, m);
        return;
    }
    const squareT from = m.From, to = m.To;
    const colorT c = p.SideToMove, e = color_Flip(c);
    const uint8_t index = p.ListIndex[to];
    m.PieceIndex = index;
    const pieceT captured = m.Captured;
    const pieceT mover = p.PieceOn[to];
    const pieceT pawn = piece_Make(c, PAWN);
    p.PieceList[c][index] = from;
    p.ListIndex[from] = index;
    p.PieceOn[to] = EMPTY;
    p.PieceOn[from] = pawn;
    if (m.Promotion != EMPTY) {
        p.MaterialCount[mover]--;
        p.MaterialCount[pawn]++;
        removeCounts(p, mover, to);
        addCounts(p, pawn, from);
        KeyChange<Track>{p}.Toggle(mover, to);
        KeyChange<Track>{p}.Toggle(pawn, from);
    } else {
        moveCounts(p, pawn, to, from);
        KeyChange<Track>{p}.Move(pawn, to, from);
    }
    if (captured != EMPTY) restoreCaptured<Track>(p, m, e, captured, m.CaptureSquare);
}

template <bool Track>
[[gnu::always_inline]] inline void undoMove(Position& p, SimpleMove& m) {
    const squareT from = m.From, to = m.To;
    const colorT c = color_Flip(p.SideToMove);

    p.EnPassantSquare = m.SavedEnPassant;
    p.CastlingRights = m.SavedCastling;
    p.FiftyMoveCounter = m.SavedFiftyMoveCounter;
    p.PlyNumber--;
    p.SideToMove = c;

    if (m.Promotion != EMPTY || m.CaptureSquare != to) {
        undoSpecial<Track>(p, m);
        return;
    }

    const uint8_t index = p.ListIndex[to];
    m.PieceIndex = index;
    const pieceT mover = p.PieceOn[to];
    p.PieceList[c][index] = from;
    p.ListIndex[from] = index;
    p.PieceOn[from] = mover;
    p.PieceOn[to] = EMPTY;
    moveCounts(p, mover, to, from);
    KeyChange<Track>{p}.Move(mover, to, from);

    const pieceT captured = m.Captured;
    if (captured != EMPTY) restoreCaptured<Track>(p, m, color_Flip(c), captured, to);
}

// Making a move: the body of DoSimpleMove, inlined into perft's loop.
[[gnu::always_inline]] inline void makeMove(Position& pos, SimpleMove& m) {
    const squareT from = m.From, to = m.To;
    const colorT c = pos.SideToMove;
    const pieceT p = pos.PieceOn[from];
    const pieceT t = piece_Type(p);
    const uint8_t index = pos.ListIndex[from];

    m.PieceIndex = index;
    m.SavedCastling = pos.CastlingRights;
    m.SavedEnPassant = pos.EnPassantSquare;
    m.SavedFiftyMoveCounter = pos.FiftyMoveCounter;
    pos.PlyNumber++;
    uint16_t fifty = uint16_t(pos.FiftyMoveCounter + 1);

    const pieceT captured = pos.PieceOn[to];
    if (t == PAWN) {
        fifty = 0;
        // A promotion, or en passant: a pawn moving diagonally onto an empty square.
        if (m.Promotion != EMPTY || (captured == EMPTY && square_Fyle(from) != square_Fyle(to))) {
            makeSpecial(pos, m, p);
        } else {
            m.Captured = captured;
            m.CaptureSquare = to;
            if (captured != EMPTY) removeCaptured<true>(pos, m, color_Flip(c), captured, to);
            pos.PieceList[c][index] = to;
            pos.ListIndex[to] = index;
            pos.PieceOn[from] = EMPTY;
            pos.PieceOn[to] = p;
            moveCounts(pos, p, from, to);
            KeyChange<true>{pos}.Move(p, from, to);
        }
    } else if (t == KING && (captured == piece_Make(c, ROOK) || square_FyleDiff(from, to) == 2)) {
        makeCastling(pos, m);
    } else {
        m.Captured = captured;
        m.CaptureSquare = to;
        if (captured != EMPTY) {
            fifty = 0;
            removeCaptured<true>(pos, m, color_Flip(c), captured, to);
        }
        pos.PieceList[c][index] = to;
        pos.ListIndex[to] = index;
        pos.PieceOn[from] = EMPTY;
        pos.PieceOn[to] = p;
        moveCounts(pos, p, from, to);
        KeyChange<true>{pos}.Move(p, from, to);
    }

    // Rights go by the rooks' squares, whatever piece leaves or is taken
    // there, and all of a side's go when its king moves.
    if (pos.CastlingRights != 0) {
        uint8_t rights = pos.CastlingRights & pos.CastlingKept[from] & pos.CastlingKept[to];
        if (t == KING) rights &= uint8_t(c == WHITE ? ~3 : ~12);
        pos.CastlingRights = rights;
    }

    pos.EnPassantSquare = NO_SQUARE;
    if (t == PAWN) {
        // A double push leaves an en passant square only when an enemy pawn
        // stands beside the destination.
        if (c == WHITE) {
            if (to == from + 16 &&
                (pos.PieceOn[SquareStep[to][LEFT]] == BP || pos.PieceOn[SquareStep[to][RIGHT]] == BP))
                pos.EnPassantSquare = squareT(from + 8);
        } else {
            if (to + 16 == from &&
                (pos.PieceOn[SquareStep[to][LEFT]] == WP || pos.PieceOn[SquareStep[to][RIGHT]] == WP))
                pos.EnPassantSquare = squareT(from - 8);
        }
    }

    pos.FiftyMoveCounter = fifty;
    pos.SideToMove = color_Flip(c);
}

}  // namespace

void Position::DoSimpleMove(SimpleMove& m) {
    makeMove(*this, m);
    assert(FindInconsistency() == nullptr);
}

void Position::UndoSimpleMove(SimpleMove& m) {
    undoMove<true>(*this, m);
    assert(FindInconsistency() == nullptr);
}

void Position::UndoSimpleMove(SimpleMove& m, uint32_t hashKey, uint32_t pawnHashKey) {
    undoMove<false>(*this, m);
    HashKey = hashKey;
    PawnHashKey = pawnHashKey;
    assert(FindInconsistency() == nullptr);
}

// Perft lives beside make and unmake so that both are inlined into its loop.
uint64_t Perft(Position& pos, uint32_t depth) {
    if (depth == 0) return 1;
    MoveList list;
    pos.GenerateMoves(&list);
    const uint32_t n = list.Size();
    // Every move starts from this position: its keys are put back on unmake.
    const uint32_t key = pos.HashKey, pawnKey = pos.PawnHashKey;
    uint64_t total = 0;
    if (depth == 1) {
        // The last ply: make and unmake each move, counting one leaf each.
        // With assertions the leaves go unchecked, which would multiply the
        // cost of a count several times; the position is checked once the
        // last of them is undone, and at every node above them.
        for (uint32_t i = 0; i < n; i++) {
            SimpleMove& m = list.Get(i);
            makeMove(pos, m);
            total++;
            undoMove<false>(pos, m);
            pos.HashKey = key;
            pos.PawnHashKey = pawnKey;
        }
        assert(pos.FindInconsistency() == nullptr);
        return total;
    }
    for (uint32_t i = 0; i < n; i++) {
        SimpleMove& m = list.Get(i);
        makeMove(pos, m);
        total += Perft(pos, depth - 1);
        undoMove<false>(pos, m);
        pos.HashKey = key;
        pos.PawnHashKey = pawnKey;
        assert(pos.FindInconsistency() == nullptr);
    }
    return total;
}
