// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The static evaluation: material with its adjustments, piece placement,
// mobility, king safety, rooks on files and the pawn structure, blended
// between middlegame and endgame by the material left on the board.
#include <array>

#include "engine/classic/values.h"
#include "engine/engine.h"

namespace {

// Phases by non-pawn material (both sides): the endgame at or below the
// first bound, full material at or above the second, the middlegame between.
constexpr int ENDGAME_MATERIAL = 2400;
constexpr int FULL_MATERIAL = 4000;

// Lazy evaluation margins around the material balance.
constexpr int LAZY_MARGIN_PAWN_ENDING = 800;
constexpr int LAZY_MARGIN_ENDGAME = 400;
constexpr int LAZY_MARGIN = 250;
constexpr int LAZY_MARGIN_SECOND = 200;

// Material adjustments: a side short of minors (majors level) or of majors
// (minors level) with pawns left; the bishop pair; a lone minor piece up
// without pawns, which divides both sides' material; a bishop shut in on
// a7/h7 (a2/h2) by a pawn; a centre pawn on its home square blocked in
// front; and when ahead, a bonus for trading less the pieces the other side
// still has.
constexpr int TRADE_IMBALANCE_PENALTY = 80;
constexpr int BISHOP_PAIR_BONUS = 25;
constexpr int LONE_MINOR_DIVISOR = 4;
constexpr int TRAPPED_BISHOP_PENALTY = 120;
constexpr int BLOCKED_CENTRE_PAWN_PENALTY = 15;
constexpr int TRADE_BONUS = 25;
constexpr int TRADE_BONUS_PER_PIECE = 5;

// Kings: a bare king is drawn to the centre by the endgame table times
// this, less a fixed penalty.
constexpr int BARE_KING_TABLE_FACTOR = 5;
constexpr int BARE_KING_PENALTY = 150;

// Rooks on the seventh rank, more when the enemy king is on its first.
constexpr int ROOK_ON_SEVENTH = 25;
constexpr int ROOK_ON_SEVENTH_KING_BEHIND = 50;
// Rooks by file: two on one file, a file with a passed pawn, an open and a
// half-open file, and an open or half-open file at or left of the enemy king.
constexpr int DOUBLED_ROOKS_BONUS = 20;
constexpr int ROOK_PASSED_FILE_BONUS = 25;
constexpr int ROOK_OPEN_FILE_BONUS = 20;
constexpr int ROOK_HALF_OPEN_FILE_BONUS = 8;
constexpr int ROOK_KING_FILE_BONUS = 12;

// Minor pieces: a bishop within two diagonals of the enemy king, a knight
// on an outpost, and in the endgame a knight against pawns on both wings.
constexpr int BISHOP_KING_DIAGONAL_BONUS = 12;
constexpr int BISHOP_KING_DIAGONAL_REACH = 2;
constexpr int KNIGHT_OUTPOST_BONUS = 15;
constexpr int KNIGHT_BOTH_WINGS_PENALTY = 30;

// Middlegame: each castling right while the enemy queen is on, each pawn or
// bishop sheltering a castled king, a rook shut in beside it, a pawn
// centre, and each minor piece off its home square.
constexpr int CASTLING_RIGHT_BONUS = 10;
constexpr int KING_SHELTER_BONUS = 12;
constexpr int SHUT_IN_ROOK_PENALTY = 35;
constexpr int PAWN_CENTRE_BONUS = 15;
constexpr int DEVELOPMENT_BONUS = 8;

// The endgame weighs the pawn structure by PAWN_ENDGAME_WEIGHT / 4, and
// bishops of opposite colours scale it by OPPOSITE_BISHOPS_WEIGHT / 8.
constexpr int PAWN_ENDGAME_WEIGHT = 5;
constexpr int OPPOSITE_BISHOPS_WEIGHT = 5;

// Piece-square tables, written from the side's own point of view: the first
// row is its eighth rank, the last row its first rank; files a to h.
// clang-format off
constexpr int KnightSquareTable[64] = {
    -24, -12,  -6,  -6,  -6,  -6, -12, -24,
     -8,   0,   0,   0,   0,   0,   0,  -8,
     -6,   5,  10,  10,  10,  10,   5,  -6,
     -6,   0,  10,  10,  10,  10,   0,  -6,
     -6,   0,   5,   8,   8,   5,   0,  -6,
     -6,   0,   5,   5,   5,   5,   0,  -6,
     -6,   0,   0,   0,   0,   0,   0,  -8,
    -10,  -8,  -5,  -6,  -6,  -6,  -6, -10,
};
// clang-format on

// clang-format off
constexpr int BishopSquareTable[64] = {
    -10,  -5,   0,   0,   0,   0,  -5, -10,
     -5,   8,   0,   5,   5,   0,   8,  -5,
      0,   0,   5,   5,   5,   5,   0,   0,
      0,   5,  10,   5,   5,  10,   5,   0,
      0,   5,  10,   5,   5,  10,   5,   0,
      0,   0,   5,   5,   5,   5,   0,   0,
     -5,   8,   0,   5,   5,   0,   8,  -5,
    -10,  -5,  -2,  -2,  -2,  -2,  -5, -10,
};
// clang-format on

// clang-format off
constexpr int QueenSquareTable[64] = {
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   3,   3,   3,   3,   0,  -5,
      0,   3,   6,   9,   9,   6,   3,   0,
      0,   3,   9,  12,  12,   9,   3,   0,
     -5,   3,   9,  12,  12,   9,   3,  -5,
     -5,   3,   6,   9,   9,   6,   3,  -5,
     -5,   0,   3,   3,   3,   3,   0,  -5,
    -10,  -5,   0,   0,   0,   0,  -5, -10,
};
// clang-format on

// clang-format off
constexpr int KingMiddlegameTable[64] = {
    -50, -50, -50, -50, -50, -50, -50, -50,
    -50, -50, -50, -50, -50, -50, -50, -50,
    -50, -50, -50, -50, -50, -50, -50, -50,
    -50, -50, -50, -60, -60, -50, -50, -50,
    -40, -40, -40, -60, -60, -40, -40, -40,
    -15, -15, -15, -20, -20, -15, -15, -15,
      5,   5,   0,   0,   0,   0,   5,   5,
     20,  20,  15,   5,   5,   5,  20,  20,
};
// clang-format on

// clang-format off
constexpr int KingEndgameTable[64] = {
    -10,  -5,   0,   5,   5,   0,  -5, -10,
     -5,   0,   5,  10,  10,   5,   0,  -5,
      0,   5,  10,  15,  15,  10,   5,   0,
      5,  10,  15,  20,  20,  15,  10,   5,
      5,  10,  15,  20,  20,  15,  10,   5,
      0,   5,  10,  15,  15,  10,   5,   0,
     -5,   0,   5,  10,  10,   5,   0,  -5,
    -10,  -5,   0,   5,   5,   0,  -5, -10,
};
// clang-format on
// Mobility bonuses by the number of squares reached (at most 15 counted).
constexpr int BishopMobility[16] = {-20, -15, -10, -6, -3, 0, 3, 6, 9, 12, 15, 15, 15, 15, 15, 15};
constexpr int RookMobility[16] = {-25, -20, -15, -10, -5, 2, 0, 2, 4, 6, 8, 8, 8, 8, 8, 8};

// Central files suit a rook even when closed.
constexpr int RookFileBonus[8] = {0, 0, 4, 8, 8, 4, 0, 0};

// Tropism: bonus for pieces near the enemy king, by king distance.
constexpr int KnightTropism[8] = {0, 10, 14, 10, 5, 2, 0, 0};
constexpr int BishopTropism[8] = {0, 8, 6, 4, 2, 1, 0, 0};
constexpr int RookTropism[8] = {0, 8, 6, 4, 2, 1, 0, 0};
constexpr int QueenTropism[8] = {0, 15, 12, 9, 6, 3, 0, 0};

// A table written from one side's point of view, turned into one per
// colour indexed by square: a white piece on square s reads entry
// (7 - rank) * 8 + file, a black piece entry rank * 8 + file.
struct ColorTable {
    int value[2][64];
    constexpr const int* operator[](colorT c) const { return value[c]; }
};

constexpr ColorTable byColor(const int (&table)[64]) {
    ColorTable t{};
    for (int sq = 0; sq < 64; sq++) {
        const int rank = sq / 8, fyle = sq % 8;
        t.value[WHITE][sq] = table[(7 - rank) * 8 + fyle];
        t.value[BLACK][sq] = table[rank * 8 + fyle];
    }
    return t;
}

constexpr ColorTable KnightSquare = byColor(KnightSquareTable);
constexpr ColorTable BishopSquare = byColor(BishopSquareTable);
constexpr ColorTable QueenSquare = byColor(QueenSquareTable);
constexpr ColorTable KingMiddlegame = byColor(KingMiddlegameTable);
constexpr ColorTable KingEndgame = byColor(KingEndgameTable);

// King distance between any two squares.
constexpr auto Distance = [] {
    std::array<std::array<uint8_t, 64>, 64> t{};
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) t[a][b] = uint8_t(square_Distance(squareT(a), squareT(b)));
    return t;
}();

inline int relativeRank(colorT c, squareT sq) { return c == WHITE ? square_Rank(sq) : 7 - square_Rank(sq); }

inline int absDiff(int a, int b) { return a > b ? a - b : b - a; }

// Squares a slider of colour c on sq reaches along one direction: every
// empty square, plus the first occupied one if it holds an enemy. The line
// is walked by its offset up to its edge square.
template <directionT D>
inline int lineMobility(const pieceT* board, squareT sq, colorT c) {
    const int edge = SquareEdge[sq][D];
    int n = 0;
    for (int s = sq; s != edge;) {
        s += DirectionOffset[D];
        const pieceT p = board[s];
        if (p == EMPTY) {
            n++;
            continue;
        }
        if (piece_Color(p) != c) n++;
        break;
    }
    return n;
}

inline int straightMobility(const pieceT* board, squareT sq, colorT c) {
    return lineMobility<UP>(board, sq, c) + lineMobility<DOWN>(board, sq, c) + lineMobility<LEFT>(board, sq, c) +
           lineMobility<RIGHT>(board, sq, c);
}

inline int diagonalMobility(const pieceT* board, squareT sq, colorT c) {
    return lineMobility<UP_LEFT>(board, sq, c) + lineMobility<UP_RIGHT>(board, sq, c) +
           lineMobility<DOWN_LEFT>(board, sq, c) + lineMobility<DOWN_RIGHT>(board, sq, c);
}

}  // namespace

// Whether a knight of colour c on sq can never be driven away by an enemy
// pawn from the squares that matter: the enemy's second rank on the
// neighbouring files, and for the knight's fifth rank also its third.
bool SearchWorker::isOutpost(squareT sq, colorT c) const {
    const int r = square_Rank(sq);
    const int f = square_Fyle(sq);
    const pieceT enemyPawn = piece_Make(color_Flip(c), PAWN);
    int homeRank, nextRank;  // the enemy pawns' second rank, and the one after it
    if (c == WHITE) {
        if (r < 3 || r > 5) return false;
        homeRank = 6;
        nextRank = r == 4 ? 5 : -1;
    } else {
        if (r < 2 || r > 4) return false;
        homeRank = 1;
        nextRank = r == 3 ? 2 : -1;
    }
    for (int ff = f - 1; ff <= f + 1; ff += 2) {
        if (ff < 0 || ff > 7) continue;
        if (searchPos.PieceOn[square_Make(fyleT(ff), rankT(homeRank))] == enemyPawn) return false;
        if (nextRank >= 0 && searchPos.PieceOn[square_Make(fyleT(ff), rankT(nextRank))] == enemyPawn) return false;
    }
    return true;
}

// The static score of searchPos for the side to move. Returns early with a
// material-based value when that already lies far outside (alpha, beta).
int32_t SearchWorker::Score(int32_t alpha, int32_t beta) {
    const Position& pos = searchPos;
    const uint8_t* count = pos.MaterialCount;
    const pieceT* board = pos.PieceOn;
    const bool blackToMove = pos.SideToMove == BLACK;

    // Step 1: material.
    const int material0[2] = {materialOf(count, WHITE), materialOf(count, BLACK)};
    int mat[2] = {material0[WHITE], material0[BLACK]};
    const int allPawns = count[WP] + count[BP];
    const int nonPawn = material0[WHITE] + material0[BLACK] - PAWN_VALUE * allPawns;
    int pieces[2];  // pieces other than pawns, the king included
    for (colorT c = WHITE; c <= BLACK; c++) pieces[c] = int(pos.SideCount[c]) - count[piece_Make(c, PAWN)];

    // Step 2: phase.
    const bool endgame = nonPawn <= ENDGAME_MATERIAL;
    const bool fullMaterial = !endgame && nonPawn >= FULL_MATERIAL;
    const bool pawnEnding = pieces[WHITE] == 1 && pieces[BLACK] == 1;

    // Step 3: material adjustments.
    // With pawns left, a side short of minors (majors level) or of majors
    // (minors level) has traded badly.
    if (count[WP] > 0 && count[BP] > 0) {
        int majors[2], minors[2];
        for (colorT c = WHITE; c <= BLACK; c++) {
            majors[c] = count[piece_Make(c, ROOK)] + 2 * count[piece_Make(c, QUEEN)];
            minors[c] = count[piece_Make(c, BISHOP)] + count[piece_Make(c, KNIGHT)];
        }
        if (majors[WHITE] == majors[BLACK]) {
            if (minors[WHITE] < minors[BLACK]) mat[WHITE] -= TRADE_IMBALANCE_PENALTY;
            else if (minors[BLACK] < minors[WHITE]) mat[BLACK] -= TRADE_IMBALANCE_PENALTY;
        } else if (minors[WHITE] == minors[BLACK]) {
            if (majors[WHITE] < majors[BLACK]) mat[WHITE] -= TRADE_IMBALANCE_PENALTY;
            else if (majors[BLACK] < majors[WHITE]) mat[BLACK] -= TRADE_IMBALANCE_PENALTY;
        }
    }
    // The bishop pair.
    if (count[WB] >= 2) mat[WHITE] += BISHOP_PAIR_BONUS;
    if (count[BB] >= 2) mat[BLACK] += BISHOP_PAIR_BONUS;
    // Without pawns a single minor piece up rarely wins.
    if (allPawns == 0 && absDiff(material0[WHITE], material0[BLACK]) == MINOR_VALUE) {
        mat[WHITE] /= LONE_MINOR_DIVISOR;
        mat[BLACK] /= LONE_MINOR_DIVISOR;
    }
    // A bishop that took a rook pawn and is shut in by a pawn.
    if (board[A7] == WB && board[B6] == BP) mat[WHITE] -= TRAPPED_BISHOP_PENALTY;
    if (board[H7] == WB && board[G6] == BP) mat[WHITE] -= TRAPPED_BISHOP_PENALTY;
    if (board[A2] == BB && board[B3] == WP) mat[BLACK] -= TRAPPED_BISHOP_PENALTY;
    if (board[H2] == BB && board[G3] == WP) mat[BLACK] -= TRAPPED_BISHOP_PENALTY;

    // Step 4: first lazy exit, on material alone.
    {
        const int margin = pawnEnding ? LAZY_MARGIN_PAWN_ENDING : endgame ? LAZY_MARGIN_ENDGAME : LAZY_MARGIN;
        int v = mat[WHITE] - mat[BLACK];
        if (blackToMove) v = -v;
        if (beta < v - margin || alpha > v + margin) return v;
    }

    // Step 5: pawn structure.
    PawnTableEntry pawns;
    ScorePawnStructure(&pawns);
    const int pawn = pawns.score;

    // Step 6: a centre pawn blocked on its home square shuts in the bishop.
    if (board[D2] == WP && board[D3] != EMPTY) mat[WHITE] -= BLOCKED_CENTRE_PAWN_PENALTY;
    if (board[E2] == WP && board[E3] != EMPTY) mat[WHITE] -= BLOCKED_CENTRE_PAWN_PENALTY;
    if (board[D7] == BP && board[D6] != EMPTY) mat[BLACK] -= BLOCKED_CENTRE_PAWN_PENALTY;
    if (board[E7] == BP && board[E6] != EMPTY) mat[BLACK] -= BLOCKED_CENTRE_PAWN_PENALTY;

    // Step 7: when ahead, trade pieces.
    if (material0[WHITE] > material0[BLACK]) mat[WHITE] += TRADE_BONUS - TRADE_BONUS_PER_PIECE * pieces[BLACK];
    else if (material0[BLACK] > material0[WHITE]) mat[BLACK] += TRADE_BONUS - TRADE_BONUS_PER_PIECE * pieces[WHITE];

    // Step 8: second lazy exit, with the pawn structure.
    {
        int v = mat[WHITE] - mat[BLACK] + pawn;
        if (blackToMove) v = -v;
        if (v > beta + LAZY_MARGIN_SECOND || v < alpha - LAZY_MARGIN_SECOND) return v;
    }

    // Step 9: the accumulators of each colour.
    int common[2] = {mat[WHITE], mat[BLACK]};
    int middle[2] = {0, 0};
    int end[2] = {0, 0};

    const squareT wk = pos.PieceList[WHITE][0];
    const squareT bk = pos.PieceList[BLACK][0];

    // Step 10: kings on opposite wings: pawn storms.
    if (!endgame) {
        const int wf = square_Fyle(wk), bf = square_Fyle(bk);
        if (wf <= 2 && bf >= 5) middle[WHITE] += pawns.stormQueenSide;
        if (wf >= 5 && bf <= 2) middle[WHITE] += pawns.stormKingSide;
    }

    // Step 11: the pieces.
    for (colorT c = WHITE; c <= BLACK; c++) {
        const colorT e = color_Flip(c);
        const squareT ek = pos.PieceList[e][0];
        const uint8_t* const distanceToKing = Distance[ek].data();
        const pieceT enemyPawn = piece_Make(e, PAWN);
        for (uint32_t n = 0; n < pos.SideCount[c]; n++) {
            const squareT sq = pos.PieceList[c][n];
            switch (piece_Type(board[sq])) {
            case KING:
                // A bare king must stay central to avoid being mated.
                if (pos.SideCount[c] == 1) {
                    common[c] += BARE_KING_TABLE_FACTOR * KingEndgame[c][sq] - BARE_KING_PENALTY;
                } else {
                    middle[c] += KingMiddlegame[c][sq];
                    end[c] += KingEndgame[c][sq];
                }
                break;
            case QUEEN: common[c] += QueenTropism[distanceToKing[sq]] + QueenSquare[c][sq]; break;
            case ROOK:
                common[c] += RookFileBonus[square_Fyle(sq)];
                // The seventh rank, best when it holds the enemy king in.
                if (relativeRank(c, sq) == 6)
                    common[c] +=
                        square_Rank(ek) == (c == WHITE ? 7 : 0) ? ROOK_ON_SEVENTH_KING_BEHIND : ROOK_ON_SEVENTH;
                if (!endgame) middle[c] += RookTropism[distanceToKing[sq]];
                if (!fullMaterial) end[c] += RookMobility[straightMobility(board, sq, c)];
                break;
            case BISHOP:
                common[c] += BishopSquare[c][sq] + BishopMobility[diagonalMobility(board, sq, c)];
                if (!endgame) {
                    middle[c] += BishopTropism[distanceToKing[sq]];
                    // Aiming at the enemy king's diagonals.
                    const int r = square_Rank(sq), f = square_Fyle(sq);
                    const int er = square_Rank(ek), ef = square_Fyle(ek);
                    if (absDiff(r + f, er + ef) <= BISHOP_KING_DIAGONAL_REACH ||
                        absDiff(r - f, er - ef) <= BISHOP_KING_DIAGONAL_REACH)
                        middle[c] += BISHOP_KING_DIAGONAL_BONUS;
                }
                break;
            case KNIGHT:
                common[c] += KnightSquare[c][sq];
                if (!endgame) {
                    middle[c] += KnightTropism[distanceToKing[sq]];
                    const int r = square_Rank(sq), f = square_Fyle(sq);
                    if (relativeRank(c, sq) >= 3 && f != 0 && f != 7 && r != 0 && r != 7 && isOutpost(sq, c))
                        middle[c] += KNIGHT_OUTPOST_BONUS;
                }
                // Short-stepping knights are poor against pawns on both wings.
                if (!fullMaterial) {
                    const uint8_t* pawnFiles = pos.CountOnFyle[enemyPawn];
                    bool queenSide = pawnFiles[0] || pawnFiles[1] || pawnFiles[2];
                    bool kingSide = pawnFiles[5] || pawnFiles[6] || pawnFiles[7];
                    if (queenSide && kingSide) end[c] -= KNIGHT_BOTH_WINGS_PENALTY;
                }
                break;
            default: break;
            }
        }
    }

    // Step 12: rooks on open, half-open and passed-pawn files.
    const uint8_t passedFiles = pawns.passedFiles[WHITE] | pawns.passedFiles[BLACK];
    for (colorT c = WHITE; c <= BLACK; c++) {
        const colorT e = color_Flip(c);
        const pieceT rook = piece_Make(c, ROOK);
        if (count[rook] == 0) continue;
        const pieceT ownPawn = piece_Make(c, PAWN), enemyPawn = piece_Make(e, PAWN);
        const int ekFile = square_Fyle(pos.PieceList[e][0]);
        for (int f = 0; f < 8; f++) {
            const int rooks = pos.CountOnFyle[rook][f];
            if (rooks == 0) continue;
            int bonus = rooks >= 2 ? DOUBLED_ROOKS_BONUS : 0;
            if (passedFiles & (1 << f)) {
                bonus += ROOK_PASSED_FILE_BONUS;
            } else if (pos.CountOnFyle[ownPawn][f] == 0) {
                bonus += pos.CountOnFyle[enemyPawn][f] == 0 ? ROOK_OPEN_FILE_BONUS : ROOK_HALF_OPEN_FILE_BONUS;
                if (ekFile == f || ekFile == f + 1) bonus += ROOK_KING_FILE_BONUS;
            }
            common[c] += bonus;
        }
    }

    // Step 13: middlegame extras.
    if (!endgame) {
        // Castling rights are worth keeping while the enemy queen is on.
        for (colorT c = WHITE; c <= BLACK; c++) {
            if (count[piece_Make(color_Flip(c), QUEEN)] == 0) continue;
            middle[c] += CASTLING_RIGHT_BONUS * (pos.GetCastling(c, QUEEN_SIDE) + pos.GetCastling(c, KING_SIDE));
        }

        // King shelter: pawns or a bishop in front of a castled king, and a
        // penalty for a rook shut in beside it.
        if (square_Rank(wk) == 0 && wk != D1 && wk != E1) {
            for (directionT d : {UP_LEFT, UP, UP_RIGHT}) {
                pieceT p = board[SquareStep[wk][d]];
                if (p == WP || p == WB) middle[WHITE] += KING_SHELTER_BONUS;
            }
            const bool kingSide = (wk == F1 || wk == G1) && (board[G1] == WR || board[H1] == WR || board[H2] == WR);
            const bool queenSide = (wk == B1 || wk == C1) && (board[A1] == WR || board[B1] == WR || board[A2] == WR);
            if (kingSide || queenSide) middle[WHITE] -= SHUT_IN_ROOK_PENALTY;
        }
        if (square_Rank(bk) == 7 && bk != D8 && bk != E8) {
            for (directionT d : {DOWN_LEFT, DOWN, DOWN_RIGHT}) {
                pieceT p = board[SquareStep[bk][d]];
                if (p == BP || p == BB) middle[BLACK] += KING_SHELTER_BONUS;
            }
            const bool kingSide = (bk == F8 || bk == G8) && (board[G8] == BR || board[H8] == BR || board[H7] == BR);
            const bool queenSide = (bk == B8 || bk == C8) && (board[A8] == BR || board[B8] == BR || board[A7] == BR);
            if (kingSide || queenSide) middle[BLACK] -= SHUT_IN_ROOK_PENALTY;
        }

        // A pawn centre.
        if ((board[D4] == WP || board[D5] == WP) && (board[E4] == WP || board[E5] == WP))
            middle[WHITE] += PAWN_CENTRE_BONUS;
        if ((board[D4] == BP || board[D5] == BP) && (board[E4] == BP || board[E5] == BP))
            middle[BLACK] += PAWN_CENTRE_BONUS;

        // Development: minor pieces off their home squares.
        middle[WHITE] +=
            DEVELOPMENT_BONUS * ((board[B1] != WN) + (board[C1] != WB) + (board[F1] != WB) + (board[G1] != WN));
        middle[BLACK] +=
            DEVELOPMENT_BONUS * ((board[B8] != BN) + (board[C8] != BB) + (board[F8] != BB) + (board[G8] != BN));
    }

    // Step 14: blend the middlegame and endgame scores by phase.
    int mid = common[WHITE] - common[BLACK] + middle[WHITE] - middle[BLACK] + pawn;
    int fin = common[WHITE] - common[BLACK] + end[WHITE] - end[BLACK] + (PAWN_ENDGAME_WEIGHT * pawn) / 4;
    // Bishops of opposite colours draw many endings.
    if (count[WB] == 1 && count[BB] == 1 && pos.CountOnSquareColor[WB][WHITE] != pos.CountOnSquareColor[BB][WHITE] &&
        count[WQ] == count[BQ] && count[WR] == count[BR] && count[WN] == count[BN])
        fin = (OPPOSITE_BISHOPS_WEIGHT * fin) / 8;
    if (blackToMove) {
        mid = -mid;
        fin = -fin;
    }
    if (fullMaterial) return mid;
    if (endgame) return fin;
    return (mid * (nonPawn - ENDGAME_MATERIAL) + fin * (FULL_MATERIAL - nonPawn)) / (FULL_MATERIAL - ENDGAME_MATERIAL);
}
