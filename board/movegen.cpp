// Legal move generation without making moves.
//
// Pins are found once per generation and confine pinned pieces to their pin
// line; king moves are tested on the destination with the king lifted off its
// square; only the en passant capture changes the board for a moment, to
// look for a rank attack opened by removing two pawns at once. When the side
// to move is in check, generation goes to GenCheckEvasions instead.
#include "board/movelist.h"
#include "board/position.h"

namespace {

constexpr directionT RookDirs[4] = {UP, DOWN, LEFT, RIGHT};
constexpr directionT BishopDirs[4] = {UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT};
constexpr directionT QueenDirs[8] = {UP, DOWN, LEFT, RIGHT, UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT};

inline bool inSet(const SquareSet* targets, squareT sq) {
    return targets == nullptr || targets->Contains(sq);
}

}  // namespace

// Appends one move with the five fields generation fills; the rest of the
// record is left for make/unmake and move ordering.
void Position::AddLegalMove(MoveList* list, squareT from, squareT to, pieceT promote) {
    SimpleMove& m = list->Append();
    m.Piece = PieceOn[from];
    m.From = from;
    m.To = to;
    m.Captured = PieceOn[to];
    m.Promotion = promote;
}

// All legal moves of the side to move, in a fixed order: the non-king pieces
// in list order, then the king's steps, then castling. mayBeInCheck false is
// the caller's promise that the king is not in check (no test is made).
void Position::GenerateMoves(MoveList* list, int mode, bool mayBeInCheck) {
    if (list == nullptr) {
        ClearLegalMoves();
        list = LegalMoveCache.get();
    }
    list->Clear();
    CalcPins();

    uint32_t numChecks = 0;
    if (mayBeInCheck) {
        SquareList checks;
        numChecks = CalcNumChecks(GetKingSquare(), &checks);
        if (numChecks > 0) {
            GenCheckEvasions(list, mode, checks);
            return;
        }
    }

    const colorT us = SideToMove;
    const bool quiet = (mode & QUIET_MOVES) != 0;
    const uint32_t count = SideCount[us];
    for (uint32_t i = 1; i < count; i++) {
        const squareT from = PieceList[us][i];
        const pieceT type = piece_Type(PieceOn[from]);
        const directionT pin = PinDirection[i];

        if (pin != NO_DIRECTION) {
            // A pinned piece moves only along its pin line: a knight never,
            // a rook only on a straight pin, a bishop only on a diagonal one.
            if (type == PAWN) {
                GenPawnMoves(list, from, pin, nullptr, mode);
            } else if (type == QUEEN || (type == ROOK && !direction_IsDiagonal(pin)) ||
                       (type == BISHOP && direction_IsDiagonal(pin))) {
                // Away from the king up to the pinner, then back towards the king.
                GenSliderMoves(list, us, from, pin, nullptr, !quiet);
                GenSliderMoves(list, us, from, DirectionReverse[pin], nullptr, !quiet);
            }
            continue;
        }

        switch (type) {
        case PAWN: GenPawnMoves(list, from, NO_DIRECTION, nullptr, mode); break;
        case KNIGHT:
            for (const squareT* hop = KnightHops[from]; *hop != NO_SQUARE; hop++) {
                const pieceT p = PieceOn[*hop];
                if (p == EMPTY) {
                    if (quiet) AddLegalMove(list, from, *hop, EMPTY);
                } else if (piece_Color(p) != us) {
                    AddLegalMove(list, from, *hop, EMPTY);
                }
            }
            break;
        case BISHOP:
            for (directionT d : BishopDirs) GenSliderMoves(list, us, from, d, nullptr, !quiet);
            break;
        case ROOK:
            for (directionT d : RookDirs) GenSliderMoves(list, us, from, d, nullptr, !quiet);
            break;
        case QUEEN:
            for (directionT d : QueenDirs) GenSliderMoves(list, us, from, d, nullptr, !quiet);
            break;
        default: break;
        }
    }

    GenKingMoves(list, mode, numChecks == 0);
}

// The moves of a slider along one direction: each empty square is a quiet
// move (left out when capturesOnly), the first occupied square ends the line
// and is a capture when it holds an enemy piece. With a target set only
// destinations in the set are appended.
void Position::GenSliderMoves(MoveList* list, colorT color, squareT from, directionT dir,
                              const SquareSet* targets, bool capturesOnly) {
    const squareT edge = SquareEdge[from][dir];
    if (from == edge) return;
    const int offset = DirectionOffset[dir];
    int s = from;
    do {
        s += offset;
        const pieceT p = PieceOn[s];
        if (p == EMPTY) {
            if (!capturesOnly && inSet(targets, squareT(s))) AddLegalMove(list, from, squareT(s), EMPTY);
            continue;
        }
        if (piece_Color(p) != color && inSet(targets, squareT(s)))
            AddLegalMove(list, from, squareT(s), EMPTY);
        return;
    } while (s != edge);
}

// The moves of one pawn of the side to move: pushes (single with promotions,
// then double), capture forward-left, capture forward-right. A pin direction
// restricts the pawn to that line; an en passant capture is made on the board
// for a moment to see whether it would expose the king.
void Position::GenPawnMoves(MoveList* list, squareT from, directionT dir, const SquareSet* targets,
                            int mode) {
    const colorT us = SideToMove;
    const directionT forward = (us == WHITE) ? UP : DOWN;
    const directionT fwdLeft = (us == WHITE) ? UP_LEFT : DOWN_LEFT;
    const directionT fwdRight = (us == WHITE) ? UP_RIGHT : DOWN_RIGHT;
    const rankT lastRank = (us == WHITE) ? 7 : 0;
    const rankT startRank = (us == WHITE) ? 1 : 6;
    auto allowed = [dir](directionT m) {
        return dir == NO_DIRECTION || dir == m || DirectionReverse[dir] == m;
    };
    auto addWithPromotions = [&](squareT to) {
        if (square_Rank(to) == lastRank) {
            AddLegalMove(list, from, to, QUEEN);
            AddLegalMove(list, from, to, ROOK);
            AddLegalMove(list, from, to, BISHOP);
            AddLegalMove(list, from, to, KNIGHT);
        } else {
            AddLegalMove(list, from, to, EMPTY);
        }
    };

    if ((mode & QUIET_MOVES) && allowed(forward)) {
        const squareT one = SquareStep[from][forward];
        if (PieceOn[one] == EMPTY) {
            if (inSet(targets, one)) addWithPromotions(one);
            if (square_Rank(from) == startRank) {
                const squareT two = SquareStep[one][forward];
                if (PieceOn[two] == EMPTY && inSet(targets, two)) AddLegalMove(list, from, two, EMPTY);
            }
        }
    }

    const directionT caps[2] = {fwdLeft, fwdRight};
    for (directionT d : caps) {
        if (!allowed(d)) continue;
        const squareT to = SquareStep[from][d];
        if (to == NO_SQUARE || !inSet(targets, to)) continue;
        const pieceT p = PieceOn[to];
        if (p != EMPTY) {
            if (piece_Color(p) != us) addWithPromotions(to);
        } else if (to == EnPassantSquare) {
            // Make the capture on the board, look at the king, put it back.
            const squareT victim = (us == WHITE) ? squareT(to - 8) : squareT(to + 8);
            const pieceT mover = PieceOn[from];
            const pieceT captured = PieceOn[victim];
            PieceOn[from] = EMPTY;
            PieceOn[victim] = EMPTY;
            PieceOn[to] = mover;
            const uint32_t n = CalcAttacks(color_Flip(us), GetKingSquare(), nullptr);
            PieceOn[from] = mover;
            PieceOn[victim] = captured;
            PieceOn[to] = EMPTY;
            if (n == 0) AddLegalMove(list, from, to, EMPTY);
        }
    }
}

// The king's steps to squares that are neither next to the enemy king nor
// attacked with the king lifted off its square (so a checking slider's line
// is not blocked by the king itself), then castling when allowed.
void Position::GenKingMoves(MoveList* list, int mode, bool castlingAllowed) {
    const colorT us = SideToMove, enemy = color_Flip(us);
    const squareT k = GetKingSquare();
    const squareT ek = GetEnemyKingSquare();
    const pieceT king = PieceOn[k];
    const bool quiet = (mode & QUIET_MOVES) != 0;

    for (const squareT* step = KingSteps[k]; *step != NO_SQUARE; step++) {
        const squareT t = *step;
        const pieceT p = PieceOn[t];
        if (p == EMPTY ? !quiet : piece_Color(p) == us) continue;
        if (square_Adjacent(t, ek)) continue;
        PieceOn[t] = king;
        PieceOn[k] = EMPTY;
        const uint32_t n = CalcAttacks(enemy, t, nullptr);
        PieceOn[k] = king;
        PieceOn[t] = p;
        if (n == 0) AddLegalMove(list, k, t, EMPTY);
    }

    if (quiet && castlingAllowed && k == (us == WHITE ? E1 : E8)) GenCastling(list);
}

// Castling moves of the side to move, queen side first. The caller has made
// sure the king is not in check; the squares the king crosses and lands on
// must be free of attack, the landing square must not touch the enemy king,
// and the rook must be on its corner. b1/b8 must be empty but may be attacked.
void Position::GenCastling(MoveList* list) {
    const colorT us = SideToMove;
    const squareT k = GetKingSquare();
    if (k != (us == WHITE ? E1 : E8)) return;
    const squareT ek = GetEnemyKingSquare();
    const pieceT rook = piece_Make(us, ROOK);
    const uint8_t base = (us == WHITE) ? 0 : 56;  // a1 or a8

    if (GetCastling(us, QUEEN_SIDE)) {
        const squareT b = base + 1, c = base + 2, d = base + 3;
        if (PieceOn[c] == EMPTY && PieceOn[d] == EMPTY && PieceOn[b] == EMPTY &&
            PieceOn[base] == rook && CalcNumChecks(c) == 0 && CalcNumChecks(d) == 0 &&
            !square_Adjacent(c, ek))
            AddLegalMove(list, k, c, EMPTY);
    }
    if (GetCastling(us, KING_SIDE)) {
        const squareT f = base + 5, g = base + 6, h = base + 7;
        if (PieceOn[g] == EMPTY && PieceOn[f] == EMPTY && PieceOn[h] == rook && CalcNumChecks(g) == 0 &&
            CalcNumChecks(f) == 0 && !square_Adjacent(g, ek))
            AddLegalMove(list, k, g, EMPTY);
    }
}
