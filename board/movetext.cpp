// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Move text: reading SAN and coordinate moves into legal move records, and
// writing a legal move as SAN with minimal disambiguation and check marks.
//
// The readers never guess: a move comes back only when exactly one legal
// move fits the text. Each matcher tests legality on the board in place for
// the one piece concerned (place, test, restore) instead of generating every
// legal move.
#include <cctype>
#include <string>

#include "board/movelist.h"
#include "board/movetext.h"
#include "board/position.h"

namespace {

// Longest token ParseMove accepts, and the token buffer of ReadLine.
constexpr size_t MAX_MOVE_TOKEN = 9;
constexpr size_t MAX_LINE_TOKEN = 255;

inline bool isLetter(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; }
inline bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
inline bool isLower(char ch) { return ch >= 'a' && ch <= 'z'; }
inline bool isSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }
inline char toUpper(char ch) { return isLower(ch) ? char(ch - 'a' + 'A') : ch; }

// The characters a move token keeps: letters other than a lower-case "x"
// (the capture sign), digits and "="; check, mate, annotation marks,
// hyphens and dots carry no information about which move is meant.
inline bool keptInMove(char ch) { return (isLetter(ch) && ch != 'x') || isDigit(ch) || ch == '='; }

// Reads a square from a file letter and a rank digit, or NO_SQUARE.
squareT readSquare(char fyleChar, char rankChar) {
    const fyleT f = fyle_FromChar(fyleChar);
    const rankT r = rank_FromChar(rankChar);
    if (f == INVALID_FYLE || r == INVALID_RANK) return NO_SQUARE;
    return square_Make(f, r);
}

// Classifies a cleaned token by its first character (the first character of
// a piece move is made upper case). Returns false for an unreadable token.
bool classifyToken(char* token, size_t n, moveTokenT& kind) {
    if (n == 0) return false;
    const char first = token[0];
    switch (first) {
    case 'B':
    case 'K':
    case 'N':
    case 'Q':
    case 'R':
    case 'k':
    case 'n':
    case 'q':
    case 'r':
        token[0] = toUpper(first);
        kind = PIECE_MOVE_TOKEN;
        return true;
    case 'O':
        if (n == 2 && token[1] == 'O') {
            kind = KING_CASTLE_TOKEN;
            return true;
        }
        if (n == 3 && token[1] == 'O' && token[2] == 'O') {
            kind = QUEEN_CASTLE_TOKEN;
            return true;
        }
        return false;
    default:
        if (first >= 'a' && first <= 'h') {
            kind = isDigit(token[n - 1]) ? PAWN_MOVE_TOKEN : PROMOTION_TOKEN;
            return true;
        }
        return false;
    }
}

// Fills a move record as the generators do (Piece, From, To, Captured,
// Promotion); the remaining fields are cleared.
void appendMove(MoveList* list, const Position& pos, squareT from, squareT to, pieceT promotion) {
    SimpleMove& m = list->Append();
    m = SimpleMove{};
    m.Piece = pos.PieceOn[from];
    m.From = from;
    m.To = to;
    m.Captured = pos.PieceOn[to];
    m.Promotion = promotion;
}

// The legal castling of the side to move on one side, in the record the
// generator gives it; false when there is none (or the king is in check).
bool findCastling(Position& pos, uint8_t side, SimpleMove& m) {
    if (pos.IsKingInCheck()) return false;
    MoveList castles;
    pos.GenCastling(&castles);
    for (uint32_t i = 0; i < castles.Size(); i++) {
        if (Position::CastlingSide(castles.Get(i)) != side) continue;
        m = SimpleMove{};
        m.Piece = castles.Get(i).Piece;
        m.From = castles.Get(i).From;
        m.To = castles.Get(i).To;
        m.Captured = EMPTY;
        m.Promotion = EMPTY;
        return true;
    }
    return false;
}

inline bool isFyleChar(char ch) { return ch >= 'a' && ch <= 'h'; }
inline bool isRankChar(char ch) { return ch >= '1' && ch <= '8'; }
inline bool isMark(char ch) { return ch == '+' || ch == '#' || ch == '!' || ch == '?'; }
inline bool endsWord(char ch) { return ch == '\0' || isSpace(ch); }

}  // namespace

bool IsMoveText(const char* text) {
    while (isSpace(*text)) text++;
    std::string core;
    while (!endsWord(*text)) core.push_back(*text++);
    while (!core.empty() && isMark(core.back())) core.pop_back();
    if (core == "O-O" || core == "O-O-O" || core == "0-0" || core == "0-0-0" || core == "OO" || core == "OOO")
        return true;
    if (core.size() < 2) return false;

    // Origin hints of a piece move: none, a file, a rank, or both.
    auto isOrigin = [](const std::string& s) {
        return s.empty() || (s.size() == 1 && (isFyleChar(s[0]) || isRankChar(s[0]))) ||
               (s.size() == 2 && isFyleChar(s[0]) && isRankChar(s[1]));
    };
    const char first = core[0];
    if (first == 'K' || first == 'Q' || first == 'R' || first == 'B' || first == 'N' || first == 'k' || first == 'q' ||
        first == 'r' || first == 'n') {
        const size_t n = core.size();
        if (n < 3 || !isFyleChar(core[n - 2]) || !isRankChar(core[n - 1])) return false;
        std::string origin = core.substr(1, n - 3);
        if (!origin.empty() && (origin.back() == 'x' || origin.back() == ':' || origin.back() == '-'))
            origin.pop_back();
        return isOrigin(origin);
    }
    if (!isFyleChar(first)) return false;

    // A pawn move, a pawn capture or a coordinate move, with an optional
    // promotion piece at its end.
    std::string body = core;
    const char last = toUpper(body.back());
    if (body.size() > 2 && (last == 'Q' || last == 'R' || last == 'B' || last == 'N') &&
        (body[body.size() - 2] == '=' || isRankChar(body[body.size() - 2]))) {
        body.pop_back();
        if (body.back() == '=') body.pop_back();
    }
    const size_t n = body.size();
    if (n == 2) return isRankChar(body[1]) || isFyleChar(body[1]);  // "e4", "ed"
    if (n == 3) {
        if (body[1] == 'x' || body[1] == ':') return isFyleChar(body[2]);  // "exd"
        return isFyleChar(body[1]) && isRankChar(body[2]);                 // "ed5"
    }
    if (n == 4) {
        if (body[1] == 'x' || body[1] == ':') return isFyleChar(body[2]) && isRankChar(body[3]);  // "exd5"
        return isRankChar(body[1]) && isFyleChar(body[2]) && isRankChar(body[3]);                 // "e2e4"
    }
    if (n == 5) {
        return isRankChar(body[1]) && (body[2] == '-' || body[2] == 'x') && isFyleChar(body[3]) &&
               isRankChar(body[4]);  // "e2-e4", "e4xd5"
    }
    return false;
}

// The text after a leading move number ("4.", "12..."), or the text itself.
static const char* afterMoveNumber(const char* text) {
    const char* p = text;
    if (!isDigit(*p)) return text;
    while (isDigit(*p)) p++;
    if (*p != '.') return text;
    while (*p == '.') p++;
    return p;
}

// True when the word, after a move number, begins as castling with zeros.
static bool beginsZeroCastling(const char* text) {
    const char* p = afterMoveNumber(text);
    return p[0] == '0' && p[1] == '-' && p[2] == '0';
}

const char* ReadZeroCastling(const char* text, bool& queenSide) {
    const char* p = afterMoveNumber(text);
    if (p[0] != '0' || p[1] != '-' || p[2] != '0') return nullptr;
    p += 3;
    queenSide = p[0] == '-' && p[1] == '0';
    if (queenSide) p += 2;
    const char* end = p;
    while (isMark(*end)) end++;
    if (!endsWord(*end)) return nullptr;
    return end;
}

// Reads one move in SAN or coordinate notation from the start of the text.
// A token that fails as a pawn move is tried once more as a piece move with
// its first letter made upper case, so "bc3" is a b-pawn capture when one
// exists and a bishop move otherwise.
errorT Position::ParseMove(SimpleMove& m, const char* text) {
    while (isSpace(*text)) text++;
    bool queenSide = false;
    if (ReadZeroCastling(text, queenSide) != nullptr)
        return ParseMoveToken(m, queenSide ? "OOO" : "OO", queenSide ? QUEEN_CASTLE_TOKEN : KING_CASTLE_TOKEN);
    while (*text != '\0' && !isLetter(*text)) text++;
    if (*text == '\0') return ERROR_InvalidMove;

    char token[MAX_MOVE_TOKEN + 1];
    size_t n = 0;
    for (; *text != '\0' && !isSpace(*text); text++) {
        if (!keptInMove(*text)) continue;
        if (n == MAX_MOVE_TOKEN) return ERROR_InvalidMove;
        token[n++] = *text;
    }
    token[n] = '\0';

    moveTokenT kind;
    if (!classifyToken(token, n, kind)) return ERROR_InvalidMove;
    if (ParseMoveToken(m, token, kind) == OK) return OK;
    if (kind != PAWN_MOVE_TOKEN) return ERROR_InvalidMove;
    token[0] = toUpper(token[0]);
    return ParseMoveToken(m, token, PIECE_MOVE_TOKEN) == OK ? OK : ERROR_InvalidMove;
}

// Reads a classified token: a pawn move (or a coordinate move), a pawn
// promotion, a piece move with optional origin hints, or castling.
errorT Position::ParseMoveToken(SimpleMove& m, const char* rawToken, moveTokenT kind) {
    std::string token;
    for (const char* s = rawToken; *s != '\0'; s++)
        if (keptInMove(*s)) token.push_back(*s);
    size_t n = token.size();
    MoveList list;

    if (kind == KING_CASTLE_TOKEN || kind == QUEEN_CASTLE_TOKEN)
        return findCastling(*this, kind == KING_CASTLE_TOKEN ? KING_SIDE : QUEEN_SIDE, m) ? OK : ERROR_InvalidMove;

    if (kind == PIECE_MOVE_TOKEN) {
        if (n < 3 || n > 5) return ERROR_InvalidMove;
        const pieceT type = piece_FromChar(token[0]);
        if (type == EMPTY) return ERROR_InvalidMove;
        const squareT target = readSquare(token[n - 2], token[n - 1]);
        if (target == NO_SQUARE) return ERROR_InvalidMove;
        if (type == KING) {
            if (MatchKingMove(&list, target) != OK) return ERROR_InvalidMove;
            m = list.Get(0);
            return OK;
        }
        // Origin hints: a file letter and/or a rank digit; "0" and "9" drop
        // the rank requirement, anything else is ignored.
        fyleT hintFyle = INVALID_FYLE;
        rankT hintRank = INVALID_RANK;
        for (size_t i = 1; i + 2 < n; i++) {
            const char ch = token[i];
            if (fyle_FromChar(ch) != INVALID_FYLE) hintFyle = fyle_FromChar(ch);
            else if (rank_FromChar(ch) != INVALID_RANK) hintRank = rank_FromChar(ch);
            else if (ch == '0' || ch == '9') hintRank = INVALID_RANK;
        }
        MatchLegalMove(&list, type, target);
        uint32_t matches = 0;
        for (uint32_t i = 0; i < list.Size(); i++) {
            const SimpleMove& cand = list.Get(i);
            if (hintFyle != INVALID_FYLE && square_Fyle(cand.From) != hintFyle) continue;
            if (hintRank != INVALID_RANK && square_Rank(cand.From) != hintRank) continue;
            if (++matches == 1) m = cand;
        }
        return matches == 1 ? OK : ERROR_InvalidMove;
    }

    pieceT promotion = EMPTY;
    if (kind == PAWN_MOVE_TOKEN) {
        if (n > 3 && isLower(token[0]) && isDigit(token[1]) && isLower(token[n - 2]) && isDigit(token[n - 1]))
            return ReadCoordMove(m, token.c_str());
    } else {  // PROMOTION_TOKEN
        if (n == 0) return ERROR_InvalidMove;
        promotion = piece_FromChar(toUpper(token[n - 1]));
        if (promotion < QUEEN || promotion > KNIGHT) return ERROR_InvalidMove;
        token.pop_back();
        if (!token.empty() && token.back() == '=') token.pop_back();
        n = token.size();
    }

    // The pawn rule: the first character is the origin file; the destination
    // is the last two characters, or a whole file when only two file letters
    // remain (as in "exd=Q").
    if (n == 0) return ERROR_InvalidMove;
    const fyleT fromFyle = fyle_FromChar(token[0]);
    if (fromFyle == INVALID_FYLE) return ERROR_InvalidMove;
    if (n == 2 && fyle_FromChar(token[1]) != INVALID_FYLE) {
        const fyleT toFyle = fyle_FromChar(token[1]);
        for (rankT r = 0; r < 8; r++) {
            if (MatchPawnMove(&list, fromFyle, square_Make(toFyle, r), promotion) == OK) {
                m = list.Get(0);
                return OK;
            }
        }
        return ERROR_InvalidMove;
    }
    if (n < 2) return ERROR_InvalidMove;
    const squareT target = readSquare(token[n - 2], token[n - 1]);
    if (target == NO_SQUARE) return ERROR_InvalidMove;
    if (MatchPawnMove(&list, fromFyle, target, promotion) != OK) return ERROR_InvalidMove;
    m = list.Get(0);
    return OK;
}

// Finds the one pawn move of the side to move from the given file onto the
// target: a push, a double push, a capture or an en passant capture, with the
// promotion given exactly when the pawn reaches the last rank. Legality is
// tested by making the move on the board for a moment.
errorT Position::MatchPawnMove(MoveList* list, fyleT fromFyle, squareT target, pieceT promotion) {
    if (list == nullptr) {
        ClearLegalMoves();
        list = LegalMoveCache.get();
    }
    list->Clear();
    if (target > H8 || fromFyle > 7) return ERROR_InvalidMove;
    if (promotion != EMPTY && (promotion < QUEEN || promotion > KNIGHT)) return ERROR_InvalidMove;

    const colorT c = SideToMove, e = color_Flip(c);
    const pieceT pawn = piece_Make(c, PAWN);
    const fyleT toFyle = square_Fyle(target);
    const rankT toRank = square_Rank(target);
    if (toFyle > fromFyle + 1 || fromFyle > toFyle + 1) return ERROR_InvalidMove;
    if (c == WHITE ? toRank < 2 : toRank > 5) return ERROR_InvalidMove;
    const bool lastRank = toRank == (c == WHITE ? 7 : 0);
    if (lastRank != (promotion != EMPTY)) return ERROR_InvalidMove;

    const int back = (c == WHITE) ? -8 : 8;
    squareT from = square_Make(fromFyle, rankT(toRank + (c == WHITE ? -1 : 1)));
    if (PieceOn[from] != pawn) {
        // Only a double step from the start rank is left.
        const squareT twoBack = squareT(from + back);
        if (fromFyle != toFyle || toRank != (c == WHITE ? 3 : 4) || PieceOn[from] != EMPTY || PieceOn[twoBack] != pawn)
            return ERROR_InvalidMove;
        from = twoBack;
    }

    squareT captureSquare = NO_SQUARE;  // the square of the captured piece, if any
    if (fromFyle == toFyle) {
        if (PieceOn[target] != EMPTY) return ERROR_InvalidMove;
    } else if (PieceOn[target] == EMPTY) {
        // An en passant capture takes the pawn beside the origin.
        if (target != EnPassantSquare) return ERROR_InvalidMove;
        captureSquare = square_Make(toFyle, square_Rank(from));
    } else {
        if (piece_Color(PieceOn[target]) != e) return ERROR_InvalidMove;
        captureSquare = target;
    }

    // Make the move on the board for the check test, then restore it.
    const pieceT onTarget = PieceOn[target];
    const pieceT captured = captureSquare == NO_SQUARE ? EMPTY : PieceOn[captureSquare];
    if (captured != EMPTY) {
        MaterialCount[captured]--;
        PieceOn[captureSquare] = EMPTY;
    }
    PieceOn[from] = EMPTY;
    PieceOn[target] = pawn;
    const bool inCheck = CalcAttacks(e, GetKingSquare(), nullptr) > 0;
    PieceOn[target] = onTarget;
    PieceOn[from] = pawn;
    if (captured != EMPTY) {
        PieceOn[captureSquare] = captured;
        MaterialCount[captured]++;
    }
    if (inCheck) return ERROR_InvalidMove;

    appendMove(list, *this, from, target, promotion);
    return OK;
}

// Finds the king move of the side to move onto the target: castling when the
// target lies two files away on the king's rank, else a single step onto a
// square that is neither attacked nor next to the enemy king.
errorT Position::MatchKingMove(MoveList* list, squareT target) {
    if (list == nullptr) {
        ClearLegalMoves();
        list = LegalMoveCache.get();
    }
    list->Clear();
    if (target > H8) return ERROR_InvalidMove;

    const colorT c = SideToMove, e = color_Flip(c);
    const pieceT king = piece_Make(c, KING);
    const squareT k = GetKingSquare();
    const squareT enemyKing = GetEnemyKingSquare();

    if (square_Rank(target) == square_Rank(k) &&
        (square_Fyle(target) == square_Fyle(k) + 2 || square_Fyle(k) == square_Fyle(target) + 2)) {
        // Castling written as the king's two-file step.
        SimpleMove castle;
        if (!findCastling(*this, target > k ? KING_SIDE : QUEEN_SIDE, castle) || castle.To != target)
            return ERROR_InvalidMove;
        list->Append() = castle;
        return OK;
    }

    bool neighbour = false;
    for (const squareT* s = KingSteps[k]; *s != NO_SQUARE; s++)
        if (*s == target) neighbour = true;
    if (!neighbour) return ERROR_InvalidMove;
    const pieceT onTarget = PieceOn[target];
    if (piece_Color(onTarget) == c) return ERROR_InvalidMove;
    if (square_Adjacent(target, enemyKing)) return ERROR_InvalidMove;

    // Lift the king onto the target so that it no longer blocks a line
    // through its own square; a captured piece leaves the line filters.
    if (onTarget != EMPTY) MaterialCount[onTarget]--;
    PieceOn[k] = EMPTY;
    PieceOn[target] = king;
    const bool attacked = CalcAttacks(e, target, nullptr) > 0;
    PieceOn[target] = onTarget;
    PieceOn[k] = king;
    if (onTarget != EMPTY) MaterialCount[onTarget]++;
    if (attacked) return ERROR_InvalidMove;

    appendMove(list, *this, k, target, EMPTY);
    return OK;
}

// Lists every legal move of a knight, bishop, rook or queen of the side to
// move onto the target, in piece-list order. Used to resolve SAN piece moves
// and to decide which origin hints SAN needs.
void Position::MatchLegalMove(MoveList* list, pieceT pieceType, squareT target) {
    if (list == nullptr) {
        ClearLegalMoves();
        list = LegalMoveCache.get();
    }
    list->Clear();
    if (target > H8 || pieceType < QUEEN || pieceType > KNIGHT) return;
    const colorT c = SideToMove, e = color_Flip(c);
    const pieceT onTarget = PieceOn[target];
    if (piece_Color(onTarget) == c || SideCount[c] == 1) return;

    const pieceT piece = piece_Make(c, pieceType);
    const squareT king = GetKingSquare();
    uint32_t remaining = MaterialCount[piece];
    for (uint32_t i = 1; i < SideCount[c] && remaining > 0; i++) {
        const squareT s = PieceList[c][i];
        if (PieceOn[s] != piece) continue;
        remaining--;

        if (pieceType == KNIGHT) {
            if (!square_IsKnightHop(s, target)) continue;
        } else {
            const directionT d = SquareDirection[s][target];
            if (d == NO_DIRECTION) continue;
            if (pieceType == ROOK && direction_IsDiagonal(d)) continue;
            if (pieceType == BISHOP && !direction_IsDiagonal(d)) continue;
            squareT between = SquareStep[s][d];
            while (between != target && PieceOn[between] == EMPTY) between = SquareStep[between][d];
            if (between != target) continue;
        }

        // The piece leaves its square for the target: is the own king safe?
        PieceOn[s] = EMPTY;
        PieceOn[target] = piece;
        const bool inCheck = CalcAttacks(e, king, nullptr) > 0;
        PieceOn[target] = onTarget;
        PieceOn[s] = piece;
        if (!inCheck) appendMove(list, *this, s, target, EMPTY);
    }
}

// Reads a coordinate move ("e2e4", "e7e8q") and finds it among all legal moves.
errorT Position::ReadCoordMove(SimpleMove& m, const char* token) {
    size_t n = 0;
    while (n < 6 && token[n] != '\0') n++;
    if (n != 4 && n != 5) return ERROR_InvalidMove;
    const pieceT promotion = n == 5 ? piece_FromChar(toUpper(token[4])) : EMPTY;
    // A fifth character names the promotion piece, and nothing else.
    if (n == 5 && promotion == EMPTY) return ERROR_InvalidMove;
    const squareT from = readSquare(token[0], token[1]);
    const squareT to = readSquare(token[2], token[3]);
    if (from == NO_SQUARE || to == NO_SQUARE) return ERROR_InvalidMove;

    GenerateMoves();
    const MoveList* legal = GetLegalMoves();
    for (uint32_t i = 0; i < legal->Size(); i++) {
        const SimpleMove& cand = legal->Get(i);
        if (cand.From == from && cand.To == to && cand.Promotion == promotion) {
            m = cand;
            return OK;
        }
    }
    // Castling in the other forms: the king onto its own rook (e1h1), or
    // onto its destination where that is no other move of the king (f1g1
    // with the rook on h1; the step itself was found above).
    if (promotion != EMPTY || from != GetKingSquare()) return ERROR_InvalidMove;
    for (uint32_t i = 0; i < legal->Size(); i++) {
        const SimpleMove& cand = legal->Get(i);
        if (cand.From != from || !IsCastling(cand)) continue;
        const uint8_t side = CastlingSide(cand);
        if (to == CastlingRook[SideToMove][side] || to == CastlingKingTarget(SideToMove, side)) {
            m = cand;
            return OK;
        }
    }
    return ERROR_InvalidMove;
}

void Position::WriteCoordMove(const SimpleMove& m, char* text, bool kingTakesRook) const {
    squareT to = m.To;
    if (IsCastling(m)) {
        const uint8_t side = CastlingSide(m);
        to = kingTakesRook ? CastlingRook[SideToMove][side] : CastlingKingTarget(SideToMove, side);
    }
    text[0] = char('a' + square_Fyle(m.From));
    text[1] = char('1' + square_Rank(m.From));
    text[2] = char('a' + square_Fyle(to));
    text[3] = char('1' + square_Rank(to));
    text[4] = m.Promotion >= QUEEN && m.Promotion <= KNIGHT ? "  qrbn"[m.Promotion] : '\0';
    text[5] = '\0';
}

// Reads a line of SAN moves with move numbers ("1.e4 c5 2.Nf3") and plays
// each move on the position; stops at the first move it cannot read and
// keeps the moves played before it.
// Castling written with zeros ("4.0-0") is castling; other words without
// letters (move numbers, results) are passed over.
errorT Position::ReadLine(const char* text) {
    const char* const lineStart = text;
    for (;;) {
        bool castled = false;
        while (*text != '\0' && !isLetter(*text)) {
            bool queenSide = false;
            const char* after = nullptr;
            const bool wordStart = text == lineStart || isSpace(text[-1]);
            if (wordStart) after = ReadZeroCastling(text, queenSide);
            // A word begun as castling but not ending as one ("0-0-1") is
            // no move; passing over it would give the next move to the
            // wrong side.
            if (wordStart && after == nullptr && beginsZeroCastling(text)) return ERROR_InvalidMove;
            if (after != nullptr) {
                SimpleMove m;
                const errorT err =
                    ParseMoveToken(m, queenSide ? "OOO" : "OO", queenSide ? QUEEN_CASTLE_TOKEN : KING_CASTLE_TOKEN);
                if (err != OK) return err;
                DoSimpleMove(m);
                text = after;
                castled = true;
                break;
            }
            text++;
        }
        if (castled) continue;
        if (*text == '\0') return OK;

        char token[MAX_LINE_TOKEN + 1];
        size_t n = 0;
        for (; *text != '\0' && !isSpace(*text); text++) {
            const char ch = *text;
            if (!isLetter(ch) && !isDigit(ch) && ch != '=') continue;
            if (n == MAX_LINE_TOKEN) return ERROR_InvalidMove;
            token[n++] = ch;
        }
        token[n] = '\0';

        moveTokenT kind;
        if (!classifyToken(token, n, kind)) return ERROR_InvalidMove;
        SimpleMove m;
        const errorT err = ParseMoveToken(m, token, kind);
        if (err != OK) return err;
        DoSimpleMove(m);
    }
}

// Writes a legal move of the side to move as SAN into a buffer of at least
// 8 bytes: the origin file or rank only where another piece of the same kind
// could also reach the square, and "+" or "#" when the move checks or mates.
void Position::WriteSAN(SimpleMove& m, char* text) {
    const squareT from = m.From, to = m.To;
    const pieceT p = PieceOn[from];
    const pieceT t = piece_Type(p);
    m.PieceIndex = ListIndex[from];
    char* out = text;

    if (t == PAWN) {
        if (square_Fyle(from) != square_Fyle(to)) {
            *out++ = char('a' + square_Fyle(from));
            *out++ = 'x';
        }
        *out++ = char('a' + square_Fyle(to));
        *out++ = char('1' + square_Rank(to));
        if (square_Rank(to) == 0 || square_Rank(to) == 7) {
            *out++ = '=';
            *out++ = piece_Char(m.Promotion);
        }
    } else if (IsCastling(m)) {
        for (const char* s = CastlingSide(m) == KING_SIDE ? "O-O" : "O-O-O"; *s != '\0'; s++) *out++ = *s;
    } else {
        *out++ = piece_Char(t);
        if (t != KING && MaterialCount[p] > 1) {
            MoveList others;
            MatchLegalMove(&others, t, to);
            bool needFyle = false, needRank = false;
            for (uint32_t i = 0; i < others.Size(); i++) {
                const squareT s = others.Get(i).From;
                if (s == from) continue;
                if (square_Fyle(s) == square_Fyle(from)) needRank = true;
                else needFyle = true;
            }
            if (needFyle) *out++ = char('a' + square_Fyle(from));
            if (needRank) *out++ = char('1' + square_Rank(from));
        }
        if (PieceOn[to] != EMPTY) *out++ = 'x';
        *out++ = char('a' + square_Fyle(to));
        *out++ = char('1' + square_Rank(to));
    }

    // Check or mate: make the move and look at the opponent's replies. A
    // copy is made, so that the caller's record keeps the generator's fields.
    SimpleMove made = m;
    DoSimpleMove(made);
    if (IsKingInCheck()) {
        MoveList replies;
        GenerateMoves(&replies);
        *out++ = replies.Size() > 0 ? '+' : '#';
    }
    UndoSimpleMove(made);
    *out = '\0';
}
