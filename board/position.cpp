// Position set-up, hashing, and making and unmaking moves.
#include "board/position.h"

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
    tolv_Init();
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
           SideCount[WHITE] == 16 && SideCount[BLACK] == 16 && RankCount(WP, 1) == 8 &&
           RankCount(BP, 6) == 8 && RankCount(WN, 0) == 2 && RankCount(BN, 7) == 2 &&
           CastlingRights == 15;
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
}

// ---- Making and unmaking moves ------------------------------------------------
//
// To place or lift a piece is to change its board entry, its five per-line
// counts and its hash keys; the lists and material counts are kept apart.

namespace {

inline void placePiece(Position& p, pieceT x, squareT s) {
    p.PieceOn[s] = x;
    p.CountOnRank[x][square_Rank(s)]++;
    p.CountOnFyle[x][square_Fyle(s)]++;
    p.CountOnLeftDiag[x][square_LeftDiag(s)]++;
    p.CountOnRightDiag[x][square_RightDiag(s)]++;
    p.CountOnSquareColor[x][square_Color(s)]++;
    p.UnHash(x, s);
}

inline void liftPiece(Position& p, pieceT x, squareT s) {
    p.PieceOn[s] = EMPTY;
    p.CountOnRank[x][square_Rank(s)]--;
    p.CountOnFyle[x][square_Fyle(s)]--;
    p.CountOnLeftDiag[x][square_LeftDiag(s)]--;
    p.CountOnRightDiag[x][square_RightDiag(s)]--;
    p.CountOnSquareColor[x][square_Color(s)]--;
    p.UnHash(x, s);
}

// Moves a piece within its list slot (the castling rook, and the moving piece).
inline void shiftPiece(Position& p, colorT c, pieceT x, squareT from, squareT to) {
    const uint8_t idx = p.ListIndex[from];
    p.ListIndex[to] = idx;
    p.PieceList[c][idx] = to;
    liftPiece(p, x, from);
    placePiece(p, x, to);
}

}  // namespace

void Position::DoSimpleMove(SimpleMove& m) {
    const squareT from = m.From, to = m.To;
    const colorT c = SideToMove, e = color_Flip(c);
    const pieceT p = PieceOn[from];
    const pieceT t = piece_Type(p);

    m.PieceIndex = ListIndex[from];
    m.SavedCastling = CastlingRights;
    m.SavedEnPassant = EnPassantSquare;
    m.SavedFiftyMoveCounter = FiftyMoveCounter;
    FiftyMoveCounter++;
    PlyNumber++;

    // En passant: a pawn moving diagonally onto an empty square.
    if (t == PAWN && PieceOn[to] == EMPTY && square_Fyle(from) != square_Fyle(to)) {
        m.Captured = piece_Make(e, PAWN);
        m.CaptureSquare = (c == WHITE) ? squareT(to - 8) : squareT(to + 8);
    } else {
        m.Captured = PieceOn[to];
        m.CaptureSquare = to;
    }

    if (m.Captured != EMPTY) {
        // The last piece of the enemy list fills the captured piece's slot.
        const uint8_t ci = ListIndex[m.CaptureSquare];
        m.CapturedIndex = ci;
        const uint32_t n = --SideCount[e];
        ListIndex[PieceList[e][n]] = ci;
        PieceList[e][ci] = PieceList[e][n];
        MaterialCount[m.Captured]--;
        FiftyMoveCounter = 0;
        liftPiece(*this, m.Captured, m.CaptureSquare);
    }

    pieceT mover = p;
    if (m.Promotion != EMPTY) {
        // The pawn turns into the new piece on its origin square, then moves.
        mover = piece_Make(c, m.Promotion);
        MaterialCount[p]--;
        liftPiece(*this, p, from);
        MaterialCount[mover]++;
        placePiece(*this, mover, from);
    }

    PieceList[c][m.PieceIndex] = to;
    ListIndex[to] = m.PieceIndex;
    liftPiece(*this, mover, from);
    placePiece(*this, mover, to);

    if (t == KING && square_Fyle(from) == 4) {
        const pieceT rook = piece_Make(c, ROOK);
        if (square_Fyle(to) == 6) shiftPiece(*this, c, rook, squareT(to + 1), squareT(to - 1));
        else if (square_Fyle(to) == 2) shiftPiece(*this, c, rook, squareT(to - 2), squareT(to + 1));
    }

    if (CastlingRights != 0) {
        if (t == KING) CastlingRights &= uint8_t(c == WHITE ? ~3 : ~12);
        // Rights go by square: whatever leaves or is captured on a corner.
        if (c == WHITE) {
            if (from == A1) CastlingRights &= uint8_t(~WHITE_QUEENSIDE);
            if (from == H1) CastlingRights &= uint8_t(~WHITE_KINGSIDE);
            if (to == A8) CastlingRights &= uint8_t(~BLACK_QUEENSIDE);
            if (to == H8) CastlingRights &= uint8_t(~BLACK_KINGSIDE);
        } else {
            if (from == A8) CastlingRights &= uint8_t(~BLACK_QUEENSIDE);
            if (from == H8) CastlingRights &= uint8_t(~BLACK_KINGSIDE);
            if (to == A1) CastlingRights &= uint8_t(~WHITE_QUEENSIDE);
            if (to == H1) CastlingRights &= uint8_t(~WHITE_KINGSIDE);
        }
    }

    EnPassantSquare = NO_SQUARE;
    if (t == PAWN) {
        // A double push leaves an en passant square only when an enemy pawn
        // stands beside the destination.
        const rankT fr = square_Rank(from), tr = square_Rank(to);
        if (fr == 1 && tr == 3) {
            if (PieceOn[SquareStep[to][LEFT]] == BP || PieceOn[SquareStep[to][RIGHT]] == BP)
                EnPassantSquare = SquareStep[from][UP];
        } else if (fr == 6 && tr == 4) {
            if (PieceOn[SquareStep[to][LEFT]] == WP || PieceOn[SquareStep[to][RIGHT]] == WP)
                EnPassantSquare = SquareStep[from][DOWN];
        }
        FiftyMoveCounter = 0;
    }

    SideToMove = e;
}

void Position::UndoSimpleMove(SimpleMove& m) {
    const squareT from = m.From, to = m.To;
    const colorT e = SideToMove, c = color_Flip(e);

    EnPassantSquare = m.SavedEnPassant;
    CastlingRights = m.SavedCastling;
    FiftyMoveCounter = m.SavedFiftyMoveCounter;
    PlyNumber--;
    SideToMove = c;

    m.PieceIndex = ListIndex[to];

    if (m.Captured != EMPTY) {
        // Back into its old slot; the piece that filled the hole returns to the end.
        const uint8_t i = m.CapturedIndex;
        const uint32_t n = SideCount[e];
        const squareT s = PieceList[e][i];
        ListIndex[s] = uint8_t(n);
        ListIndex[m.CaptureSquare] = i;
        PieceList[e][n] = s;
        PieceList[e][i] = m.CaptureSquare;
        MaterialCount[m.Captured]++;
        SideCount[e]++;
    }

    if (m.Promotion != EMPTY) {
        const pieceT q = PieceOn[to];
        const pieceT pawn = piece_Make(c, PAWN);
        MaterialCount[q]--;
        liftPiece(*this, q, to);
        MaterialCount[pawn]++;
        placePiece(*this, pawn, to);
    }

    const pieceT mover = PieceOn[to];
    PieceList[c][m.PieceIndex] = from;
    ListIndex[from] = m.PieceIndex;
    liftPiece(*this, mover, to);
    placePiece(*this, mover, from);

    if (m.Captured != EMPTY) placePiece(*this, m.Captured, m.CaptureSquare);

    if (piece_Type(mover) == KING && square_Fyle(from) == 4) {
        const pieceT rook = piece_Make(c, ROOK);
        if (square_Fyle(to) == 6) shiftPiece(*this, c, rook, squareT(to - 1), squareT(to + 1));
        else if (square_Fyle(to) == 2) shiftPiece(*this, c, rook, squareT(to + 1), squareT(to - 2));
    }
}
