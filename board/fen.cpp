// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a position from FEN, and printing the board.
//
// FEN is outside input: every rejection is ERROR_InvalidFEN, with a reason
// code for the front end to show, and nothing is read past the end of the
// string. On failure the position is left partly
// filled; callers read into a scratch position and copy it only on success.
#include "board/position.h"

namespace {

// Plain ASCII white space; bytes above 127 are never white space.
inline bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

inline const char* skipSpace(const char* s) {
    while (isSpace(*s)) s++;
    return s;
}

inline bool endOfField(char ch) { return ch == '\0' || isSpace(ch); }

pieceT fenPiece(char ch) {
    switch (ch) {
    case 'K': return WK;
    case 'Q': return WQ;
    case 'R': return WR;
    case 'B': return WB;
    case 'N': return WN;
    case 'P': return WP;
    case 'k': return BK;
    case 'q': return BQ;
    case 'r': return BR;
    case 'b': return BB;
    case 'n': return BN;
    case 'p': return BP;
    default: return EMPTY;
    }
}

// The leading decimal number of a clock field: optional sign, then digits up
// to the first non-digit. The value is kept modulo 65536 (exactly, whatever
// the number of digits); nonZero tells whether its magnitude is above 0.
struct FenNumber {
    uint16_t value = 0;
    bool negative = false;
    bool nonZero = false;
};

FenNumber readNumber(const char*& s) {
    FenNumber n;
    if (*s == '+' || *s == '-') {
        n.negative = (*s == '-');
        s++;
    }
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = (v * 10 + uint32_t(*s - '0')) & 0xFFFF;
        if (*s != '0') n.nonZero = true;
        s++;
    }
    n.value = n.negative ? uint16_t(0x10000 - v) : uint16_t(v);
    while (!endOfField(*s)) s++;  // the rest of the field is ignored
    return n;
}

}  // namespace

// The castling field, X-FEN or Shredder-FEN: per right "K" or "Q" (the
// outermost rook of that colour on that side of its king) or the rook's file
// letter, upper case for White. A right needs its king on the first rank
// and its rook beside it on that rank, and a side's two rooks must stand on
// either side of the king; repeating a right is harmless. The field counts
// as Shredder-FEN when it names every right by its file.
fenErrorT Position::ReadCastlingField(const char*& s) {
    bool anyFile = false, anySide = false;
    for (; !endOfField(*s); s++) {
        const char ch = *s;
        const colorT c = (ch >= 'a' && ch <= 'z') ? BLACK : WHITE;
        const char letter = c == BLACK ? char(ch - 'a' + 'A') : ch;
        if (letter != 'K' && letter != 'Q' && (letter < 'A' || letter > 'H')) return FEN_BAD_CASTLING;
        const squareT k = GetKingSquare(c);
        const rankT home = c == WHITE ? 0 : 7;
        if (square_Rank(k) != home) return FEN_CASTLING_KING_AWAY;
        const pieceT rook = piece_Make(c, ROOK);
        squareT r = NO_SQUARE;
        if (letter == 'K') {
            for (int f = 7; f > square_Fyle(k) && r == NO_SQUARE; f--)
                if (PieceOn[square_Make(fyleT(f), home)] == rook) r = square_Make(fyleT(f), home);
            anySide = true;
        } else if (letter == 'Q') {
            for (int f = 0; f < square_Fyle(k) && r == NO_SQUARE; f++)
                if (PieceOn[square_Make(fyleT(f), home)] == rook) r = square_Make(fyleT(f), home);
            anySide = true;
        } else {
            const squareT named = square_Make(fyleT(letter - 'A'), home);
            if (PieceOn[named] == rook) r = named;
            anyFile = true;
        }
        if (r == NO_SQUARE) return FEN_CASTLING_NO_ROOK;
        const uint8_t side = r > k ? KING_SIDE : QUEEN_SIDE;
        const uint8_t flag = uint8_t(1 << (2 * c + side));
        if (CastlingRights & flag) {
            if (CastlingRook[c][side] != r) return FEN_CASTLING_ROOKS_ASIDE;
            continue;
        }
        // The standard squares' entries of the kept rights give way to this
        // right's rook.
        CastlingKept[CastlingRook[c][side]] |= flag;
        CastlingRights |= flag;
        CastlingRook[c][side] = r;
        CastlingKing[c] = k;
        CastlingKept[r] &= uint8_t(~flag);
        UpdateCastlingStandard();
    }
    ShredderCastling = anyFile && !anySide;
    return FEN_OK;
}

// Sets the position up from a FEN string: placement and side to move are
// required; castling, en passant and the two clocks may be missing from the
// end. Castling rights left out are taken from the placement.
errorT Position::ReadFromFEN(const char* text, fenErrorT* why) {
    fenErrorT reason = ReadFEN(text);
    if (why != nullptr) *why = reason;
    return reason == FEN_OK ? OK : ERROR_InvalidFEN;
}

fenErrorT Position::ReadFEN(const char* text) {
    if (text == nullptr) return FEN_BAD_PLACEMENT;
    Clear();
    const char* s = text;

    // Placement, rank 8 down to rank 1, file a to h within a rank.
    uint32_t i = 0;
    while (i < 64) {
        const char ch = *s++;
        if (ch == '/') {
            if (i % 8 != 0) return FEN_BAD_PLACEMENT;
        } else if (ch >= '1' && ch <= '8') {
            i += uint32_t(ch - '0');
        } else {
            const pieceT p = fenPiece(ch);
            if (p == EMPTY) return FEN_BAD_PLACEMENT;  // also the end of the string
            const squareT sq = square_Make(fyleT(i % 8), rankT(7 - i / 8));
            if (AddPiece(p, sq) != OK)
                return piece_Type(p) == KING && MaterialCount[p] != 0 ? FEN_KING_COUNT : FEN_TOO_MANY_PIECES;
            i++;
        }
    }
    if (MaterialCount[WK] != 1 || MaterialCount[BK] != 1) return FEN_KING_COUNT;

    s = skipSpace(s);
    if (*s == 'w') SideToMove = WHITE;
    else if (*s == 'b') SideToMove = BLACK;
    else return FEN_BAD_SIDE_TO_MOVE;
    s++;

    if (const fenErrorT fault = CheckLegality(); fault != FEN_OK) return fault;

    // Castling rights: from the placement when the field is missing (the
    // standard squares only), else "-" or letters.
    s = skipSpace(s);
    if (*s == '\0') {
        if (PieceOn[E1] == WK && PieceOn[A1] == WR) CastlingRights |= WHITE_QUEENSIDE;
        if (PieceOn[E1] == WK && PieceOn[H1] == WR) CastlingRights |= WHITE_KINGSIDE;
        if (PieceOn[E8] == BK && PieceOn[A8] == BR) CastlingRights |= BLACK_QUEENSIDE;
        if (PieceOn[E8] == BK && PieceOn[H8] == BR) CastlingRights |= BLACK_KINGSIDE;
    } else if (*s == '-' && endOfField(s[1])) {
        s++;
    } else {
        const fenErrorT fault = ReadCastlingField(s);
        if (fault != FEN_OK) return fault;
    }

    // En passant square.
    s = skipSpace(s);
    if (*s == '-' && endOfField(s[1])) {
        s++;
    } else if (*s != '\0') {
        const fyleT f = fyle_FromChar(s[0]);
        if (f == INVALID_FYLE || (s[1] != '3' && s[1] != '6') || !endOfField(s[2])) return FEN_BAD_EN_PASSANT_FIELD;
        const squareT ep = square_Make(f, rank_FromChar(s[1]));
        // The square must be one the opponent's last move could have left:
        // on the far side for the side to move, empty, with the enemy pawn
        // that passed over it just in front and its start square empty.
        // Anything else would make an impossible capture, so it is refused.
        const bool white = (SideToMove == WHITE);
        const rankT wanted = white ? 5 : 2;
        const squareT pawnSq = white ? squareT(ep - 8) : squareT(ep + 8);
        const squareT startSq = white ? squareT(ep + 8) : squareT(ep - 8);
        if (square_Rank(ep) != wanted || PieceOn[ep] != EMPTY || PieceOn[startSq] != EMPTY ||
            PieceOn[pawnSq] != piece_Make(color_Flip(SideToMove), PAWN))
            return FEN_BAD_EN_PASSANT;
        EnPassantSquare = ep;
        s += 2;
    }

    // Half-move clock.
    s = skipSpace(s);
    if (*s != '\0') FiftyMoveCounter = readNumber(s).value;

    // Full-move number.
    s = skipSpace(s);
    if (*s != '\0') {
        const FenNumber n = readNumber(s);
        if (!n.negative && n.nonZero) PlyNumber = uint16_t(2 * n.value - 2);
    }

    if (SideToMove == BLACK) PlyNumber++;
    return FEN_OK;
}

std::string Position::WriteFEN() const {
    std::string out;
    for (int r = 7; r >= 0; r--) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
            const pieceT p = PieceOn[square_Make(fyleT(f), rankT(r))];
            if (p == EMPTY) {
                empty++;
                continue;
            }
            if (empty > 0) out += char('0' + empty);
            empty = 0;
            out += piece_Char(p);
        }
        if (empty > 0) out += char('0' + empty);
        if (r > 0) out += '/';
    }
    out += SideToMove == WHITE ? " w " : " b ";
    if (CastlingRights == 0) out += '-';
    for (colorT c = WHITE; c <= BLACK; c++) {
        for (const uint8_t side : {KING_SIDE, QUEEN_SIDE}) {
            if (!GetCastling(c, side)) continue;
            const squareT r = CastlingRook[c][side];
            char letter = side == KING_SIDE ? 'K' : 'Q';
            // X-FEN names a rook by its file only when another rook of the
            // colour stands further out on its side.
            bool outermost = true;
            const int step = side == KING_SIDE ? 1 : -1;
            for (int f = square_Fyle(r) + step; f >= 0 && f < 8; f += step)
                if (PieceOn[square_Make(fyleT(f), square_Rank(r))] == piece_Make(c, ROOK)) outermost = false;
            if (ShredderCastling || !outermost) letter = char('A' + square_Fyle(r));
            out += c == WHITE ? letter : char(letter - 'A' + 'a');
        }
    }
    out += ' ';
    if (EnPassantSquare == NO_SQUARE) {
        out += '-';
    } else {
        out += char('a' + square_Fyle(EnPassantSquare));
        out += char('1' + square_Rank(EnPassantSquare));
    }
    out += ' ' + std::to_string(FiftyMoveCounter) + ' ' + std::to_string(PlyNumber / 2 + 1);
    return out;
}

// Prints the board as eight lines of piece letters, rank 8 first.
void Position::DumpBoard(FILE* fp) const {
    for (int r = 7; r >= 0; r--) {
        fputs("   ", fp);
        for (int f = 0; f < 8; f++) {
            fputc(piece_Char(PieceOn[square_Make(fyleT(f), rankT(r))]), fp);
            fputc(' ', fp);
        }
        fputc('\n', fp);
    }
}
