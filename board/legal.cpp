// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Legality of single moves and positions, and mate detection.
#include "board/movelist.h"
#include "board/position.h"

// Validates a move that did not come from this position's generator (a hash
// move, a killer, a principal-variation move): the record may hold anything,
// so every field that matters is checked against the board before the move
// is made and the king's safety is tested on the board after it.
bool Position::IsLegalMove(SimpleMove& m) {
    const squareT from = m.From, to = m.To;
    if (from > 63 || to > 63 || from == to) return false;
    const colorT us = SideToMove;
    const pieceT p = PieceOn[from];
    if (piece_Color(p) != us) return false;
    if (m.Piece != p) return false;
    // Castling (the king's two-file step, or the king onto its own rook) is
    // judged without making it.
    if (IsCastling(m)) {
        if (m.Promotion != EMPTY || IsKingInCheck()) return false;
        MoveList castles;
        GenCastling(&castles);
        return castles.Find(m) >= 0;
    }
    if (piece_Color(PieceOn[to]) == us) return false;
    const pieceT type = piece_Type(p);
    if (type != PAWN && m.Promotion != EMPTY) return false;

    squareT testSquare = GetKingSquare();
    switch (type) {
    case PAWN: {
        // Ranks counted from the mover's side.
        const int fromRank = (us == WHITE) ? square_Rank(from) : 7 - square_Rank(from);
        const int toRank = (us == WHITE) ? square_Rank(to) : 7 - square_Rank(to);
        const int advance = toRank - fromRank;
        const int fileDiff = int(square_Fyle(to)) - int(square_Fyle(from));
        if (advance < 1 || advance > 2 || fileDiff < -1 || fileDiff > 1) return false;
        if (fileDiff == 0) {
            if (PieceOn[to] != EMPTY) return false;
            if (advance == 2) {
                if (fromRank != 1) return false;
                if (PieceOn[(from + to) / 2] != EMPTY) return false;
            }
        } else {
            if (advance != 1) return false;
            if (PieceOn[to] == EMPTY && to != EnPassantSquare) return false;
        }
        if (toRank == 7) {
            const pieceT promo = m.Promotion;
            if (promo != QUEEN && promo != ROOK && promo != BISHOP && promo != KNIGHT) return false;
        } else if (m.Promotion != EMPTY) {
            return false;
        }
        break;
    }
    case QUEEN:
    case ROOK:
    case BISHOP: {
        const directionT d = SquareDirection[from][to];
        if (d == NO_DIRECTION) return false;
        if (type == ROOK && direction_IsDiagonal(d)) return false;
        if (type == BISHOP && !direction_IsDiagonal(d)) return false;
        for (int s = from + DirectionOffset[d]; s != to; s += DirectionOffset[d])
            if (PieceOn[s] != EMPTY) return false;
        break;
    }
    case KNIGHT:
        if (!square_IsKnightHop(from, to)) return false;
        break;
    case KING: {
        // Kings are no attackers to CalcAttacks, so adjacency is tested first.
        if (square_Adjacent(to, GetEnemyKingSquare())) return false;
        if (!square_Adjacent(from, to)) return false;
        testSquare = to;
        break;
    }
    default: return false;
    }

    const uint32_t key = HashKey, pawnKey = PawnHashKey;
    DoSimpleMove(m);
    const bool attacked = IsAttacked(color_Flip(us), testSquare);
    UndoSimpleMove(m, key, pawnKey);
    return !attacked;
}

// Checks a whole position read from FEN: kings apart, no pawn on the first
// or last rank, and the side not to move not in check. The first fault
// found, in that order, is the answer.
fenErrorT Position::CheckLegality() const {
    if (square_Adjacent(GetKingSquare(), GetEnemyKingSquare())) return FEN_KINGS_ADJACENT;
    if (RankCount(WP, 0) != 0 || RankCount(WP, 7) != 0 || RankCount(BP, 0) != 0 || RankCount(BP, 7) != 0)
        return FEN_PAWN_ON_END_RANK;
    if (CalcAttacks(SideToMove, GetEnemyKingSquare(), nullptr) > 0) return FEN_OPPONENT_IN_CHECK;
    return FEN_OK;
}

// True when the side to move is in check and no evasion exists.
bool Position::IsKingInMate() {
    SquareList checks;
    if (CalcNumChecks(GetKingSquare(), &checks) == 0) return false;
    CalcPins();
    MoveList list;
    GenCheckEvasions(&list, ALL_MOVES, checks);
    return list.Size() == 0;
}
