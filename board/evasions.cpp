// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Generation of the legal moves of a side in check.
//
// Only moves that can end the check are tried: against a single checker,
// captures of it and interpositions on the squares between it and the king
// by unpinned pieces; against any check, king moves. A pinned piece can do
// neither without leaving its pin line, so it is skipped.
#include "board/movelist.h"
#include "board/position.h"

// checkSquares holds the checking pieces as CalcNumChecks of the own king
// found them; PinDirection must be current for the side to move.
void Position::GenCheckEvasions(MoveList* list, int mode, const SquareList& checkSquares) {
    list->Clear();
    const colorT us = SideToMove;
    const bool quiet = (mode & QUIET_MOVES) != 0;

    if (checkSquares.Size() == 1) {
        const squareT checker = checkSquares.Get(0);
        const squareT k = GetKingSquare();

        // The checker's square and, for a distant slider, the open squares
        // between it and the king.
        SquareSet targets;
        targets.Add(checker);
        const directionT d = SquareDirection[k][checker];
        if (d != NO_DIRECTION) {
            for (squareT s = SquareStep[k][d]; s != checker; s = SquareStep[s][d]) targets.Add(s);
        }

        // A pawn that just made a double step and gives check can also be
        // taken en passant, landing beside the checker rather than on it.
        squareT epVictim = NO_SQUARE;
        if (EnPassantSquare != NO_SQUARE)
            epVictim = (us == WHITE) ? squareT(EnPassantSquare - 8) : squareT(EnPassantSquare + 8);
        SquareSet epTarget;
        if (epVictim == checker) epTarget.Add(EnPassantSquare);

        const uint32_t count = SideCount[us];
        for (uint32_t i = 1; i < count; i++) {
            if (PinDirection[i] != NO_DIRECTION) continue;
            const squareT from = PieceList[us][i];
            const pieceT type = piece_Type(PieceOn[from]);
            switch (type) {
            case PAWN:
                GenPawnMoves(list, from, NO_DIRECTION, &targets, mode);
                if (epVictim == checker) GenPawnMoves(list, from, NO_DIRECTION, &epTarget, mode);
                break;
            case KNIGHT:
                for (const squareT* hop = KnightHops[from]; *hop != NO_SQUARE; hop++) {
                    if (!targets.Contains(*hop)) continue;
                    const pieceT p = PieceOn[*hop];
                    if (p == EMPTY) {
                        if (quiet) AddLegalMove(list, from, *hop, EMPTY);
                    } else if (piece_Color(p) != us) {
                        AddLegalMove(list, from, *hop, EMPTY);
                    }
                }
                break;
            case ROOK:
                for (directionT dir : {UP, DOWN, LEFT, RIGHT}) GenSliderMoves(list, us, from, dir, &targets, !quiet);
                break;
            case BISHOP:
                for (directionT dir : {UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT})
                    GenSliderMoves(list, us, from, dir, &targets, !quiet);
                break;
            case QUEEN:
                for (directionT dir : {UP, DOWN, LEFT, RIGHT, UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT})
                    GenSliderMoves(list, us, from, dir, &targets, !quiet);
                break;
            default: break;
            }
        }
    }

    GenKingMoves(list, mode, false);
}
