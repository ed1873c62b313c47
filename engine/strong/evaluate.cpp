// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's evaluation on the strong board, by bitboards. Each
// term is added for the colour it favours through one accumulator, which
// also counts it when a trace is asked for, so that the tuner sees exactly
// what the engine scores.
#include "engine/strong/evaluate.h"

#include <algorithm>

namespace strong {

namespace {

using namespace strong_eval;

// Square sets and numbers by colour and square, seen from the colour's side.
struct EvalTables {
    Bitboard passedSpan[2][64];   // the file and its neighbours, ranks ahead
    Bitboard attackSpan[2][64];   // the neighbouring files, ranks ahead
    Bitboard fileAhead[2][64];    // the file, ranks ahead
    Bitboard supportSpan[2][64];  // the neighbouring files, this rank and behind
    Bitboard neighbourFiles[8];   // the files beside the file
    uint8_t folded[2][64];        // the square's index in a square table
};

constexpr EvalTables Tables = [] {
    EvalTables t{};
    for (int c = 0; c < 2; c++) {
        for (Square sq = 0; sq < 64; sq++) {
            const int rr = relativeRank(c, sq), f = fileOf(sq);
            t.folded[c][sq] = uint8_t(rr * 4 + (f < 4 ? f : 7 - f));
            for (Square s = 0; s < 64; s++) {
                const int srr = relativeRank(c, s);
                const int df = fileOf(s) > f ? fileOf(s) - f : f - fileOf(s);
                if (srr > rr && df <= 1) t.passedSpan[c][sq] |= squareBB(s);
                if (srr > rr && df == 1) t.attackSpan[c][sq] |= squareBB(s);
                if (srr > rr && df == 0) t.fileAhead[c][sq] |= squareBB(s);
                if (srr <= rr && df == 1) t.supportSpan[c][sq] |= squareBB(s);
            }
        }
    }
    for (int f = 0; f < 8; f++) t.neighbourFiles[f] = (f > 0 ? fileBB(f - 1) : 0) | (f < 7 ? fileBB(f + 1) : 0);
    return t;
}();

constexpr int forward(Color c) { return c == White ? 8 : -8; }
constexpr int distance(Square a, Square b) {
    const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
    const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
    return df > dr ? df : dr;
}
// 0 for a light square, 1 for a dark one.
constexpr int squareShade(Square s) { return int((DarkSquares >> s) & 1); }

// Weights of one attacked square next to the enemy king, by piece type.
constexpr int KingAttackWeight[PieceTypeCount] = {0, 0, 2, 2, 3, 5, 0};

template <bool Traced>
struct Accumulator {
    const Weight* w;
    Trace* trace;
    int32_t mg = 0, eg = 0;  // White's less Black's

    // Inlined where the colour is a constant, so that its sign costs nothing.
    void add(Color c, int term, int n = 1) {
        const int signedN = c == White ? n : -n;
        mg += w[term].mg * signedN;
        eg += w[term].eg * signedN;
        if constexpr (Traced) trace->count[term][c] = int16_t(trace->count[term][c] + n);
    }
};

// What the terms of both sides share.
struct Context {
    Bitboard occupied;
    Bitboard pawns[2];
    Bitboard pawnGuard[2];  // the squares each side's pawns attack
    Bitboard zones[2];      // each king's square and its neighbours
    Square kings[2];
    int attackUnits[2];  // against each colour's king
};

// The squares of one colour's pieces of a type in its square table.
template <Color Us, PieceType Type, bool Traced>
void scoreSquares(Bitboard own, Accumulator<Traced>& acc) {
    for (Bitboard b = own; b != 0;) acc.add(Us, SQUARE + pieceIndex(Type) * 32 + Tables.folded[Us][popLsb(b)]);
}

// One colour's knights, bishops, rooks or queens: material, squares,
// mobility, the pawns attacking them, their attacks on the enemy king's
// squares, outposts and files.
template <Color Us, PieceType Type, bool Traced>
void scorePieces(const Board& board, Context& x, Accumulator<Traced>& acc) {
    constexpr Color Them = ~Us;
    constexpr int index = pieceIndex(Type);
    constexpr int mobility = Type == Knight   ? KNIGHT_MOBILITY
                             : Type == Bishop ? BISHOP_MOBILITY
                             : Type == Rook   ? ROOK_MOBILITY
                                              : QUEEN_MOBILITY;
    const Bitboard own = board.Pieces(Us, Type);
    if (own == 0) return;
    acc.add(Us, MATERIAL + index, board.Count(makePiece(Us, Type)));
    for (Bitboard b = own & x.pawnGuard[Them]; b != 0; b &= b - 1) acc.add(Them, PAWN_THREAT + index);
    const Bitboard safe = ~board.Pieces(Us) & ~x.pawnGuard[Them];
    for (Bitboard b = own; b != 0;) {
        const Square sq = popLsb(b);
        acc.add(Us, SQUARE + index * 32 + Tables.folded[Us][sq]);
        Bitboard reach;
        if constexpr (Type == Knight) reach = knightAttacks[sq];
        else if constexpr (Type == Bishop) reach = bishopAttacks(sq, x.occupied);
        else if constexpr (Type == Rook) reach = rookAttacks(sq, x.occupied);
        else reach = queenAttacks(sq, x.occupied);
        acc.add(Us, mobility + popCount(reach & safe));
        if (reach & x.zones[Them]) x.attackUnits[Them] += KingAttackWeight[Type] * popCount(reach & x.zones[Them]);
        if constexpr (Type == Knight || Type == Bishop) {
            const int rr = relativeRank(Us, sq);
            if (rr >= 3 && rr <= 5 && (x.pawnGuard[Us] & squareBB(sq)) && !(Tables.attackSpan[Us][sq] & x.pawns[Them]))
                acc.add(Us, Type == Knight ? KNIGHT_OUTPOST : BISHOP_OUTPOST);
        } else if constexpr (Type == Rook) {
            const Bitboard file = fileBB(fileOf(sq));
            if (!(x.pawns[Us] & file)) acc.add(Us, x.pawns[Them] & file ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE);
            if (relativeRank(Us, sq) == 6) acc.add(Us, ROOK_ON_SEVENTH);
        }
    }
}

// Everything of one colour's pieces, the king's attackers excepted.
template <Color Us, bool Traced>
void scoreSide(const Board& board, Context& x, Accumulator<Traced>& acc) {
    acc.add(Us, MATERIAL + pieceIndex(Pawn), board.Count(makePiece(Us, Pawn)));
    acc.add(Us, MATERIAL + pieceIndex(King));
    scoreSquares<Us, Pawn>(x.pawns[Us], acc);
    scoreSquares<Us, King>(squareBB(x.kings[Us]), acc);
    scorePieces<Us, Knight>(board, x, acc);
    scorePieces<Us, Bishop>(board, x, acc);
    scorePieces<Us, Rook>(board, x, acc);
    scorePieces<Us, Queen>(board, x, acc);
    if (board.Count(makePiece(Us, Bishop)) >= 2) acc.add(Us, BISHOP_PAIR);
}

// One colour's pawn-only terms; returns its passed pawns.
template <Color Us, bool Traced>
Bitboard scorePawns(const Context& x, Accumulator<Traced>& acc) {
    constexpr Color Them = ~Us;
    const Bitboard own = x.pawns[Us];
    Bitboard passed = 0;
    for (Bitboard b = own; b != 0;) {
        const Square sq = popLsb(b);
        const int f = fileOf(sq), rr = relativeRank(Us, sq);
        const bool isolated = !(own & Tables.neighbourFiles[f]);
        const bool doubled = (Tables.fileAhead[Us][sq] & own) != 0;
        if (doubled) acc.add(Us, DOUBLED_PAWN);
        if (isolated) acc.add(Us, ISOLATED_PAWN);
        const bool guarded = (pawnAttacks[Them][sq] & own) != 0;
        const bool besideOne = (own & Tables.neighbourFiles[f] & rankBB(rankOf(sq))) != 0;
        if (guarded || besideOne) acc.add(Us, CONNECTED_PAWN + rr);
        const bool isPassed = !doubled && !(Tables.passedSpan[Us][sq] & x.pawns[Them]);
        if (!isolated && !isPassed && !(Tables.supportSpan[Us][sq] & own) &&
            (x.pawnGuard[Them] & squareBB(sq + forward(Us))))
            acc.add(Us, BACKWARD_PAWN);
        if (isPassed) {
            acc.add(Us, PASSED_PAWN + rr);
            passed |= squareBB(sq);
        }
    }
    return passed;
}

// One colour's passed pawns by what stands in front of them and the
// kings' distances, its king's shelter, and the attacks on its king.
template <Color Us, bool Traced>
void scoreKingAndPassers(const Context& x, Bitboard passed, Accumulator<Traced>& acc) {
    constexpr Color Them = ~Us;
    for (Bitboard b = passed & x.pawns[Us]; b != 0;) {
        const Square sq = popLsb(b);
        const int rr = relativeRank(Us, sq);
        const Square stop = sq + forward(Us);
        if (x.occupied & squareBB(stop)) acc.add(Us, PASSED_BLOCKED + rr);
        acc.add(Us, PASSED_OWN_KING + rr, distance(x.kings[Us], stop));
        acc.add(Us, PASSED_ENEMY_KING + rr, distance(x.kings[Them], stop));
    }
    const Square k = x.kings[Us];
    const int kr = relativeRank(Us, k), kf = fileOf(k);
    if (kr <= 1) {
        const int rank = Us == White ? kr + 1 : 6 - kr;
        for (int f = std::max(kf - 1, 0); f <= std::min(kf + 1, 7); f++) {
            const Square one = makeSquare(f, rank);
            if (x.pawns[Us] & squareBB(one)) acc.add(Us, KING_SHELTER + 0);
            else if (x.pawns[Us] & squareBB(one + forward(Us))) acc.add(Us, KING_SHELTER + 1);
            else acc.add(Us, KING_SHELTER + 2);
        }
    }
    acc.add(Them, KING_ATTACK + std::min(x.attackUnits[Us], KING_ATTACK_SIZE - 1));
}

// The wrong bishop: a side with a bishop and pawns on one rook file only,
// whose promotion square the bishop cannot cover, while the other king
// holds that corner, cannot win.
bool wrongBishopDraw(const Board& board, Color c, Bitboard pawns) {
    const Color e = ~c;
    if (board.Count(makePiece(c, Bishop)) != 1 || popCount(board.Pieces(c)) != 2 + board.Count(makePiece(c, Pawn)))
        return false;
    if (popCount(board.Pieces(e)) != 1 + board.Count(makePiece(e, Pawn))) return false;
    int f;
    if ((pawns & ~FileABB) == 0) f = 0;
    else if ((pawns & ~FileHBB) == 0) f = 7;
    else return false;
    const Square corner = makeSquare(f, c == White ? 7 : 0);
    if (squareShade(lsb(board.Pieces(c, Bishop))) == squareShade(corner)) return false;
    return distance(board.KingSquare(e), corner) <= 1;
}

// Non-pawn material in minor pieces' units, for the endgame scale.
int minorUnits(const Board& board, Color c) {
    return 3 * (board.Count(makePiece(c, Knight)) + board.Count(makePiece(c, Bishop))) +
           5 * board.Count(makePiece(c, Rook)) + 9 * board.Count(makePiece(c, Queen));
}

template <bool Traced>
int evaluate(const Board& board, const Weight* weights, Trace* trace, PawnCache* cache) {
    Accumulator<Traced> acc{weights, trace};
    Context x;
    x.occupied = board.Pieces();
    for (Color c : {White, Black}) {
        x.pawns[c] = board.Pieces(c, Pawn);
        x.pawnGuard[c] = pawnAttacksOf(c, x.pawns[c]);
        x.kings[c] = board.KingSquare(c);
        x.zones[c] = kingAttacks[x.kings[c]] | squareBB(x.kings[c]);
        x.attackUnits[c] = 0;
    }
    scoreSide<White>(board, x, acc);
    scoreSide<Black>(board, x, acc);

    // The pawn structure: the terms of the pawns alone come from the cache
    // when it has them; the passed pawns' terms that depend on other pieces
    // are added each time.
    Bitboard passed;
    PawnEntry* slot = nullptr;
    const Key pawnKey = board.PawnKey();
    if constexpr (!Traced) {
        if (cache != nullptr) slot = &cache->entries[pawnKey & (PawnCache::Size - 1)];
    }
    if (slot != nullptr && slot->key == pawnKey) {
        acc.mg += slot->mg;
        acc.eg += slot->eg;
        passed = slot->passed;
    } else {
        Accumulator<Traced> structure{weights, trace};
        passed = scorePawns<White>(x, structure) | scorePawns<Black>(x, structure);
        acc.mg += structure.mg;
        acc.eg += structure.eg;
        if (slot != nullptr) *slot = {pawnKey, passed, structure.mg, structure.eg};
    }
    scoreKingAndPassers<White>(x, passed, acc);
    scoreKingAndPassers<Black>(x, passed, acc);
    acc.add(board.SideToMove(), TEMPO);

    // The endgame part is scaled down where the side ahead cannot win or
    // rarely wins.
    const int phase = std::min(board.Count(WhiteKnight) + board.Count(BlackKnight) + board.Count(WhiteBishop) +
                                   board.Count(BlackBishop) + 2 * (board.Count(WhiteRook) + board.Count(BlackRook)) +
                                   4 * (board.Count(WhiteQueen) + board.Count(BlackQueen)),
                               FULL_PHASE);
    const int mg = acc.mg;
    int eg = acc.eg;
    int scale = FULL_SCALE;
    const Color ahead = eg >= 0 ? White : Black, behind = ~ahead;
    const int units[2] = {minorUnits(board, White), minorUnits(board, Black)};
    if (board.Count(makePiece(ahead, Pawn)) == 0 && units[ahead] - units[behind] <= 3) {
        scale = FULL_SCALE / 8;
    } else if (wrongBishopDraw(board, ahead, x.pawns[ahead])) {
        scale = 0;
    } else if (board.Count(WhiteBishop) == 1 && board.Count(BlackBishop) == 1 && units[White] == 3 &&
               units[Black] == 3 &&
               squareShade(lsb(board.Pieces(White, Bishop))) != squareShade(lsb(board.Pieces(Black, Bishop)))) {
        scale = FULL_SCALE / 2;  // bishops of opposite colours, nothing else
    }
    if constexpr (Traced) {
        trace->phase = phase;
        trace->scale = scale;
    }
    eg = eg * scale / FULL_SCALE;
    const int v = (mg * phase + eg * (FULL_PHASE - phase)) / FULL_PHASE;
    return board.SideToMove() == White ? v : -v;
}

}  // namespace

int Evaluate(const Board& board, PawnCache* cache) { return evaluate<false>(board, Weights, nullptr, cache); }

int Evaluate(const Board& board, const Weight* weights, Trace* trace, PawnCache* cache) {
    if (trace != nullptr) {
        *trace = Trace{};
        return evaluate<true>(board, weights, trace, nullptr);
    }
    return evaluate<false>(board, weights, nullptr, cache);
}

}  // namespace strong
