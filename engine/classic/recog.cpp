// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Endgame recognizers without pawns, the minor-piece rule, and the dispatch
// of Recognize on the material signature.
#include "engine/classic/recog.h"

namespace {

// Winning scores of the mates without pawns. Two bishops: a base, plus a
// step per square between the weak king and the corner of its quadrant,
// less a step per square between the kings. Bishop and knight: a base,
// less a step per square between the weak king and the nearer corner of the
// bishop's colour and per square between the kings.
constexpr int32_t KBBK_BASE = 900;
constexpr int32_t KBBK_CORNER_STEP = 25;
constexpr int32_t KBBK_KING_STEP = 10;
constexpr int32_t KBNK_BASE = 700;
constexpr int32_t KBNK_CORNER_STEP = 25;
constexpr int32_t KBNK_KING_STEP = 10;

// Two knights against a bare king, or one minor piece each: no mate can be
// forced, but a king caught in a corner may still be mated by a blunder.
int32_t minorPieceRule(const Position& pos) {
    squareT cornered = pos.SideToMove == WHITE ? pos.PieceList[BLACK][0] : pos.PieceList[WHITE][0];
    return recog_IsCorner(cornered) ? RECOG_NO_KNOWLEDGE : RECOG_DRAW;
}

// Reflects the four squares (strong king, weak king, rook, minor piece) so
// that the weak king lies in the triangle a1, d1, d4; distances, adjacency
// and sharing a rank or file are kept.
void reflectToTriangle(squareT sq[4]) {
    if (square_Rank(sq[1]) >= 4)
        for (int i = 0; i < 4; i++) sq[i] = square_FlipRank(sq[i]);
    if (square_Fyle(sq[1]) >= 4)
        for (int i = 0; i < 4; i++) sq[i] = square_FlipFyle(sq[i]);
    const squareT wk = sq[1];
    if (wk == A2 || wk == A3 || wk == B3 || wk == A4 || wk == B4 || wk == C4)
        for (int i = 0; i < 4; i++) sq[i] = square_Make(square_Rank(sq[i]), square_Fyle(sq[i]));
}

// Loads the oriented, reflected squares of a rook against a minor piece:
// strong king, weak king, rook, minor piece.
void rookAgainstMinor(const Position& pos, colorT strong, squareT sq[4]) {
    const colorT weak = color_Flip(strong);
    sq[0] = recog_Orient(pos.PieceList[strong][0], strong);
    sq[1] = recog_Orient(pos.PieceList[weak][0], strong);
    sq[2] = recog_Orient(pos.PieceList[strong][1], strong);
    sq[3] = recog_Orient(pos.PieceList[weak][1], strong);
    reflectToTriangle(sq);
}

}  // namespace

// Two bishops against a bare king: a win (lower bound) unless both bishops
// share a square colour, or the weak side can take a bishop at once or is
// close to stalemate on the edge.
int32_t KBBK(const Position& pos) {
    const colorT strong = pos.MaterialCount[WB] == 2 ? WHITE : BLACK;
    const colorT weak = color_Flip(strong);
    const bool strongToMove = pos.SideToMove == strong;
    const squareT sk = recog_Orient(pos.PieceList[strong][0], strong);
    const squareT wk = recog_Orient(pos.PieceList[weak][0], strong);
    const squareT b1 = recog_Orient(pos.PieceList[strong][1], strong);
    const squareT b2 = recog_Orient(pos.PieceList[strong][2], strong);

    if (square_Color(b1) == square_Color(b2)) return RECOG_DRAW;
    if (!strongToMove) {
        if (square_Adjacent(wk, b1) || square_Adjacent(wk, b2)) return RECOG_NO_KNOWLEDGE;
        if (recog_OnEdge(wk) && square_Distance(sk, wk) == 2) return RECOG_NO_KNOWLEDGE;
    }
    // The corner of the weak king's quadrant.
    const squareT corner = square_Make(square_Fyle(wk) <= 3 ? 0 : 7, square_Rank(wk) <= 3 ? 0 : 7);
    const int dc = square_Distance(wk, corner);
    const int dk = square_Distance(sk, wk);
    const int32_t score = KBBK_BASE + KBBK_CORNER_STEP * dc - KBBK_KING_STEP * dk;
    return strongToMove ? recogValue(RECOG_LOWER, score) : recogValue(RECOG_UPPER, -score);
}

// Bishop and knight against a bare king: a win (lower bound) that grows as
// the weak king nears a corner of the bishop's colour and the kings close in.
int32_t KBNK(const Position& pos) {
    const colorT strong = pos.MaterialCount[WB] == 1 && pos.MaterialCount[WN] == 1 ? WHITE : BLACK;
    const colorT weak = color_Flip(strong);
    const bool strongToMove = pos.SideToMove == strong;
    const squareT sk = recog_Orient(pos.PieceList[strong][0], strong);
    const squareT wk = recog_Orient(pos.PieceList[weak][0], strong);
    squareT b = pos.PieceList[strong][1];
    squareT n = pos.PieceList[strong][2];
    if (piece_Type(pos.PieceOn[b]) != BISHOP) {
        squareT t = b;
        b = n;
        n = t;
    }
    b = recog_Orient(b, strong);
    n = recog_Orient(n, strong);

    if (square_Adjacent(wk, b) || square_Adjacent(wk, n)) return RECOG_NO_KNOWLEDGE;
    if (!strongToMove && recog_OnEdge(wk) && square_Distance(sk, wk) == 2) return RECOG_NO_KNOWLEDGE;
    // Mate is only forced in a corner of the bishop's colour.
    const bool lightBishop = square_Color(b) == WHITE;
    const squareT c1 = lightBishop ? H1 : A1;
    const squareT c2 = lightBishop ? A8 : H8;
    const int d1 = square_Distance(wk, c1), d2 = square_Distance(wk, c2);
    const int dc = d1 < d2 ? d1 : d2;
    const int dk = square_Distance(sk, wk);
    const int32_t score = KBNK_BASE - KBNK_KING_STEP * dk - KBNK_CORNER_STEP * dc;
    return strongToMove ? recogValue(RECOG_LOWER, score) : recogValue(RECOG_UPPER, -score);
}

// Rook against bishop: drawn when the defending king sits safely beside its
// bishop away from the fatal corner, or is well placed in the open.
int32_t KRKB(const Position& pos) {
    const colorT strong = pos.MaterialCount[WR] == 1 ? WHITE : BLACK;
    const bool strongToMove = pos.SideToMove == strong;
    squareT sq[4];
    rookAgainstMinor(pos, strong, sq);
    const squareT sk = sq[0], wk = sq[1], r = sq[2], b = sq[3];

    if (square_Distance(sk, wk) <= 2) return RECOG_NO_KNOWLEDGE;
    const bool bishopBeside = square_Adjacent(b, wk);
    if (strongToMove) {
        if (bishopBeside && (wk == C2 || wk == C3 || wk == D3 || wk == D4)) return RECOG_DRAW;
        return RECOG_NO_KNOWLEDGE;
    }
    if (bishopBeside && wk != A1 && wk != B1) return RECOG_DRAW;
    if (recog_OnEdge(wk) || wk == B2 || square_Rank(r) == square_Rank(wk) || square_Fyle(r) == square_Fyle(wk))
        return RECOG_NO_KNOWLEDGE;
    return RECOG_DRAW;
}

// Rook against knight: drawn when the knight stays beside its king in the
// open, away from the edge where the knight gets cut off.
int32_t KRKN(const Position& pos) {
    const colorT strong = pos.MaterialCount[WR] == 1 ? WHITE : BLACK;
    const bool strongToMove = pos.SideToMove == strong;
    squareT sq[4];
    rookAgainstMinor(pos, strong, sq);
    const squareT sk = sq[0], wk = sq[1], r = sq[2], n = sq[3];

    const int dk = square_Distance(sk, wk);
    const bool knightBeside = square_Adjacent(n, wk);
    const bool rookOff = square_Rank(r) != square_Rank(wk) && square_Fyle(r) != square_Fyle(wk);
    if (strongToMove) {
        if (dk <= 2 || recog_OnEdge(wk) || wk == B2) return RECOG_NO_KNOWLEDGE;
        return knightBeside && rookOff ? RECOG_DRAW : RECOG_NO_KNOWLEDGE;
    }
    if (wk != A1 && wk != B1 && dk > 2 && knightBeside) return RECOG_DRAW;
    if (!recog_OnEdge(wk)) {
        if (wk == B2) return RECOG_NO_KNOWLEDGE;
        if (knightBeside && rookOff) return RECOG_DRAW;
    }
    if (wk == A1 || wk == B1 || wk == C1 || wk == B2 || square_Adjacent(n, sk)) return RECOG_NO_KNOWLEDGE;
    return knightBeside && rookOff ? RECOG_DRAW : RECOG_NO_KNOWLEDGE;
}

// Sends the position to the recognizer of its material signature.
int32_t Recognize(const Position& pos) {
    const uint32_t total = pos.SideCount[WHITE] + pos.SideCount[BLACK];
    const uint8_t* m = pos.MaterialCount;
    if (total > 6) return RECOG_NO_KNOWLEDGE;
    if (total <= 2) return RECOG_DRAW;

    if (total == 3) {
        if (m[WB] || m[WN] || m[BB] || m[BN]) return RECOG_DRAW;
        if (m[WP] || m[BP]) return KPK(pos);
        return RECOG_NO_KNOWLEDGE;
    }

    if (total == 4) {
        if (m[WP] == 1) {
            if (m[BQ]) return KQKP(pos);
            if (m[BR]) return KRKP(pos);
            if (m[BB] || m[BN]) return KMKP(pos);
            if (m[WB]) return KBPK(pos);
            return RECOG_NO_KNOWLEDGE;
        }
        if (m[BP] == 1) {
            if (m[WQ]) return KQKP(pos);
            if (m[WR]) return KRKP(pos);
            if (m[WB] || m[WN]) return KMKP(pos);
            if (m[BB]) return KBPK(pos);
            return RECOG_NO_KNOWLEDGE;
        }
        if (m[WB] == 2 || m[BB] == 2) return KBBK(pos);
        if ((m[WB] == 1 && m[WN] == 1) || (m[BB] == 1 && m[BN] == 1)) return KBNK(pos);
        if ((m[WR] == 1 && m[BB] == 1) || (m[BR] == 1 && m[WB] == 1)) return KRKB(pos);
        if ((m[WR] == 1 && m[BN] == 1) || (m[BR] == 1 && m[WN] == 1)) return KRKN(pos);
        if (m[WN] == 2 || m[BN] == 2 || (m[WB] + m[WN] == 1 && m[BB] + m[BN] == 1)) return minorPieceRule(pos);
        return RECOG_NO_KNOWLEDGE;
    }

    // Five or six pieces: a bishop with two or three pawns against a bare king.
    const int pawns = int(total) - 3;
    if ((m[WB] == 1 && m[WP] == pawns) || (m[BB] == 1 && m[BP] == pawns)) return KBPK(pos);
    return RECOG_NO_KNOWLEDGE;
}
