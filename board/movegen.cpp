// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Legal move generation without making moves.
//
// Pins are found once per generation and confine pinned pieces to their pin
// line; king moves are tested on the destination with the king lifted off its
// square; only the en passant capture changes the board for a moment, to
// look for a rank attack opened by removing two pawns at once. When the side
// to move is in check, generation goes to GenCheckEvasions instead.
//
// The generators are templates on the side to move (and, for the full
// generation, on whether quiet moves are wanted), and they append through a
// cursor into the list's storage, writing the count back once at the end:
// generation runs at every node of the search and of perft.
#include <algorithm>

#include "board/movelist.h"
#include "board/position.h"

namespace {

constexpr directionT RookDirs[4] = {UP, DOWN, LEFT, RIGHT};
constexpr directionT BishopDirs[4] = {UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT};
constexpr directionT QueenDirs[8] = {UP, DOWN, LEFT, RIGHT, UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT};

// The constants of one side's pawns and king.
template <colorT Us>
struct Side {
    static constexpr colorT Them = colorT(1 - Us);
    static constexpr directionT Forward = Us == WHITE ? UP : DOWN;
    static constexpr directionT ForwardLeft = Us == WHITE ? UP_LEFT : DOWN_LEFT;
    static constexpr directionT ForwardRight = Us == WHITE ? UP_RIGHT : DOWN_RIGHT;
    static constexpr int Step = Us == WHITE ? 8 : -8;
    static constexpr rankT StartRank = Us == WHITE ? 1 : 6;
    static constexpr rankT LastRank = Us == WHITE ? 7 : 0;
    static constexpr pieceT Pawn = pieceT((Us << 3) | PAWN);
    static constexpr pieceT King = pieceT((Us << 3) | KING);
};

// Appends one record with the five fields generation fills; the rest of the
// record is left as the list's memory holds it.
inline void put(SimpleMove*& out, pieceT piece, squareT from, squareT to, pieceT captured, pieceT promotion) {
    SimpleMove& m = *out++;
    m.Piece = piece;
    m.From = from;
    m.To = to;
    m.Captured = captured;
    m.Promotion = promotion;
}

// A pawn move onto the last rank is four moves: queen, rook, bishop, knight.
template <colorT Us>
inline void putPawnMove(SimpleMove*& out, squareT from, squareT to, pieceT captured) {
    const pieceT pawn = Side<Us>::Pawn;
    if (square_Rank(to) == Side<Us>::LastRank) {
        put(out, pawn, from, to, captured, QUEEN);
        put(out, pawn, from, to, captured, ROOK);
        put(out, pawn, from, to, captured, BISHOP);
        put(out, pawn, from, to, captured, KNIGHT);
    } else {
        put(out, pawn, from, to, captured, EMPTY);
    }
}

// One pawn capture direction. Restricted: a pin direction or target set may
// apply. An en passant capture is made on the board for a moment (mover off
// its square, captured pawn removed, mover on the en passant square) to see
// whether the own king would then be attacked, and the board is put back.
template <colorT Us, bool Restricted>
inline void pawnCapture(Position& pos, SimpleMove*& out, squareT from, directionT d, directionT pin,
                        const SquareSet* targets) {
    if (Restricted && pin != NO_DIRECTION && pin != d && DirectionReverse[pin] != d) return;
    const squareT to = SquareStep[from][d];
    if (to == NO_SQUARE) return;
    if (Restricted && targets != nullptr && !targets->Contains(to)) return;
    const pieceT p = pos.PieceOn[to];
    if (p != EMPTY) {
        if (piece_Color(p) != Us) putPawnMove<Us>(out, from, to, p);
    } else if (to == pos.EnPassantSquare) {
        const squareT victim = squareT(to - Side<Us>::Step);
        const pieceT captured = pos.PieceOn[victim];
        pos.PieceOn[from] = EMPTY;
        pos.PieceOn[victim] = EMPTY;
        pos.PieceOn[to] = Side<Us>::Pawn;
        const bool attacked = pos.IsAttacked(Side<Us>::Them, pos.PieceList[Us][0]);
        pos.PieceOn[from] = Side<Us>::Pawn;
        pos.PieceOn[victim] = captured;
        pos.PieceOn[to] = EMPTY;
        if (!attacked) put(out, Side<Us>::Pawn, from, to, EMPTY, EMPTY);
    }
}

// The moves of one pawn: pushes (single, with promotions, then double),
// capture forward-left, capture forward-right. A pin direction lets the pawn
// move only along that line (either way); a target set keeps only moves
// whose destination is in it. Pawns never stand on their last rank, so the
// push squares are always on the board.
template <colorT Us, bool Restricted>
void pawnMoves(Position& pos, SimpleMove*& out, squareT from, directionT pin, const SquareSet* targets, bool quiet) {
    using S = Side<Us>;
    const bool forwardAllowed =
        !Restricted || pin == NO_DIRECTION || pin == S::Forward || DirectionReverse[pin] == S::Forward;
    if (quiet && forwardAllowed) {
        const squareT one = squareT(from + S::Step);
        if (pos.PieceOn[one] == EMPTY) {
            if (!Restricted || targets == nullptr || targets->Contains(one)) putPawnMove<Us>(out, from, one, EMPTY);
            // The double push is tested even when a target set left out the single one.
            if (square_Rank(from) == S::StartRank) {
                const squareT two = squareT(one + S::Step);
                if (pos.PieceOn[two] == EMPTY && (!Restricted || targets == nullptr || targets->Contains(two)))
                    put(out, S::Pawn, from, two, EMPTY, EMPTY);
            }
        }
    }
    pawnCapture<Us, Restricted>(pos, out, from, S::ForwardLeft, pin, targets);
    pawnCapture<Us, Restricted>(pos, out, from, S::ForwardRight, pin, targets);
}

// The en passant capture onto `to` when the en passant test passes (see
// pawnCapture); out of line, since it is rare.
template <colorT Us>
[[gnu::noinline]] void enPassantCapture(Position& pos, SimpleMove*& out, squareT from, squareT to) {
    const squareT victim = squareT(to - Side<Us>::Step);
    const pieceT captured = pos.PieceOn[victim];
    pos.PieceOn[from] = EMPTY;
    pos.PieceOn[victim] = EMPTY;
    pos.PieceOn[to] = Side<Us>::Pawn;
    const bool attacked = pos.IsAttacked(Side<Us>::Them, pos.PieceList[Us][0]);
    pos.PieceOn[from] = Side<Us>::Pawn;
    pos.PieceOn[victim] = captured;
    pos.PieceOn[to] = EMPTY;
    if (!attacked) put(out, Side<Us>::Pawn, from, to, EMPTY, EMPTY);
}

// The moves of a pawn that is neither pinned nor restricted to targets, in
// the order of pawnMoves: pushes, then the captures forward-left and
// forward-right. This is the common case of every full generation.
template <colorT Us>
[[gnu::always_inline]] inline void freePawnMoves(Position& pos, SimpleMove*& out, squareT from, bool quiet) {
    using S = Side<Us>;
    if (quiet) {
        const squareT one = squareT(from + S::Step);
        if (pos.PieceOn[one] == EMPTY) {
            putPawnMove<Us>(out, from, one, EMPTY);
            if (square_Rank(from) == S::StartRank) {
                const squareT two = squareT(one + S::Step);
                if (pos.PieceOn[two] == EMPTY) put(out, S::Pawn, from, two, EMPTY, EMPTY);
            }
        }
    }
    for (const directionT d : {S::ForwardLeft, S::ForwardRight}) {
        const squareT to = SquareStep[from][d];
        if (to == NO_SQUARE) continue;
        const pieceT p = pos.PieceOn[to];
        if (p != EMPTY) {
            if (piece_Color(p) != Us) putPawnMove<Us>(out, from, to, p);
        } else if (to == pos.EnPassantSquare) {
            enPassantCapture<Us>(pos, out, from, to);
        }
    }
}

// A slider's moves along one direction: each empty square a quiet move (when
// wanted), the first occupied square ending the line, a capture when it holds
// an enemy piece. With a target set only destinations in it are kept, but an
// occupied square outside it still ends the scan.
inline void slide(const Position& pos, SimpleMove*& out, colorT us, pieceT piece, squareT from, directionT dir,
                  const SquareSet* targets, bool quiet) {
    const squareT edge = SquareEdge[from][dir];
    if (from == edge) return;
    const int offset = DirectionOffset[dir];
    int s = from;
    do {
        s += offset;
        const pieceT p = pos.PieceOn[s];
        if (p == EMPTY) {
            if (quiet && (targets == nullptr || targets->Contains(squareT(s))))
                put(out, piece, from, squareT(s), EMPTY, EMPTY);
            continue;
        }
        if (piece_Color(p) != us && (targets == nullptr || targets->Contains(squareT(s))))
            put(out, piece, from, squareT(s), p, EMPTY);
        return;
    } while (s != edge);
}

// Castling on the standard squares (king on e1, rooks on a1 and h1), queen
// side first: the rule below with its squares fixed. The squares up to the
// rook must be empty, the two the king crosses and lands on not attacked
// (the rook in its corner shields neither) and the landing square not next
// to the enemy king (the square crossed cannot be: the landing square is
// empty and the kings stand apart). Whether b1/b8 is attacked does not
// matter.
template <colorT Us>
void standardCastling(const Position& pos, SimpleMove*& out) {
    constexpr squareT base = Us == WHITE ? A1 : A8;
    constexpr squareT k = base + 4;
    const squareT ek = pos.PieceList[Side<Us>::Them][0];
    const pieceT rook = pieceT((Us << 3) | ROOK);
    if (pos.GetCastling(Us, QUEEN_SIDE)) {
        constexpr squareT b = base + 1, c = base + 2, d = base + 3;
        if (pos.PieceOn[c] == EMPTY && pos.PieceOn[d] == EMPTY && pos.PieceOn[b] == EMPTY &&
            pos.PieceOn[base] == rook && !square_Adjacent(c, ek) && !pos.IsAttacked(Side<Us>::Them, c) &&
            !pos.IsAttacked(Side<Us>::Them, d))
            put(out, Side<Us>::King, k, c, EMPTY, EMPTY);
    }
    if (pos.GetCastling(Us, KING_SIDE)) {
        constexpr squareT f = base + 5, g = base + 6, h = base + 7;
        if (pos.PieceOn[g] == EMPTY && pos.PieceOn[f] == EMPTY && pos.PieceOn[h] == rook && !square_Adjacent(g, ek) &&
            !pos.IsAttacked(Side<Us>::Them, g) && !pos.IsAttacked(Side<Us>::Them, f))
            put(out, Side<Us>::King, k, g, EMPTY, EMPTY);
    }
}

// Castling, queen side first, with the king and its rook on any files of
// the first rank (Chess960; standard chess is the king on e1 and the rooks
// in the corners). The caller has made sure the king is not in check. Every
// square between the king and its target and between the rook and its
// target must be empty but for those two; the squares the king crosses and
// lands on must not be attacked, nor touch the enemy king. The attacks are
// tested with the rook lifted, which may have shielded one of them along
// the rank, and with the king at home: no line to them can pass through an
// unchecked king. A king that moves two files (from the e-file) castles as
// that step, any other as the king onto its own rook. When every right of
// the side stands on the standard squares, the path above gives the same
// moves with fewer tests.
template <colorT Us>
void castling(Position& pos, SimpleMove*& out) {
    constexpr uint8_t ours = Us == WHITE ? 3 : 12;
    if ((pos.CastlingRights & ours & ~pos.CastlingStandard) == 0) {
        standardCastling<Us>(pos, out);
        return;
    }
    const squareT k = pos.PieceList[Us][0];
    const squareT ek = pos.PieceList[Side<Us>::Them][0];
    const pieceT rook = pieceT((Us << 3) | ROOK);
    for (const uint8_t side : {QUEEN_SIDE, KING_SIDE}) {
        if (!pos.GetCastling(Us, side)) continue;
        const squareT r = pos.CastlingRook[Us][side];
        if (pos.PieceOn[r] != rook) continue;
        const squareT kingTo = Position::CastlingKingTarget(Us, side);
        const squareT rookTo = Position::CastlingRookTarget(Us, side);
        const squareT low = std::min(std::min(k, kingTo), std::min(r, rookTo));
        const squareT high = std::max(std::max(k, kingTo), std::max(r, rookTo));
        bool clear = true;
        for (squareT s = low; s <= high && clear; s++) clear = s == k || s == r || pos.PieceOn[s] == EMPTY;
        if (!clear) continue;
        pos.PieceOn[r] = EMPTY;
        const int step = kingTo > k ? 1 : -1;
        for (int s = k; s != kingTo && clear;) {
            s += step;
            clear = !square_Adjacent(squareT(s), ek) && !pos.IsAttacked(Side<Us>::Them, squareT(s));
        }
        pos.PieceOn[r] = rook;
        if (clear) put(out, Side<Us>::King, k, square_FyleDiff(k, kingTo) == 2 ? kingTo : r, EMPTY, EMPTY);
    }
}

// The king's steps in ascending square order to squares that are neither
// next to the enemy king nor attacked once the king is lifted off its square
// (so a checking slider's line is not blocked by the king itself); then
// castling when allowed.
template <colorT Us>
void kingMoves(Position& pos, SimpleMove*& out, bool quiet, bool castlingAllowed) {
    const squareT k = pos.PieceList[Us][0];
    const squareT ek = pos.PieceList[Side<Us>::Them][0];
    for (const squareT* step = KingSteps[k]; *step != NO_SQUARE; step++) {
        const squareT t = *step;
        const pieceT p = pos.PieceOn[t];
        if (p == EMPTY ? !quiet : piece_Color(p) == Us) continue;
        if (square_Adjacent(t, ek)) continue;
        pos.PieceOn[t] = Side<Us>::King;
        pos.PieceOn[k] = EMPTY;
        const bool attacked = pos.IsAttacked(Side<Us>::Them, t);
        pos.PieceOn[k] = Side<Us>::King;
        pos.PieceOn[t] = p;
        if (!attacked) put(out, Side<Us>::King, k, t, p, EMPTY);
    }
    if (quiet && castlingAllowed && k == pos.CastlingKing[Us] && (pos.CastlingRights & (Us == WHITE ? 3 : 12)) != 0)
        castling<Us>(pos, out);
}

// The full generation when the side to move is not in check: the non-king
// pieces in list order (pinned ones along their pin line only), then the king.
template <colorT Us, bool Quiet>
void generateAll(Position& pos, MoveList* list, bool castlingAllowed) {
    SimpleMove* const base = &list->Get(0);
    SimpleMove* out = base + list->Size();
    const uint32_t count = pos.SideCount[Us];
    for (uint32_t i = 1; i < count; i++) {
        const squareT from = pos.PieceList[Us][i];
        const pieceT piece = pos.PieceOn[from];
        const pieceT type = piece_Type(piece);
        const directionT pin = pos.PinDirection[i];

        if (pin != NO_DIRECTION) {
            // A knight never moves, a rook only on a straight pin, a bishop
            // only on a diagonal one: away from the king up to the pinner,
            // then back towards the king.
            if (type == PAWN) {
                pawnMoves<Us, true>(pos, out, from, pin, nullptr, Quiet);
            } else if (type == QUEEN || (type == ROOK && !direction_IsDiagonal(pin)) ||
                       (type == BISHOP && direction_IsDiagonal(pin))) {
                slide(pos, out, Us, piece, from, pin, nullptr, Quiet);
                slide(pos, out, Us, piece, from, DirectionReverse[pin], nullptr, Quiet);
            }
            continue;
        }

        switch (type) {
        case PAWN: freePawnMoves<Us>(pos, out, from, Quiet); break;
        case KNIGHT:
            for (const squareT* hop = KnightHops[from]; *hop != NO_SQUARE; hop++) {
                const pieceT p = pos.PieceOn[*hop];
                if (p == EMPTY) {
                    if (Quiet) put(out, piece, from, *hop, EMPTY, EMPTY);
                } else if (piece_Color(p) != Us) {
                    put(out, piece, from, *hop, p, EMPTY);
                }
            }
            break;
        case BISHOP:
            for (directionT d : BishopDirs) slide(pos, out, Us, piece, from, d, nullptr, Quiet);
            break;
        case ROOK:
            for (directionT d : RookDirs) slide(pos, out, Us, piece, from, d, nullptr, Quiet);
            break;
        case QUEEN:
            for (directionT d : QueenDirs) slide(pos, out, Us, piece, from, d, nullptr, Quiet);
            break;
        default: break;
        }
    }
    kingMoves<Us>(pos, out, Quiet, castlingAllowed);
    list->SetSize(uint32_t(out - base));
}

}  // namespace

// Appends one move, taking Piece and Captured from the board.
void Position::AddLegalMove(MoveList* list, squareT from, squareT to, pieceT promote) {
    SimpleMove* out = &list->Append();
    put(out, PieceOn[from], from, to, PieceOn[to], promote);
}

// All legal moves of the side to move, in a fixed order: the non-king pieces
// in list order, then the king's steps, then castling. mayBeInCheck false is
// the caller's promise that the king is not in check (no test is made, and
// castling is allowed).
void Position::GenerateMoves(MoveList* list, int mode, bool mayBeInCheck) {
    if (list == nullptr) {
        ClearLegalMoves();
        list = LegalMoveCache.get();
    }
    list->Clear();
    CalcPins();

    if (mayBeInCheck) {
        SquareList checks;
        if (CalcNumChecks(GetKingSquare(), &checks) > 0) {
            GenCheckEvasions(list, mode, checks);
            return;
        }
    }

    const bool quiet = (mode & QUIET_MOVES) != 0;
    if (SideToMove == WHITE) {
        if (quiet) generateAll<WHITE, true>(*this, list, true);
        else generateAll<WHITE, false>(*this, list, true);
    } else {
        if (quiet) generateAll<BLACK, true>(*this, list, true);
        else generateAll<BLACK, false>(*this, list, true);
    }
}

// The moves of one pawn of the side to move, restricted to a pin direction
// (or NO_DIRECTION) and a target set (or none).
void Position::GenPawnMoves(MoveList* list, squareT from, directionT dir, const SquareSet* targets, int mode) {
    SimpleMove* const base = &list->Get(0);
    SimpleMove* out = base + list->Size();
    const bool quiet = (mode & QUIET_MOVES) != 0;
    if (SideToMove == WHITE) pawnMoves<WHITE, true>(*this, out, from, dir, targets, quiet);
    else pawnMoves<BLACK, true>(*this, out, from, dir, targets, quiet);
    list->SetSize(uint32_t(out - base));
}

// The moves of a slider along one direction (see slide above).
void Position::GenSliderMoves(MoveList* list, colorT color, squareT from, directionT dir, const SquareSet* targets,
                              bool capturesOnly) {
    SimpleMove* const base = &list->Get(0);
    SimpleMove* out = base + list->Size();
    slide(*this, out, color, PieceOn[from], from, dir, targets, !capturesOnly);
    list->SetSize(uint32_t(out - base));
}

// The king's legal steps and, when allowed and quiet moves are wanted, castling.
void Position::GenKingMoves(MoveList* list, int mode, bool castlingAllowed) {
    SimpleMove* const base = &list->Get(0);
    SimpleMove* out = base + list->Size();
    const bool quiet = (mode & QUIET_MOVES) != 0;
    if (SideToMove == WHITE) kingMoves<WHITE>(*this, out, quiet, castlingAllowed);
    else kingMoves<BLACK>(*this, out, quiet, castlingAllowed);
    list->SetSize(uint32_t(out - base));
}

// The castling moves of the side to move; nothing unless its king is on the
// square its rights were given for. The caller has made sure the king is
// not in check.
void Position::GenCastling(MoveList* list) {
    if (GetKingSquare() != CastlingKing[SideToMove]) return;
    SimpleMove* const base = &list->Get(0);
    SimpleMove* out = base + list->Size();
    if (SideToMove == WHITE) castling<WHITE>(*this, out);
    else castling<BLACK>(*this, out);
    list->SetSize(uint32_t(out - base));
}
