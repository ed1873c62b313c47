// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's evaluation. Each term is added for the colour it
// favours through one accumulator, which also counts it when a trace is
// asked for, so that the tuner sees exactly what the engine scores.
#include "engine/strong/eval.h"

#include <algorithm>

namespace strong_eval {

namespace {

using Bits = uint64_t;

constexpr Bits bit(int sq) { return Bits(1) << sq; }

// The number of squares in a set, without relying on a processor
// instruction the build may not target.
constexpr int popCount(Bits b) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((b * 0x0101010101010101ull) >> 56);
}

// Square sets by colour and square, seen from the colour's side.
struct SpanTables {
    Bits passedSpan[2][64];   // the file and its neighbours, ranks ahead
    Bits attackSpan[2][64];   // the neighbouring files, ranks ahead
    Bits fileAhead[2][64];    // the file, ranks ahead
    Bits supportSpan[2][64];  // the neighbouring files, this rank and behind
    Bits pawnAttacks[2][64];  // the squares a pawn on the square attacks
};

constexpr SpanTables Spans = [] {
    SpanTables t{};
    for (int c = 0; c < 2; c++) {
        for (int sq = 0; sq < 64; sq++) {
            const int r = sq / 8, f = sq % 8;
            const int rr = c == WHITE ? r : 7 - r;
            for (int s = 0; s < 64; s++) {
                const int sr = s / 8, sf = s % 8;
                const int srr = c == WHITE ? sr : 7 - sr;
                const int df = sf > f ? sf - f : f - sf;
                if (srr > rr && df <= 1) t.passedSpan[c][sq] |= bit(s);
                if (srr > rr && df == 1) t.attackSpan[c][sq] |= bit(s);
                if (srr > rr && df == 0) t.fileAhead[c][sq] |= bit(s);
                if (srr <= rr && df == 1) t.supportSpan[c][sq] |= bit(s);
                if (srr == rr + 1 && df == 1) t.pawnAttacks[c][sq] |= bit(s);
            }
        }
    }
    return t;
}();

constexpr int relativeRank(colorT c, squareT sq) { return c == WHITE ? sq / 8 : 7 - sq / 8; }
constexpr int foldedSquare(colorT c, squareT sq) {
    const int f = sq % 8;
    return relativeRank(c, sq) * 4 + (f < 4 ? f : 7 - f);
}
constexpr int stepForward(colorT c) { return c == WHITE ? 8 : -8; }

// Weights of one attacked square next to the enemy king, by piece type.
constexpr int KingAttackWeight[8] = {0, 0, 5, 3, 2, 2, 0, 0};
// Phase by piece type.
constexpr int PhaseWeight[8] = {0, 0, 4, 2, 1, 1, 0, 0};
// Non-pawn material in minor pieces' units, for the endgame scale.
constexpr int MinorUnits[8] = {0, 0, 9, 5, 3, 3, 0, 0};

template <bool TRACE>
struct Accumulator {
    const Weight* w;
    Trace* trace;
    int32_t mg[2] = {0, 0};
    int32_t eg[2] = {0, 0};

    void add(colorT c, int term, int n = 1) {
        mg[c] += w[term].mg * n;
        eg[c] += w[term].eg * n;
        if constexpr (TRACE) trace->count[term][c] = int16_t(trace->count[term][c] + n);
    }
};

// Squares a slider on sq reaches along direction D: the empty ones, and
// the first piece met. `reach` collects them.
template <directionT D>
inline void slide(const pieceT* board, squareT sq, Bits& reach) {
    const int edge = SquareEdge[sq][D];
    for (int s = sq; s != edge;) {
        s += DirectionOffset[D];
        reach |= bit(s);
        if (board[s] != EMPTY) break;
    }
}

// The squares reached along the given directions.
template <directionT... Directions>
inline Bits reach(const pieceT* board, squareT sq) {
    Bits r = 0;
    (slide<Directions>(board, sq, r), ...);
    return r;
}

inline Bits diagonalReach(const pieceT* board, squareT sq) {
    return reach<UP_LEFT, UP_RIGHT, DOWN_LEFT, DOWN_RIGHT>(board, sq);
}
inline Bits straightReach(const pieceT* board, squareT sq) { return reach<UP, DOWN, LEFT, RIGHT>(board, sq); }

// The squares a knight on each square reaches, and each square with its
// neighbours (a king's squares).
struct StepTables {
    Bits knight[64];
    Bits zone[64];
};

constexpr StepTables Steps = [] {
    StepTables t{};
    for (int sq = 0; sq < 64; sq++) {
        for (const squareT* s = KnightHops[sq]; *s != NO_SQUARE; s++) t.knight[sq] |= bit(*s);
        t.zone[sq] = bit(sq);
        for (const squareT* s = KingSteps[sq]; *s != NO_SQUARE; s++) t.zone[sq] |= bit(*s);
    }
    return t;
}();

inline Bits knightReach(squareT sq) { return Steps.knight[sq]; }
inline Bits kingZone(squareT sq) { return Steps.zone[sq]; }

// The wrong bishop: a side with a bishop and pawns on one rook file only,
// whose promotion square the bishop cannot cover, while the other king
// holds that corner, cannot win.
bool wrongBishopDraw(const Position& pos, colorT c, Bits pawns) {
    const colorT e = color_Flip(c);
    const uint8_t* count = pos.MaterialCount;
    if (count[piece_Make(c, BISHOP)] != 1 || pos.SideCount[c] != 2u + count[piece_Make(c, PAWN)]) return false;
    if (pos.SideCount[e] != 1u + count[piece_Make(e, PAWN)]) return false;
    constexpr Bits FILE_A = 0x0101010101010101ull, FILE_H = FILE_A << 7;
    int f;
    if ((pawns & ~FILE_A) == 0) f = 0;
    else if ((pawns & ~FILE_H) == 0) f = 7;
    else return false;
    const squareT corner = square_Make(fyleT(f), rankT(c == WHITE ? 7 : 0));
    if (pos.CountOnSquareColor[piece_Make(c, BISHOP)][square_Color(corner)] != 0) return false;
    return square_Distance(pos.PieceList[e][0], corner) <= 1;
}

template <bool TRACE>
int32_t evaluate(const Position& pos, const Weight* weights, Trace* trace, PawnCache* cache) {
    Accumulator<TRACE> acc{weights, trace};
    const pieceT* board = pos.PieceOn;
    const uint8_t* count = pos.MaterialCount;

    // Pawns and the squares they attack, and the occupied squares.
    Bits pawns[2] = {0, 0}, pawnAttacks[2] = {0, 0}, occupied[2] = {0, 0};
    for (colorT c = WHITE; c <= BLACK; c++) {
        const pieceT pawn = piece_Make(c, PAWN);
        for (uint32_t n = 0; n < pos.SideCount[c]; n++) {
            const squareT sq = pos.PieceList[c][n];
            occupied[c] |= bit(sq);
            if (board[sq] == pawn) {
                pawns[c] |= bit(sq);
                pawnAttacks[c] |= Spans.pawnAttacks[c][sq];
            }
        }
    }
    const Bits all = occupied[WHITE] | occupied[BLACK];
    const squareT kings[2] = {pos.PieceList[WHITE][0], pos.PieceList[BLACK][0]};
    const Bits zones[2] = {kingZone(kings[WHITE]), kingZone(kings[BLACK])};

    int phase = 0;
    int attackUnits[2] = {0, 0};  // against each colour's king
    for (colorT c = WHITE; c <= BLACK; c++) {
        const colorT e = color_Flip(c);
        const Bits safe = ~occupied[c] & ~pawnAttacks[e];
        for (uint32_t n = 0; n < pos.SideCount[c]; n++) {
            const squareT sq = pos.PieceList[c][n];
            const pieceT type = piece_Type(board[sq]);
            acc.add(c, MATERIAL + type);
            acc.add(c, SQUARE + type * 32 + foldedSquare(c, sq));
            phase += PhaseWeight[type];
            if (type == PAWN || type == KING) continue;
            if (pawnAttacks[e] & bit(sq)) acc.add(e, PAWN_THREAT + type);
            Bits reach;
            switch (type) {
            case KNIGHT:
                reach = knightReach(sq);
                acc.add(c, KNIGHT_MOBILITY + popCount(reach & safe));
                break;
            case BISHOP:
                reach = diagonalReach(board, sq);
                acc.add(c, BISHOP_MOBILITY + popCount(reach & safe));
                break;
            case ROOK:
                reach = straightReach(board, sq);
                acc.add(c, ROOK_MOBILITY + popCount(reach & safe));
                break;
            default:
                reach = diagonalReach(board, sq) | straightReach(board, sq);
                acc.add(c, QUEEN_MOBILITY + popCount(reach & safe));
                break;
            }
            attackUnits[e] += KingAttackWeight[type] * popCount(reach & zones[e]);

            if (type == KNIGHT || type == BISHOP) {
                const int rr = relativeRank(c, sq);
                if (rr >= 3 && rr <= 5 && (pawnAttacks[c] & bit(sq)) && !(Spans.attackSpan[c][sq] & pawns[e]))
                    acc.add(c, type == KNIGHT ? KNIGHT_OUTPOST : BISHOP_OUTPOST);
            } else if (type == ROOK) {
                const int f = sq % 8;
                if (pos.CountOnFyle[piece_Make(c, PAWN)][f] == 0)
                    acc.add(c, pos.CountOnFyle[piece_Make(e, PAWN)][f] == 0 ? ROOK_OPEN_FILE : ROOK_HALF_OPEN_FILE);
                if (relativeRank(c, sq) == 6) acc.add(c, ROOK_ON_SEVENTH);
            }
        }
        if (count[piece_Make(c, BISHOP)] >= 2) acc.add(c, BISHOP_PAIR);
    }

    // The pawn structure: the terms of the pawns alone come from the cache
    // when it has them; the passed pawns' terms that depend on other pieces
    // are added each time.
    Bits passedPawns = 0;
    PawnEntry* slot = nullptr;
    const uint16_t pawnCounts = uint16_t(count[WP] * 16 + count[BP]);
    if constexpr (!TRACE) {
        if (cache != nullptr) slot = &cache->entries[pos.PawnHashKey & (PawnCache::SIZE - 1)];
    }
    if (slot != nullptr && slot->key == pos.PawnHashKey && slot->counts == pawnCounts) {
        acc.mg[WHITE] += slot->mg;
        acc.eg[WHITE] += slot->eg;
        passedPawns = slot->passed;
    } else {
        Accumulator<TRACE> structure{weights, trace};
        for (colorT c = WHITE; c <= BLACK; c++) {
            const colorT e = color_Flip(c);
            const pieceT ownPawn = piece_Make(c, PAWN);
            for (Bits b = pawns[c]; b != 0; b &= b - 1) {
                const squareT sq = squareT(__builtin_ctzll(b));
                const int f = sq % 8, rr = relativeRank(c, sq);
                const squareT stop = squareT(sq + stepForward(c));
                const bool isolated = (f == 0 || pos.CountOnFyle[ownPawn][f - 1] == 0) &&
                                      (f == 7 || pos.CountOnFyle[ownPawn][f + 1] == 0);
                const bool doubled = (Spans.fileAhead[c][sq] & pawns[c]) != 0;
                if (doubled) structure.add(c, DOUBLED_PAWN);
                if (isolated) structure.add(c, ISOLATED_PAWN);
                const bool guarded = (Spans.pawnAttacks[e][sq] & pawns[c]) != 0;
                const bool besideOne = ((f > 0 && (pawns[c] & bit(sq - 1))) || (f < 7 && (pawns[c] & bit(sq + 1))));
                if (guarded || besideOne) structure.add(c, CONNECTED_PAWN + rr);
                const bool passed = !doubled && !(Spans.passedSpan[c][sq] & pawns[e]);
                if (!isolated && !passed && !(Spans.supportSpan[c][sq] & pawns[c]) && (pawnAttacks[e] & bit(stop)))
                    structure.add(c, BACKWARD_PAWN);
                if (passed) {
                    structure.add(c, PASSED_PAWN + rr);
                    passedPawns |= bit(sq);
                }
            }
        }
        const int32_t mg = structure.mg[WHITE] - structure.mg[BLACK];
        const int32_t eg = structure.eg[WHITE] - structure.eg[BLACK];
        acc.mg[WHITE] += mg;
        acc.eg[WHITE] += eg;
        if (slot != nullptr) *slot = {passedPawns, pos.PawnHashKey, mg, eg, pawnCounts};
    }
    for (colorT c = WHITE; c <= BLACK; c++) {
        const colorT e = color_Flip(c);
        for (Bits b = passedPawns & pawns[c]; b != 0; b &= b - 1) {
            const squareT sq = squareT(__builtin_ctzll(b));
            const int rr = relativeRank(c, sq);
            const squareT stop = squareT(sq + stepForward(c));
            if (all & bit(stop)) acc.add(c, PASSED_BLOCKED + rr);
            acc.add(c, PASSED_OWN_KING + rr, square_Distance(kings[c], stop));
            acc.add(c, PASSED_ENEMY_KING + rr, square_Distance(kings[e], stop));
        }
    }

    // The kings: the pawns in front of them and the attacks on their squares.
    for (colorT c = WHITE; c <= BLACK; c++) {
        const colorT e = color_Flip(c);
        const squareT k = kings[c];
        const int kr = relativeRank(c, k), kf = k % 8;
        if (kr <= 1) {
            for (int f = std::max(kf - 1, 0); f <= std::min(kf + 1, 7); f++) {
                const squareT one = square_Make(fyleT(f), rankT(c == WHITE ? kr + 1 : 7 - kr - 1));
                const squareT two = squareT(one + stepForward(c));
                if (pawns[c] & bit(one)) acc.add(c, KING_SHELTER + 0);
                else if (pawns[c] & bit(two)) acc.add(c, KING_SHELTER + 1);
                else acc.add(c, KING_SHELTER + 2);
            }
        }
        acc.add(e, KING_ATTACK + std::min(attackUnits[c], KING_ATTACK_SIZE - 1));
    }

    acc.add(pos.SideToMove, TEMPO);

    // The endgame part is scaled down where the side ahead cannot win or
    // rarely wins.
    phase = std::min(phase, FULL_PHASE);
    const int mg = acc.mg[WHITE] - acc.mg[BLACK];
    int eg = acc.eg[WHITE] - acc.eg[BLACK];
    int scale = FULL_SCALE;
    const colorT strong = eg >= 0 ? WHITE : BLACK, weak = color_Flip(strong);
    int units[2] = {0, 0};
    for (pieceT type = QUEEN; type <= KNIGHT; type++)
        for (colorT c = WHITE; c <= BLACK; c++) units[c] += MinorUnits[type] * count[piece_Make(c, type)];
    if (count[piece_Make(strong, PAWN)] == 0 && units[strong] - units[weak] <= 3) {
        scale = FULL_SCALE / 8;
    } else if (wrongBishopDraw(pos, strong, pawns[strong])) {
        scale = 0;
    } else if (count[WB] == 1 && count[BB] == 1 && units[WHITE] == 3 && units[BLACK] == 3 &&
               pos.CountOnSquareColor[WB][WHITE] != pos.CountOnSquareColor[BB][WHITE]) {
        scale = FULL_SCALE / 2;  // bishops of opposite colours, nothing else
    }
    if constexpr (TRACE) {
        trace->phase = phase;
        trace->scale = scale;
    }
    eg = eg * scale / FULL_SCALE;
    const int32_t v = (mg * phase + eg * (FULL_PHASE - phase)) / FULL_PHASE;
    return pos.SideToMove == WHITE ? v : -v;
}

}  // namespace

int32_t Evaluate(const Position& pos, const Weight* weights, Trace* trace, PawnCache* cache) {
    if (trace != nullptr) {
        *trace = Trace{};
        return evaluate<true>(pos, weights, trace, nullptr);
    }
    return evaluate<false>(pos, weights, nullptr, cache);
}

}  // namespace strong_eval
