// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Setting the strong board up: from FEN (X-FEN and Shredder-FEN castling
// fields), from the classic board, and writing FEN back.
//
// FEN is outside input: every refusal names its reason, nothing is read
// beyond the text, and the board is changed only once the whole text has
// been accepted (it is read into a scratch board first).
#include <string>

#include "board/position.h"
#include "engine/strong/board.h"

namespace strong {

namespace {

bool fail(std::string* error, const char* reason) {
    if (error != nullptr) *error = reason;
    return false;
}

bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

Piece pieceFromChar(char ch) {
    switch (ch) {
    case 'P': return WhitePawn;
    case 'N': return WhiteKnight;
    case 'B': return WhiteBishop;
    case 'R': return WhiteRook;
    case 'Q': return WhiteQueen;
    case 'K': return WhiteKing;
    case 'p': return BlackPawn;
    case 'n': return BlackKnight;
    case 'b': return BlackBishop;
    case 'r': return BlackRook;
    case 'q': return BlackQueen;
    case 'k': return BlackKing;
    default: return NoPiece;
    }
}

constexpr char PieceChars[] = " PNBRQK  pnbrqk";

// A clock field: decimal digits only, at most `limit`.
bool readNumber(std::string_view field, int limit, int& value) {
    if (field.empty() || field.size() > 9) return false;
    value = 0;
    for (char ch : field) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    return value <= limit;
}

}  // namespace

void Board::clear() {
    for (Piece& p : board_) p = NoPiece;
    for (Bitboard& b : byType_) b = 0;
    byColor_[White] = byColor_[Black] = 0;
    for (uint8_t& n : pieceCount_) n = 0;
    for (uint8_t& m : castlingMask_) m = 0;
    for (int i = 0; i < 4; i++) {
        castlingRook_[i] = SquareNone;
        castlingPath_[i] = castlingKingPath_[i] = 0;
    }
    castlingKingFrom_[White] = castlingKingFrom_[Black] = SquareNone;
    st_ = nullptr;
    gamePly_ = 0;
    sideToMove_ = White;
    chess960_ = false;
}

// The placement rules: one king a side, no pawn on the first or last rank,
// and no more pieces than the sixteen a side starts with could become (at
// most eight pawns, and no more extra queens, rooks, bishops and knights
// than missing pawns). These also bound the moves of a position within a
// move buffer.
static bool checkPlacement(const Board& b, std::string* error) {
    if (b.Count(WhiteKing) != 1 || b.Count(BlackKing) != 1) return fail(error, "each side needs exactly one king");
    if (b.Pieces(Pawn) & (Rank1BB | Rank8BB)) return fail(error, "a pawn on the first or last rank");
    for (Color c : {White, Black}) {
        auto extra = [&](PieceType t, int start) {
            const int n = b.Count(makePiece(c, t));
            return n > start ? n - start : 0;
        };
        const int pawns = b.Count(makePiece(c, Pawn));
        const int promoted = extra(Queen, 1) + extra(Rook, 2) + extra(Bishop, 2) + extra(Knight, 2);
        if (pawns > 8 || promoted > 8 - pawns) return fail(error, "more pieces of a side than promotions could give");
    }
    return true;
}

bool Board::setCastlingRight(Color c, Square rookSquare, std::string* error) {
    const Square ksq = KingSquare(c);
    if (relativeRank(c, ksq) != 0) return fail(error, "a castling right for a king off its first rank");
    if (rookSquare == SquareNone || board_[rookSquare] != makePiece(c, Rook))
        return fail(error, "a castling right without its rook");
    const bool kingSide = rookSquare > ksq;
    const int index = 2 * c + (kingSide ? 0 : 1);
    if (st_->castlingRights & (1 << index)) return fail(error, "a castling right given twice");
    const Square kingTo = relativeSquare(c, kingSide ? SqG1 : SqC1);
    const Square rookTo = relativeSquare(c, kingSide ? SqF1 : SqD1);
    st_->castlingRights |= 1 << index;
    castlingRook_[index] = rookSquare;
    castlingPath_[index] = (between(ksq, kingTo) | squareBB(kingTo) | between(rookSquare, rookTo) | squareBB(rookTo)) &
                           ~(squareBB(ksq) | squareBB(rookSquare));
    castlingKingPath_[index] = between(ksq, kingTo) | squareBB(kingTo);
    castlingKingFrom_[c] = ksq;
    castlingMask_[ksq] |= uint8_t(3 << (2 * c));
    castlingMask_[rookSquare] |= uint8_t(1 << index);
    if (ksq != relativeSquare(c, SqE1) || (rookSquare != relativeSquare(c, kingSide ? SqH1 : SqA1))) chess960_ = true;
    return true;
}

// Completes a set-up whose pieces, side to move, castling rights and clocks
// are in place: the placement and en passant checks, then the state.
bool Board::finishSetUp(StateInfo& state, Square epSquare, std::string* error) {
    if (!checkPlacement(*this, error)) return false;
    const Color us = sideToMove_;
    if (AttackersTo(KingSquare(~us)) & byColor_[us]) return fail(error, "the side not to move is in check");
    if (epSquare != SquareNone) {
        if (relativeRank(us, epSquare) != 5 || board_[epSquare ^ 8] != makePiece(~us, Pawn) || !Empty(epSquare) ||
            !Empty(epSquare ^ 24))
            return fail(error, "an en passant square that no pawn has just passed");
    }
    state.checkers = AttackersTo(KingSquare(us)) & byColor_[~us];
    setCheckInfo(state);
    state.epSquare = epSquare != SquareNone && enPassantCapturePossible(epSquare) ? epSquare : SquareNone;
    computeKeys(state);
    state.pliesFromNull = 0;
    state.captured = NoPiece;
    state.repetition = 0;
    state.dirty.count = 0;
    state.previous = nullptr;
    return true;
}

bool Board::parseFEN(std::string_view text, StateInfo& state, std::string* error, bool chess960) {
    clear();
    state = StateInfo{};
    st_ = &state;
    chess960_ = chess960;

    std::string_view fields[6];
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        if (isSpace(text[i])) {
            i++;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !isSpace(text[end])) end++;
        if (count == 6) return fail(error, "text after the move number");
        fields[count++] = text.substr(i, end - i);
        i = end;
    }
    if (count == 0) return fail(error, "an empty FEN");

    // Placement: rank 8 down to rank 1, files a to h.
    int rank = 7, file = 0;
    for (char ch : fields[0]) {
        if (ch == '/') {
            if (file != 8 || rank == 0) return fail(error, "a placement that is not eight ranks of eight squares");
            rank--;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            if (file > 8) return fail(error, "a placement that is not eight ranks of eight squares");
        } else {
            const Piece p = pieceFromChar(ch);
            if (p == NoPiece) return fail(error, "an unknown letter in the placement");
            if (file > 7) return fail(error, "a placement that is not eight ranks of eight squares");
            putPiece(p, makeSquare(file++, rank));
        }
    }
    if (rank != 0 || file != 8) return fail(error, "a placement that is not eight ranks of eight squares");
    if (!checkPlacement(*this, error)) return false;

    if (count < 2 || (fields[1] != "w" && fields[1] != "b")) return fail(error, "no side to move (w or b)");
    sideToMove_ = fields[1] == "w" ? White : Black;

    // Castling: "-", or per right K/Q (the outermost rook on that side of
    // the king), or the rook's file letter; upper case for White.
    if (count > 2 && fields[2] != "-") {
        if (fields[2].size() > 4) return fail(error, "a castling field of more than four rights");
        for (char ch : fields[2]) {
            const Color c = ch >= 'A' && ch <= 'Z' ? White : Black;
            const char letter = c == White ? ch : char(ch - 'a' + 'A');
            const Square ksq = KingSquare(c);
            const Bitboard rooks = Pieces(c, Rook) & rankBB(rankOf(ksq));
            Square rook = SquareNone;
            if (letter == 'K') {
                const Bitboard beyond = rooks & ~(squareBB(ksq) * 2 - 1);
                if (beyond) rook = msb(beyond);
            } else if (letter == 'Q') {
                const Bitboard before = rooks & (squareBB(ksq) - 1);
                if (before) rook = lsb(before);
            } else if (letter >= 'A' && letter <= 'H') {
                rook = makeSquare(letter - 'A', rankOf(ksq));
            } else {
                return fail(error, "an unknown letter in the castling field");
            }
            if (!setCastlingRight(c, rook, error)) return false;
        }
    }

    Square ep = SquareNone;
    if (count > 3 && fields[3] != "-") {
        const std::string_view f = fields[3];
        if (f.size() != 2 || f[0] < 'a' || f[0] > 'h' || f[1] < '1' || f[1] > '8')
            return fail(error, "an en passant field that is no square");
        ep = makeSquare(f[0] - 'a', f[1] - '1');
    }

    int halfMoves = 0, moveNumber = 1;
    if (count > 4 && !readNumber(fields[4], 10000, halfMoves)) return fail(error, "a bad half-move clock");
    if (count > 5 && !readNumber(fields[5], 100000, moveNumber)) return fail(error, "a bad move number");
    state.rule50 = halfMoves;
    gamePly_ = 2 * (moveNumber > 0 ? moveNumber - 1 : 0) + (sideToMove_ == Black ? 1 : 0);
    return finishSetUp(state, ep, error);
}

bool Board::SetFEN(std::string_view text, StateInfo& state, std::string* error, bool chess960) {
    initBitboards();
    Board scratch;
    StateInfo st;
    if (!scratch.parseFEN(text, st, error, chess960)) return false;
    *this = scratch;
    state = st;
    st_ = &state;
    return true;
}

bool Board::SetFromPosition(const Position& pos, StateInfo& state, std::string* error) {
    initBitboards();
    // Classic piece types: king 1, queen 2, rook 3, bishop 4, knight 5, pawn 6.
    constexpr PieceType types[8] = {NoType, King, Queen, Rook, Bishop, Knight, Pawn, NoType};
    Board scratch;
    scratch.clear();
    StateInfo st = {};
    scratch.st_ = &st;
    for (Square s = 0; s < 64; s++) {
        const unsigned p = pos.PieceOn[s];
        if (p == EMPTY) continue;
        if ((p & 7) == 0 || (p & 7) == 7 || p > 15) return fail(error, "a bad piece code on the classic board");
        scratch.putPiece(makePiece(Color(p >> 3), types[p & 7]), s);
    }
    if (!checkPlacement(scratch, error)) return false;
    scratch.sideToMove_ = pos.GetToMove() == BLACK ? Black : White;
    // The rights go to the rooks the classic board castles with, on any
    // files (Chess960); a right whose king or rook is not in place is dropped.
    for (Color c : {White, Black}) {
        const colorT classic = c == White ? WHITE : BLACK;
        for (const uint8_t side : {KING_SIDE, QUEEN_SIDE}) {
            if (!pos.GetCastling(classic, side)) continue;
            const Square rook = Square(pos.CastlingRook[classic][side]);
            const Square king = Square(pos.CastlingKing[classic]);
            if (rook > 63 || king > 63 || scratch.board_[king] != makePiece(c, King) ||
                scratch.board_[rook] != makePiece(c, Rook) || (side == KING_SIDE) != (rook > king))
                continue;
            if (!scratch.setCastlingRight(c, rook, error)) return false;
        }
    }
    st.rule50 = pos.FiftyMoveCounter;
    scratch.gamePly_ = pos.PlyNumber;
    const Square ep = pos.EnPassantSquare < 64 ? Square(pos.EnPassantSquare) : SquareNone;
    if (!scratch.finishSetUp(st, ep, error)) return false;
    *this = scratch;
    state = st;
    st_ = &state;
    return true;
}

std::string Board::FEN() const {
    std::string out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const Piece p = board_[makeSquare(file, rank)];
            if (p == NoPiece) {
                empty++;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += PieceChars[p];
        }
        if (empty) out += char('0' + empty);
        if (rank) out += '/';
    }
    out += sideToMove_ == White ? " w " : " b ";

    if (!st_->castlingRights) out += '-';
    for (int index = 0; index < 4; index++) {
        if (!(st_->castlingRights & (1 << index))) continue;
        const Color c = Color(index / 2);
        const bool kingSide = index % 2 == 0;
        const Square rook = castlingRook_[index];
        // A rook with another of its colour further out on its side needs
        // its file letter; the outermost one is K or Q.
        const Bitboard further = kingSide ? ~(squareBB(rook) * 2 - 1) : squareBB(rook) - 1;
        char letter = kingSide ? 'K' : 'Q';
        if (chess960_ && (Pieces(c, Rook) & rankBB(rankOf(rook)) & further)) letter = char('A' + fileOf(rook));
        out += c == White ? letter : char(letter - 'A' + 'a');
    }

    out += ' ';
    if (st_->epSquare == SquareNone) {
        out += '-';
    } else {
        out += char('a' + fileOf(st_->epSquare));
        out += char('1' + rankOf(st_->epSquare));
    }
    out += ' ' + std::to_string(st_->rule50) + ' ' + std::to_string(1 + gamePly_ / 2);
    return out;
}

}  // namespace strong
