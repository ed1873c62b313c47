// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The quiescence search, which resolves captures below the main search's
// horizon, and the static exchange evaluator that orders and prunes them.
#include "engine/classic/recog.h"
#include "engine/classic/values.h"
#include "engine/engine.h"

namespace {

// Exchange values by piece type: the piece values, with the king's making
// it the last piece to recapture.
constexpr int32_t PieceValue[8] = {PieceValues[0],      KING_EXCHANGE_VALUE, PieceValues[QUEEN], PieceValues[ROOK],
                                   PieceValues[BISHOP], PieceValues[KNIGHT], PieceValues[PAWN],  PieceValues[EMPTY]};

// A pawn that reaches the last rank becomes a queen.
constexpr int32_t PROMOTION_GAIN = QUEEN_VALUE - PAWN_VALUE;
// Delta pruning: no capture can make up a stand-pat deficit of this much,
// and a capture must bring the score within this margin of alpha.
constexpr int32_t NODE_DELTA = 1000;
constexpr int32_t MOVE_DELTA = 100;
// Early answers of the exchange evaluator: a capture that wins more than
// SEE_SURE_GAIN stands whatever follows. One that loses more than a pawn
// while a pawn defends is lost; one that loses more than a minor piece (a
// rook) while an enemy minor piece (rook) defends is taken as that loss
// less the rebate, before the rest of the exchange is looked at.
constexpr int32_t SEE_SURE_GAIN = 300;
constexpr int32_t SEE_PAWN_DEFENDED_LOSS = 100;
constexpr int32_t SEE_MINOR_DEFENDED_LOSS = 300;
constexpr int32_t SEE_MINOR_DEFENDED_REBATE = 150;
constexpr int32_t SEE_ROOK_DEFENDED_LOSS = 500;
constexpr int32_t SEE_ROOK_DEFENDED_REBATE = 250;

// The exchange's attacker lists: the squares of one colour's pieces that
// can take part in the exchange on the target square.
struct Attackers {
    uint32_t count = 0;
    squareT squares[32];
    void Add(squareT sq) { squares[count++] = sq; }
};

bool isStraight(directionT d) { return d == UP || d == DOWN || d == LEFT || d == RIGHT; }

}  // namespace

// Searches captures only, standing pat on the static evaluation: the side
// to move may always decline to capture, so the evaluation is a lower bound.
int32_t SearchWorker::Quiesce(int32_t alpha, int32_t beta, const SimpleMove* lastMove, checkStateT check) {
    nodeCount++;
    const uint32_t p = ply;
    if (p >= MAX_PLY - 1) return alpha;
    pv[p].length = p;
    if (OutOfTime()) return alpha;

    // Out of check (known, or read from the move just made) the generator
    // need not look for checks.
    const bool mayBeInCheck = check == CHECK_UNKNOWN ? MoveGivesCheck(lastMove) : check == IN_CHECK;

    // Endgame knowledge may settle the position or narrow the window.
    int32_t known;
    if (ApplyRecognizer(alpha, beta, known)) return known;

    // Stand pat.
    const int32_t standPat = Score(alpha, beta);
    if (standPat >= beta) return beta;
    if (standPat > alpha) alpha = standPat;
    if (alpha > standPat + NODE_DELTA) return alpha;

    // In check this yields only the capturing evasions: no mate is detected
    // here.
    MoveList list;
    searchPos.GenerateMoves(&list, CAPTURE_MOVES, mayBeInCheck);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        m.Score = SEE(m.From, m.To);
    }

    for (uint32_t i = 0; i < list.Size(); i++) {
        list.FindBest(i);
        SimpleMove& m = list.Get(i);
        if (m.Promotion != EMPTY && m.Promotion != QUEEN) continue;
        // The list is in exchange order: once one capture loses, all the rest do.
        if (m.Score < 0) return alpha;
        if (alpha > standPat + m.Score + MOVE_DELTA) return alpha;

        DoMove(m);
        const int32_t v = -Quiesce(-beta, -alpha, &m);
        UndoMove(m);
        if (v >= beta) return v;
        if (v > alpha) {
            alpha = v;
            UpdatePV(m);
        }
    }
    return alpha;
}

// Static exchange evaluation of the capture from -> to: the material the
// mover can expect to gain when both sides recapture on the target square
// with their least valuable pieces, each free to stop when it pays. The
// position is not changed; pins and checks are ignored. Clear cases are
// answered early, before the attackers are all collected.
int32_t SearchWorker::SEE(squareT from, squareT to) {
    const Position& pos = searchPos;
    const pieceT mover = pos.PieceOn[from];
    const pieceT moverType = piece_Type(mover);
    const colorT c = piece_Color(mover);
    const colorT enemy = color_Flip(c);
    const int32_t moverValue = PieceValue[moverType];
    const int32_t victimValue = PieceValue[piece_Type(pos.PieceOn[to])];
    const int32_t gain = victimValue - moverValue;

    // Step 1: the king can only capture an undefended piece.
    if (moverType == KING) return victimValue;
    // Step 2: winning more than a minor piece is good whatever follows
    // (a rook may be losing the exchange to a defended queen, so not for it).
    if (gain > SEE_SURE_GAIN && moverType != ROOK) return gain;

    Attackers list[2];

    // Step 3: pawns that attack the target.
    {
        const squareT dl = SquareStep[to][DOWN_LEFT], dr = SquareStep[to][DOWN_RIGHT];
        if (pos.PieceOn[dl] == WP && dl != from) list[WHITE].Add(dl);
        if (pos.PieceOn[dr] == WP && dr != from) list[WHITE].Add(dr);
        const squareT ul = SquareStep[to][UP_LEFT], ur = SquareStep[to][UP_RIGHT];
        if (pos.PieceOn[ul] == BP && ul != from) list[BLACK].Add(ul);
        if (pos.PieceOn[ur] == BP && ur != from) list[BLACK].Add(ur);
    }
    // Step 4: a piece taking a defended pawn's worth less loses to the pawn.
    if (gain < -SEE_PAWN_DEFENDED_LOSS && list[enemy].count > 0) return gain;

    // Step 5: knights, which only reach squares of the other colour.
    const colorT otherColor = color_Flip(square_Color(to));
    if (pos.CountOnSquareColor[WN][otherColor] + pos.CountOnSquareColor[BN][otherColor] > 0) {
        for (const squareT* hop = KnightHops[to]; *hop != NO_SQUARE; hop++) {
            const squareT sq = *hop;
            if (sq == from) continue;
            const pieceT p = pos.PieceOn[sq];
            if (piece_Type(p) != KNIGHT) continue;
            const colorT pc = piece_Color(p);
            if (gain < -SEE_MINOR_DEFENDED_LOSS && pc == enemy) return gain + SEE_MINOR_DEFENDED_REBATE;
            list[pc].Add(sq);
        }
    }

    // Step 6: which lines through the target hold sliders at all.
    const rankT rank = square_Rank(to);
    const fyleT fyle = square_Fyle(to);
    const uint8_t leftDiag = square_LeftDiag(to);
    const uint8_t rightDiag = square_RightDiag(to);
    int rankCount =
        pos.CountOnRank[WQ][rank] + pos.CountOnRank[WR][rank] + pos.CountOnRank[BQ][rank] + pos.CountOnRank[BR][rank];
    int fyleCount =
        pos.CountOnFyle[WQ][fyle] + pos.CountOnFyle[WR][fyle] + pos.CountOnFyle[BQ][fyle] + pos.CountOnFyle[BR][fyle];
    int leftCount = pos.CountOnLeftDiag[WQ][leftDiag] + pos.CountOnLeftDiag[WB][leftDiag] +
                    pos.CountOnLeftDiag[BQ][leftDiag] + pos.CountOnLeftDiag[BB][leftDiag];
    int rightCount = pos.CountOnRightDiag[WQ][rightDiag] + pos.CountOnRightDiag[WB][rightDiag] +
                     pos.CountOnRightDiag[BQ][rightDiag] + pos.CountOnRightDiag[BB][rightDiag];
    // The mover itself does not count on the line it captures along.
    if (moverType == QUEEN || moverType == ROOK || moverType == BISHOP) {
        if (square_Rank(from) == rank) rankCount--;
        else if (square_Fyle(from) == fyle) fyleCount--;
        else if (square_LeftDiag(from) == leftDiag) leftCount--;
        else rightCount--;
    }

    // Step 7: the directions to scan, in their fixed order.
    directionT dirs[8];
    int numDirs = 0;
    if (rankCount > 0) {
        dirs[numDirs++] = LEFT;
        dirs[numDirs++] = RIGHT;
    }
    if (fyleCount > 0) {
        dirs[numDirs++] = UP;
        dirs[numDirs++] = DOWN;
    }
    if (leftCount > 0) {
        dirs[numDirs++] = UP_LEFT;
        dirs[numDirs++] = DOWN_RIGHT;
    }
    if (rightCount > 0) {
        dirs[numDirs++] = UP_RIGHT;
        dirs[numDirs++] = DOWN_LEFT;
    }

    // Step 8: the first slider on each line, seen through the mover and
    // through a pawn that itself attacks the target.
    for (int k = 0; k < numDirs; k++) {
        const directionT d = dirs[k];
        const squareT edge = SquareEdge[to][d];
        const bool straight = isStraight(d);
        squareT sq = to;
        bool firstStep = true;
        while (sq != edge) {
            sq = squareT(sq + DirectionOffset[d]);
            const pieceT p = pos.PieceOn[sq];
            if (p == EMPTY || sq == from) {
                firstStep = false;
                continue;
            }
            const pieceT type = piece_Type(p);
            const colorT pc = piece_Color(p);
            if (type == PAWN) {
                const bool attacks = firstStep && ((p == WP && (d == DOWN_LEFT || d == DOWN_RIGHT)) ||
                                                   (p == BP && (d == UP_LEFT || d == UP_RIGHT)));
                if (attacks) {
                    firstStep = false;
                    continue;
                }
                break;
            }
            if (type == KING || type == KNIGHT) break;
            if (type == ROOK && !straight) break;
            if (type == BISHOP && straight) break;
            if (type == BISHOP) {
                if (gain < -SEE_MINOR_DEFENDED_LOSS && pc == enemy) return gain + SEE_MINOR_DEFENDED_REBATE;
            } else if (type == ROOK) {
                if (gain < -SEE_ROOK_DEFENDED_LOSS && pc == enemy) return gain + SEE_ROOK_DEFENDED_REBATE;
            }
            list[pc].Add(sq);
            break;
        }
    }

    // Step 9: a king recaptures only where the other king does not guard.
    const bool whiteKingNear = square_Adjacent(to, pos.GetKingSquare(WHITE));
    const bool blackKingNear = square_Adjacent(to, pos.GetKingSquare(BLACK));
    if (whiteKingNear && !blackKingNear) list[WHITE].Add(pos.GetKingSquare(WHITE));
    if (blackKingNear && !whiteKingNear) list[BLACK].Add(pos.GetKingSquare(BLACK));

    // Step 10: play the exchange out, least valuable attacker first.
    const bool promotes = (rank == 0 || rank == 7);
    int32_t g[34];
    g[0] = victimValue;
    int32_t cur = moverValue;
    if (promotes && moverType == PAWN) {
        g[0] += PROMOTION_GAIN;
        cur = PieceValue[QUEEN];
    }
    colorT side = c;
    int j = 1;
    for (;;) {
        side = color_Flip(side);
        Attackers& own = list[side];
        if (own.count == 0) break;

        uint32_t best = 0;
        int32_t bestValue = PieceValue[piece_Type(pos.PieceOn[own.squares[0]])];
        for (uint32_t i = 1; i < own.count && bestValue > PieceValue[PAWN]; i++) {
            const int32_t value = PieceValue[piece_Type(pos.PieceOn[own.squares[i]])];
            if (value < bestValue) {
                best = i;
                bestValue = value;
            }
        }
        const squareT sq = own.squares[best];
        const pieceT type = piece_Type(pos.PieceOn[sq]);
        g[j] = cur - g[j - 1];
        cur = bestValue;
        if (promotes && type == PAWN) {
            g[j] += PROMOTION_GAIN;
            cur = PieceValue[QUEEN];
        }
        own.squares[best] = own.squares[--own.count];

        // The piece behind a slider that has captured joins in.
        if (type == QUEEN || type == ROOK || type == BISHOP) {
            const directionT d = SquareDirection[to][sq];
            squareT next = SquareStep[sq][d];
            while (pos.PieceOn[next] == EMPTY) next = SquareStep[next][d];
            const pieceT behind = pos.PieceOn[next];
            const pieceT behindType = piece_Type(behind);
            if (behind != 0 && (behindType == QUEEN || (behindType == ROOK && isStraight(d)) ||
                                (behindType == BISHOP && !isStraight(d)))) {
                list[piece_Color(behind)].Add(next);
            }
        }
        j++;
    }

    // Step 11: each side stops capturing when going on would cost it.
    for (int k = j - 2; k >= 0; k--) {
        if (-g[k + 1] < g[k]) g[k] = -g[k + 1];
    }
    return g[0];
}
