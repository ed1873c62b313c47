// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// A placeholder evaluation: material and a centre bonus, until the real one
// is ported.
#include "engine/strong/evaluate.h"

namespace strong {

int Evaluate(const Board& board) {
    static constexpr int value[7] = {0, 100, 320, 330, 500, 950, 0};
    int score = 0;
    for (Color c : {White, Black}) {
        int side = 0;
        for (int t = Pawn; t <= Queen; t++) {
            Bitboard b = board.Pieces(c, PieceType(t));
            while (b) {
                const Square s = popLsb(b);
                const int f = fileOf(s), r = relativeRank(c, s);
                const int centre = 6 - (f < 4 ? 3 - f : f - 4) - (r < 4 ? 3 - r : r - 4);
                side += value[t] + (t == Pawn ? 4 * r : 3 * centre);
            }
        }
        score += c == White ? side : -side;
    }
    return board.SideToMove() == White ? score + 10 : -score + 10;
}

}  // namespace strong
