// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation by whole sets: pawns by shifting the pawn set, pieces by
// their attack sets masked with the squares the kind of generation allows.
// Legal generation filters the pseudo-legal moves, testing only the moves
// that can be illegal: those of pinned pieces, of the king and en passant.
#include "engine/strong/movegen.h"

#include <initializer_list>

namespace strong {

namespace {

// Each entry point picks a kind, generateInto picks the colour, and generate passes a bare output
// pointer from step to step, each returning one past its last move. Noisy and Quiet share out the
// moves of a position without check, so a move belongs to one of them; AllMoves is their union and
// Evasions replaces it in check. legalMoves then drops the illegal moves in place.
enum GenKind { Noisy, Quiet, Evasions, AllMoves };

// Writes the move alone: the score keeps whatever the buffer held, and no bound is checked, so the
// caller's buffer must have room.
inline ScoredMove* add(ScoredMove* out, Move m) {
    out->move = m;
    return out + 1;
}

// The queen goes to Noisy and the other three pieces to Quiet, even when the pawn captures;
// Evasions and AllMoves pass both tests and get all four.
template <GenKind Kind>
ScoredMove* promotions(ScoredMove* out, Square from, Square to) {
    if (Kind != Quiet) out = add(out, Move(from, to, Promotion, Queen));
    if (Kind != Noisy) {
        out = add(out, Move(from, to, Promotion, Rook));
        out = add(out, Move(from, to, Promotion, Bishop));
        out = add(out, Move(from, to, Promotion, Knight));
    }
    return out;
}

// `target`: for evasions the squares that take or block the checker.
template <Color Us, GenKind Kind>
ScoredMove* pawnMoves(const Board& b, ScoredMove* out, Bitboard target) {
    constexpr Color Them = ~Us;
    // Offsets from a pawn to its destination, subtracted later to find the origin: a white capture
    // landing on c6 (42) with UpLeft 7 came from d5 (35).
    constexpr int Up = Us == White ? 8 : -8;
    constexpr int UpLeft = Us == White ? 7 : -9;  // towards the a-file
    constexpr int UpRight = Us == White ? 9 : -7;
    constexpr Bitboard Rank7 = Us == White ? Rank7BB : Rank2BB;
    constexpr Bitboard Rank3 = Us == White ? Rank3BB : Rank6BB;

    const Bitboard empty = ~b.Pieces();
    // Only Evasions narrows pawn moves by target. Noisy's target holds enemy pieces alone and
    // would erase the queen promotions by push.
    const Bitboard enemies = Kind == Evasions ? b.Pieces(Them) & target : b.Pieces(Them);
    const Bitboard pawns = b.Pieces(Us, Pawn);
    const Bitboard promoting = pawns & Rank7;
    const Bitboard others = pawns & ~Rank7;
    auto up = [](Bitboard s) { return Us == White ? s << 8 : s >> 8; };
    // The edge file is cleared before the shift, or a pawn would wrap round the board: a4 (24)
    // plus 7 is h4 (31).
    auto upLeft = [](Bitboard s) { return Us == White ? (s & ~FileABB) << 7 : (s & ~FileABB) >> 9; };
    auto upRight = [](Bitboard s) { return Us == White ? (s & ~FileHBB) << 9 : (s & ~FileHBB) >> 7; };

    // Pushes without promotion.
    if (Kind != Noisy) {
        Bitboard single = up(others) & empty;
        // A single push lands on Rank3 only from the starting rank. This must come before single
        // is masked with target, since a double push can block a check although the square it
        // crosses does not.
        Bitboard twice = up(single & Rank3) & empty;
        if (Kind == Evasions) {
            single &= target;
            twice &= target;
        }
        while (single) {
            const Square to = popLsb(single);
            out = add(out, Move(to - Up, to));
        }
        while (twice) {
            const Square to = popLsb(twice);
            out = add(out, Move(to - 2 * Up, to));
        }
    }

    // Promotions, by push and by capture.
    if (promoting) {
        Bitboard push = up(promoting) & empty;
        if (Kind == Evasions) push &= target;
        Bitboard left = upLeft(promoting) & enemies;
        Bitboard right = upRight(promoting) & enemies;
        while (push) {
            const Square to = popLsb(push);
            out = promotions<Kind>(out, to - Up, to);
        }
        while (left) {
            const Square to = popLsb(left);
            out = promotions<Kind>(out, to - UpLeft, to);
        }
        while (right) {
            const Square to = popLsb(right);
            out = promotions<Kind>(out, to - UpRight, to);
        }
    }

    // Captures without promotion, en passant included.
    if (Kind != Quiet) {
        Bitboard left = upLeft(others) & enemies;
        Bitboard right = upRight(others) & enemies;
        while (left) {
            const Square to = popLsb(left);
            out = add(out, Move(to - UpLeft, to));
        }
        while (right) {
            const Square to = popLsb(right);
            out = add(out, Move(to - UpRight, to));
        }
        const Square ep = b.EnPassantSquare();
        if (ep != SquareNone) {
            // In check the capture must take the checker (the pawn that
            // just passed) or land between it and the king.
            if (Kind == Evasions && !(target & (squareBB(ep) | squareBB(ep - Up)))) return out;
            // The squares from which our pawn attacks ep are those an enemy pawn standing on ep
            // would attack.
            for (Bitboard from = others & pawnAttacks[Them][ep]; from;)
                out = add(out, Move(popLsb(from), ep, EnPassant));
        }
    }
    return out;
}

template <Color Us, PieceType Type>
ScoredMove* pieceMoves(const Board& b, ScoredMove* out, Bitboard target) {
    for (Bitboard from = b.Pieces(Us, Type); from;) {
        const Square s = popLsb(from);
        for (Bitboard to = attacks(Type, s, b.Pieces()) & target; to;) out = add(out, Move(s, popLsb(to)));
    }
    return out;
}

template <Color Us, GenKind Kind>
ScoredMove* generate(const Board& b, ScoredMove* out) {
    const Square ksq = b.KingSquare(Us);
    const Bitboard checkers = b.Checkers();
    // With two checkers only the king can move.
    if (Kind != Evasions || !moreThanOne(checkers)) {
        // Evasions takes lsb of the checkers, so it may be asked for only in check. A rook on e8
        // checking a king on e1 gives e2 to e8: a piece blocks on e2 to e7 or takes on e8.
        const Bitboard target = Kind == Evasions ? between(ksq, lsb(checkers)) | checkers
                                : Kind == Noisy  ? b.Pieces(~Us)
                                : Kind == Quiet  ? ~b.Pieces()
                                                 : ~b.Pieces(Us);
        out = pawnMoves<Us, Kind>(b, out, target);
        out = pieceMoves<Us, Knight>(b, out, target);
        out = pieceMoves<Us, Bishop>(b, out, target);
        out = pieceMoves<Us, Rook>(b, out, target);
        out = pieceMoves<Us, Queen>(b, out, target);
    }
    // In check the king is not held to the blocking squares; it may try any neighbouring square
    // free of its own pieces, and IsLegal has to reject the attacked ones.
    const Bitboard kingTarget = Kind == Noisy ? b.Pieces(~Us) : Kind == Quiet ? ~b.Pieces() : ~b.Pieces(Us);
    for (Bitboard to = kingAttacks[ksq] & kingTarget; to;) out = add(out, Move(ksq, popLsb(to)));

    if ((Kind == Quiet || Kind == AllMoves) && !checkers) {
        for (const CastlingRight r :
             {Us == White ? WhiteKingSide : BlackKingSide, Us == White ? WhiteQueenSide : BlackQueenSide}) {
            // Only the emptiness of the path is tested here. The destination stored is the rook's
            // square, which MoveToUci and ParseUciMove rely on.
            if (b.CanCastle(r) && !(b.CastlingPath(r) & b.Pieces()))
                out = add(out, Move(ksq, b.CastlingRookSquare(r), Castling));
        }
    }
    return out;
}

template <GenKind Kind>
void generateInto(const Board& b, MoveBuffer& list) {
    // generate writes past the tail without telling the list, so the tail has to be set from the
    // pointer it returns.
    ScoredMove* const end =
        b.SideToMove() == White ? generate<White, Kind>(b, list.Tail()) : generate<Black, Kind>(b, list.Tail());
    list.SetTail(end);
}

// Fills `out` with the legal moves and returns the new end.
ScoredMove* legalMoves(const Board& b, ScoredMove* out) {
    const Color us = b.SideToMove();
    ScoredMove* end = b.InCheck()
                          ? (us == White ? generate<White, Evasions>(b, out) : generate<Black, Evasions>(b, out))
                          : (us == White ? generate<White, AllMoves>(b, out) : generate<Black, AllMoves>(b, out));
    const Square ksq = b.KingSquare(us);
    const Bitboard pinned = b.BlockersForKing(us) & b.Pieces(us);
    for (ScoredMove* m = out; m != end;) {
        const Move mv = m->move;
        // The last move overwrites an illegal one and m stays put, so the entry moved in is tested
        // next. With A, B, C and B illegal, C takes B's slot and is then checked itself; the order
        // of moves is not kept.
        if (((pinned & squareBB(mv.From())) || mv.From() == ksq || mv.Kind() == EnPassant) && !b.IsLegal(mv))
            m->move = (--end)->move;
        else ++m;
    }
    return end;
}

// Needs a depth of at least 1, as a smaller one would recurse past the stopping test; Perft
// answers those depths itself.
uint64_t perft(Board& b, int depth) {
    MoveBuffer moves;
    ScoredMove* const end = legalMoves(b, moves.begin());
    if (depth == 1) return uint64_t(end - moves.begin());
    uint64_t total = 0;
    for (ScoredMove* m = moves.begin(); m != end; ++m) {
        StateInfo st;
        b.DoMove(m->move, st);
        total += perft(b, depth - 1);
        b.UndoMove(m->move);
    }
    return total;
}

}  // namespace

void GenerateNoisy(const Board& board, MoveBuffer& list) { generateInto<Noisy>(board, list); }
void GenerateQuiet(const Board& board, MoveBuffer& list) { generateInto<Quiet>(board, list); }
void GenerateEvasions(const Board& board, MoveBuffer& list) { generateInto<Evasions>(board, list); }
void GeneratePseudoLegal(const Board& board, MoveBuffer& list) {
    if (board.InCheck()) generateInto<Evasions>(board, list);
    else generateInto<AllMoves>(board, list);
}
// Filtering starts at the tail, so moves already in the list stay as they are.
void GenerateLegal(const Board& board, MoveBuffer& list) { list.SetTail(legalMoves(board, list.Tail())); }

uint64_t Perft(Board& board, int depth) { return depth < 1 ? 1 : perft(board, depth); }

std::string MoveToUci(Move m, bool chess960) {
    if (!m.IsOk()) return m == MoveNull ? "0000" : "(none)";
    Square to = m.To();
    // In standard notation the rook's square becomes the king's: e1 to h1 gives file 6, g1, and e1
    // to a1 gives file 2, c1.
    if (m.Kind() == Castling && !chess960) to = makeSquare(to > m.From() ? 6 : 2, rankOf(m.From()));
    std::string out;
    out += char('a' + fileOf(m.From()));
    out += char('1' + rankOf(m.From()));
    out += char('a' + fileOf(to));
    out += char('1' + rankOf(to));
    if (m.Kind() == Promotion) out += " nbrq"[m.PromotionType() - Knight + 1];
    return out;
}

Move ParseUciMove(const Board& board, std::string_view text) {
    if (text.size() != 4 && text.size() != 5) return MoveNone;
    // Both squares are checked first, so makeSquare gets only files and ranks from 0 to 7.
    for (int i = 0; i < 4; i += 2)
        if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return MoveNone;
    const Square from = makeSquare(text[0] - 'a', text[1] - '1');
    const Square to = makeSquare(text[2] - 'a', text[3] - '1');
    PieceType promotion = NoType;
    if (text.size() == 5) {
        switch (text[4]) {
        case 'q': promotion = Queen; break;
        case 'r': promotion = Rook; break;
        case 'b': promotion = Bishop; break;
        case 'n': promotion = Knight; break;
        default: return MoveNone;
        }
    }
    MoveBuffer moves;
    GenerateLegal(board, moves);
    // Held back until the loop ends, so that an ordinary king move with the same coordinates wins.
    Move castling = MoveNone;
    for (const ScoredMove& sm : moves) {
        const Move m = sm.move;
        if (m.From() != from) continue;
        if (m.Kind() == Castling) {
            const Square kingTo = makeSquare(m.To() > from ? 6 : 2, rankOf(from));
            // The step must span exactly two files: with the king on f1 in Chess960, f1g1 is one
            // file and is not read as castling.
            const bool step = to == kingTo && (fileOf(from) - fileOf(to) == 2 || fileOf(to) - fileOf(from) == 2);
            if (promotion == NoType && (to == m.To() || step)) castling = m;
            continue;
        }
        if (m.To() != to) continue;
        // A promotion needs its letter and any other move must come without one, so a pawn's
        // "e7e8" alone finds nothing.
        if (m.Kind() == Promotion ? m.PromotionType() == promotion : promotion == NoType) return m;
    }
    return castling;
}

}  // namespace strong
