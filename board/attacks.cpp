// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Attack detection, checks and pins.
//
// Every line scan is guarded by the per-line piece counts: a rank, file or
// diagonal is walked only when an enemy slider that could act along it stands
// on it, so most calls read a handful of bytes and scan nothing.
#include "board/position.h"

namespace {

// Walks from sq along dir up to the edge square and returns the first
// occupied square met, or NO_SQUARE when the line is empty (or sq is on the
// edge already).
inline squareT firstOccupied(const pieceT* board, squareT sq, directionT dir) {
    const squareT edge = SquareEdge[sq][dir];
    if (sq == edge) return NO_SQUARE;
    const int offset = DirectionOffset[dir];
    int s = sq;
    do {
        s += offset;
        if (board[s] != EMPTY) return squareT(s);
    } while (s != edge);
    return NO_SQUARE;
}

}  // namespace

// Counts (and optionally lists) the pieces of one colour that attack target.
// The order of the scans fixes the order of the attacker list: files, ranks,
// the two diagonals, knights, then pawns. Kings never count, and nothing is
// seen through a piece of either colour.
uint32_t Position::CalcAttacks(colorT color, squareT target, SquareList* attackers) const {
    if (attackers) attackers->Clear();
    uint32_t count = 0;
    const pieceT q = piece_Make(color, QUEEN);
    const pieceT r = piece_Make(color, ROOK);
    const pieceT b = piece_Make(color, BISHOP);
    const pieceT n = piece_Make(color, KNIGHT);

    auto scan = [&](directionT dir, pieceT slider) {
        const squareT s = firstOccupied(PieceOn, target, dir);
        if (s != NO_SQUARE && (PieceOn[s] == q || PieceOn[s] == slider)) {
            count++;
            if (attackers) attackers->Add(s);
        }
    };

    if (MaterialCount[q] + MaterialCount[r] > 0) {
        const fyleT f = square_Fyle(target);
        if (CountOnFyle[q][f] + CountOnFyle[r][f] > 0) {
            scan(UP, r);
            scan(DOWN, r);
        }
        const rankT rk = square_Rank(target);
        if (CountOnRank[q][rk] + CountOnRank[r][rk] > 0) {
            scan(LEFT, r);
            scan(RIGHT, r);
        }
    }
    if (MaterialCount[q] + MaterialCount[b] > 0) {
        const uint8_t ld = square_LeftDiag(target);
        if (CountOnLeftDiag[q][ld] + CountOnLeftDiag[b][ld] > 0) {
            scan(UP_LEFT, b);
            scan(DOWN_RIGHT, b);
        }
        const uint8_t rd = square_RightDiag(target);
        if (CountOnRightDiag[q][rd] + CountOnRightDiag[b][rd] > 0) {
            scan(UP_RIGHT, b);
            scan(DOWN_LEFT, b);
        }
    }
    // A knight always stands on the other square colour than the square it attacks.
    if (MaterialCount[n] > 0 && CountOnSquareColor[n][color_Flip(square_Color(target))] > 0) {
        for (const squareT* hop = KnightHops[target]; *hop != NO_SQUARE; hop++) {
            if (PieceOn[*hop] == n) {
                count++;
                if (attackers) attackers->Add(*hop);
            }
        }
    }
    // Pawns attack diagonally forward, so they are looked for behind the target.
    if (color == WHITE) {
        if (square_Rank(target) != 0) {
            const squareT s1 = SquareStep[target][DOWN_LEFT], s2 = SquareStep[target][DOWN_RIGHT];
            if (PieceOn[s1] == WP) {
                count++;
                if (attackers) attackers->Add(s1);
            }
            if (PieceOn[s2] == WP) {
                count++;
                if (attackers) attackers->Add(s2);
            }
        }
    } else {
        if (square_Rank(target) != 7) {
            const squareT s1 = SquareStep[target][UP_LEFT], s2 = SquareStep[target][UP_RIGHT];
            if (PieceOn[s1] == BP) {
                count++;
                if (attackers) attackers->Add(s1);
            }
            if (PieceOn[s2] == BP) {
                count++;
                if (attackers) attackers->Add(s2);
            }
        }
    }
    return count;
}

// Whether any piece of the colour attacks target: CalcAttacks(...) > 0,
// with the same scans in the same order, ending at the first attacker.
bool Position::IsAttacked(colorT color, squareT target) const {
    const pieceT q = piece_Make(color, QUEEN);
    const pieceT r = piece_Make(color, ROOK);
    const pieceT b = piece_Make(color, BISHOP);
    const pieceT n = piece_Make(color, KNIGHT);

    auto hit = [&](directionT dir, pieceT slider) {
        const squareT s = firstOccupied(PieceOn, target, dir);
        return s != NO_SQUARE && (PieceOn[s] == q || PieceOn[s] == slider);
    };

    if (MaterialCount[q] + MaterialCount[r] > 0) {
        const fyleT f = square_Fyle(target);
        if (CountOnFyle[q][f] + CountOnFyle[r][f] > 0 && (hit(UP, r) || hit(DOWN, r))) return true;
        const rankT rk = square_Rank(target);
        if (CountOnRank[q][rk] + CountOnRank[r][rk] > 0 && (hit(LEFT, r) || hit(RIGHT, r))) return true;
    }
    if (MaterialCount[q] + MaterialCount[b] > 0) {
        const uint8_t ld = square_LeftDiag(target);
        if (CountOnLeftDiag[q][ld] + CountOnLeftDiag[b][ld] > 0 && (hit(UP_LEFT, b) || hit(DOWN_RIGHT, b))) return true;
        const uint8_t rd = square_RightDiag(target);
        if (CountOnRightDiag[q][rd] + CountOnRightDiag[b][rd] > 0 && (hit(UP_RIGHT, b) || hit(DOWN_LEFT, b)))
            return true;
    }
    if (MaterialCount[n] > 0 && CountOnSquareColor[n][color_Flip(square_Color(target))] > 0) {
        for (const squareT* hop = KnightHops[target]; *hop != NO_SQUARE; hop++)
            if (PieceOn[*hop] == n) return true;
    }
    if (color == WHITE) {
        return square_Rank(target) != 0 &&
               (PieceOn[SquareStep[target][DOWN_LEFT]] == WP || PieceOn[SquareStep[target][DOWN_RIGHT]] == WP);
    }
    return square_Rank(target) != 7 &&
           (PieceOn[SquareStep[target][UP_LEFT]] == BP || PieceOn[SquareStep[target][UP_RIGHT]] == BP);
}

// Whether the king of the side to move is attacked along one line by an
// enemy queen, or a rook (straight line) or bishop (diagonal). The search
// asks this after a move, along the line through the moved piece's squares,
// to find direct and discovered checks cheaply.
bool Position::IsKingInCheckDir(directionT dir) const {
    const colorT enemy = color_Flip(SideToMove);
    const squareT k = GetKingSquare();
    const pieceT q = piece_Make(enemy, QUEEN);
    const pieceT s = piece_Make(enemy, direction_IsDiagonal(dir) ? BISHOP : ROOK);
    if (MaterialCount[q] + MaterialCount[s] == 0) return false;
    uint32_t onLine;
    switch (dir) {
    case UP:
    case DOWN: onLine = CountOnFyle[q][square_Fyle(k)] + CountOnFyle[s][square_Fyle(k)]; break;
    case LEFT:
    case RIGHT: onLine = CountOnRank[q][square_Rank(k)] + CountOnRank[s][square_Rank(k)]; break;
    case UP_LEFT:
    case DOWN_RIGHT: onLine = CountOnLeftDiag[q][square_LeftDiag(k)] + CountOnLeftDiag[s][square_LeftDiag(k)]; break;
    default: onLine = CountOnRightDiag[q][square_RightDiag(k)] + CountOnRightDiag[s][square_RightDiag(k)]; break;
    }
    if (onLine == 0) return false;
    const squareT first = firstOccupied(PieceOn, k, dir);
    return first != NO_SQUARE && (PieceOn[first] == q || PieceOn[first] == s);
}

// Finds the pieces of the side to move pinned against their king, recording
// for each the direction from the king towards it. Only lines holding an
// enemy slider of the right kind are scanned.
void Position::CalcPins() {
    for (int i = 0; i < 16; i++) PinDirection[i] = NO_DIRECTION;
    const colorT enemy = color_Flip(SideToMove);
    const squareT k = GetKingSquare();
    const pieceT q = piece_Make(enemy, QUEEN);
    const pieceT r = piece_Make(enemy, ROOK);
    const pieceT b = piece_Make(enemy, BISHOP);
    if (CountOnFyle[q][square_Fyle(k)] + CountOnFyle[r][square_Fyle(k)] > 0) {
        CalcPinsDir(UP, ROOK);
        CalcPinsDir(DOWN, ROOK);
    }
    if (CountOnRank[q][square_Rank(k)] + CountOnRank[r][square_Rank(k)] > 0) {
        CalcPinsDir(LEFT, ROOK);
        CalcPinsDir(RIGHT, ROOK);
    }
    if (CountOnLeftDiag[q][square_LeftDiag(k)] + CountOnLeftDiag[b][square_LeftDiag(k)] > 0) {
        CalcPinsDir(UP_LEFT, BISHOP);
        CalcPinsDir(DOWN_RIGHT, BISHOP);
    }
    if (CountOnRightDiag[q][square_RightDiag(k)] + CountOnRightDiag[b][square_RightDiag(k)] > 0) {
        CalcPinsDir(UP_RIGHT, BISHOP);
        CalcPinsDir(DOWN_LEFT, BISHOP);
    }
}

// One pin scan from the own king: a single own piece followed (through empty
// squares) by an enemy queen or slider of sliderType is pinned. Two own
// pieces shield each other; an enemy piece met first is a check, not a pin.
void Position::CalcPinsDir(directionT dir, pieceT sliderType) {
    const squareT k = GetKingSquare();
    const squareT edge = SquareEdge[k][dir];
    if (k == edge) return;
    const int offset = DirectionOffset[dir];
    const colorT us = SideToMove;
    squareT candidate = NO_SQUARE;
    int s = k;
    do {
        s += offset;
        const pieceT p = PieceOn[s];
        if (p == EMPTY) continue;
        if (piece_Color(p) == us) {
            if (candidate != NO_SQUARE) return;
            candidate = squareT(s);
        } else {
            const pieceT t = piece_Type(p);
            if (candidate != NO_SQUARE && (t == QUEEN || t == sliderType)) PinDirection[ListIndex[candidate]] = dir;
            return;
        }
    } while (s != edge);
}
