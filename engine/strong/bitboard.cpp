// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The attack tables. Leapers and pawns are computed by the compiler; the
// slider tables are filled at start-up from the rays, indexed by the magic
// multipliers below (or by PEXT), and the square-pair tables with them.
#include "engine/strong/bitboard.h"

#include <mutex>

namespace strong {

namespace {

struct Step {
    int dr, df;
};
constexpr Step RookSteps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Step BishopSteps[4] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr Step KnightSteps[8] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr Step KingSteps[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr bool onBoard(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }

// Walks each ray from s until the edge or the first occupied square, which
// is included.
constexpr Bitboard rays(const Step (&steps)[4], Square s, Bitboard occupied) {
    Bitboard out = 0;
    for (const Step& st : steps) {
        for (int r = rankOf(s) + st.dr, f = fileOf(s) + st.df; onBoard(r, f); r += st.dr, f += st.df) {
            out |= squareBB(makeSquare(f, r));
            if (occupied & squareBB(makeSquare(f, r))) break;
        }
    }
    return out;
}

template <int N>
constexpr Bitboard leaps(const Step (&steps)[N], Square s) {
    Bitboard out = 0;
    for (const Step& st : steps)
        if (onBoard(rankOf(s) + st.dr, fileOf(s) + st.df))
            out |= squareBB(makeSquare(fileOf(s) + st.df, rankOf(s) + st.dr));
    return out;
}

// The multipliers, one per square, each mapping every occupancy of the
// square's mask without collision to as many index bits as the mask has
// squares. Found once by a search over sparse random numbers from a fixed
// seed; the tests check every occupancy of every square against the rays.
// clang-format off
constexpr Bitboard RookMagics[64] = {
    0x4080001020400082, 0x004000200010004A, 0x8C80200010008008, 0x4A00060040102009,
    0x0200020008041020, 0x1A00011008020004, 0x04001881300A1408, 0x0200004082040031,
    0x10018000400080A0, 0x3008804000842001, 0x0011001108200040, 0x0101002008100501,
    0x1A00808004000800, 0x0020800200800401, 0x00E0800100020080, 0x000A000091004C02,
    0x0034838000304000, 0x0150014000402001, 0x00D1110020050040, 0x8080808010000800,
    0x0010808008000400, 0x9004808004000200, 0x400C010100020004, 0x00000200040050A1,
    0x1040400080208006, 0x4801008A00402200, 0x2200100080802000, 0x0200100080080081,
    0x0001051100080100, 0x2523000300040028, 0x000202C400010810, 0x1011000100054292,
    0x0020800101002044, 0x00D0002000400040, 0x4110001080802004, 0x2A00080084801000,
    0x1400800800800402, 0x1000800200800400, 0x0200100204000801, 0x0000208042000114,
    0x0000802040008002, 0x0680500020004000, 0xF02A001240860022, 0x0010090410010020,
    0x0000080004008080, 0x9144020004008080, 0x0020810810440012, 0x08084110804A0004,
    0x4020410020800500, 0x8900802000400080, 0x0408102000410100, 0x4000801000080080,
    0x0480080004008080, 0x0002201040040801, 0x0400100148620400, 0x400A040900608200,
    0x0D03884102003022, 0x000102400020801B, 0x20044020100A0082, 0x0AC4210090000409,
    0x8292004814201006, 0x3002008408100102, 0x0A0201024E881004, 0x1150084114008022,
};
constexpr Bitboard BishopMagics[64] = {
    0x000444040C040010, 0x110410508A008081, 0x1150A30A016150A0, 0x080404008980C000,
    0x8004042002210800, 0x4001040240111040, 0x8001081D10084004, 0x0440808048024000,
    0x8000480308080500, 0x2000084800840042, 0x00401010A2044102, 0x6010482084200088,
    0x0800011040860000, 0x2000408210400841, 0x0009141082282000, 0x0000124404092910,
    0x4020000420023244, 0x1808009111090400, 0x940A001008801900, 0x00142002020600C0,
    0x00140202010C0000, 0x4501000921884009, 0x001102020101A000, 0x0000950202888802,
    0x000410B040100110, 0xB190044010190218, 0x0000500085040280, 0x0001090008004100,
    0xA000840082020200, 0x0004848108080402, 0x001902E001082800, 0x00289080020600C0,
    0x000220A180504221, 0x1001100208900400, 0x0116010104100050, 0x0840C00808808200,
    0x0004010012440040, 0x0010021020121000, 0x0170820209404120, 0x0000840100204108,
    0x00C804421A226002, 0x40A1042120000410, 0x02A1082090000801, 0x4894042018000100,
    0x08820200A200CC00, 0x481200C102010900, 0x00901C8820808040, 0x410104090A001048,
    0x4104880842100272, 0x0006088084101001, 0x0004020500888004, 0x0210402084040044,
    0x0000802004240022, 0x000005681001000A, 0x0210640D04240040, 0x0008900428404022,
    0x0801090042200402, 0x0000102208020800, 0x1146601032013008, 0x0900100280420220,
    0x0000206008210100, 0x8002C00810040820, 0x0810101062009412, 0x0420021001002084,
};
// clang-format on

constexpr int RookEntries = 102400;  // the sum over the squares of 2 ^ mask size
constexpr int BishopEntries = 5248;

Bitboard RookAttackTable[RookEntries];
Bitboard BishopAttackTable[BishopEntries];
#ifdef TOLVANE_STRONG_PEXT
// The magic lookups of a PEXT build, kept for the tests only.
Bitboard MagicRookAttackTable[RookEntries];
Bitboard MagicBishopAttackTable[BishopEntries];
SliderSquare MagicRookTable[64];
SliderSquare MagicBishopTable[64];
#endif

// The mask of a square: its rays on the empty board without their last
// square, whose occupancy never changes the attacks.
Bitboard relevantMask(const Step (&steps)[4], Square s) {
    Bitboard mask = 0;
    for (const Step& st : steps) {
        for (int r = rankOf(s) + st.dr, f = fileOf(s) + st.df; onBoard(r + st.dr, f + st.df); r += st.dr, f += st.df)
            mask |= squareBB(makeSquare(f, r));
    }
    return mask;
}

// Fills one slider's tables: every subset of a square's mask (enumerated
// by the carry-rippler) gets its ray attacks at its index.
void fillSlider(const Step (&steps)[4], const Bitboard (&magics)[64], SliderSquare (&table)[64], Bitboard* store,
                bool byPext) {
    Bitboard* next = store;
    for (Square s = 0; s < 64; s++) {
        SliderSquare& t = table[s];
        t.mask = relevantMask(steps, s);
        t.magic = magics[s];
        t.shift = unsigned(64 - popCountSoftware(t.mask));
        t.attacks = next;
        Bitboard subset = 0;
        do {
            unsigned index = unsigned((subset * t.magic) >> t.shift);
#ifdef TOLVANE_STRONG_PEXT
            if (byPext) index = unsigned(_pext_u64(subset, t.mask));
#else
            (void)byPext;
#endif
            next[index] = rays(steps, s, subset);
            subset = (subset - t.mask) & t.mask;
        } while (subset);
        next += size_t(1) << (64 - t.shift);
    }
}

void fillPairs() {
    for (Square a = 0; a < 64; a++) {
        for (Square b = 0; b < 64; b++) {
            BetweenTable[a][b] = LineTable[a][b] = 0;
            if (a == b) continue;
            for (const auto* steps : {&BishopSteps, &RookSteps}) {
                if (!(rays(*steps, a, 0) & squareBB(b))) continue;
                LineTable[a][b] = (rays(*steps, a, 0) & rays(*steps, b, 0)) | squareBB(a) | squareBB(b);
                BetweenTable[a][b] = rays(*steps, a, squareBB(b)) & rays(*steps, b, squareBB(a));
            }
        }
    }
}

void fillAll() {
    fillSlider(RookSteps, RookMagics, RookTable, RookAttackTable, UsesPext);
    fillSlider(BishopSteps, BishopMagics, BishopTable, BishopAttackTable, UsesPext);
#ifdef TOLVANE_STRONG_PEXT
    fillSlider(RookSteps, RookMagics, MagicRookTable, MagicRookAttackTable, false);
    fillSlider(BishopSteps, BishopMagics, MagicBishopTable, MagicBishopAttackTable, false);
#endif
    fillPairs();
}

constexpr std::array<std::array<Bitboard, 64>, 2> buildPawnAttacks() {
    std::array<std::array<Bitboard, 64>, 2> t{};
    for (Square s = 0; s < 64; s++) {
        t[White][s] = pawnAttacksOf(White, squareBB(s));
        t[Black][s] = pawnAttacksOf(Black, squareBB(s));
    }
    return t;
}

template <int N>
constexpr std::array<Bitboard, 64> buildLeaps(const Step (&steps)[N]) {
    std::array<Bitboard, 64> t{};
    for (Square s = 0; s < 64; s++) t[s] = leaps(steps, s);
    return t;
}

constexpr std::array<Bitboard, 64> buildRays(const Step (&steps)[4]) {
    std::array<Bitboard, 64> t{};
    for (Square s = 0; s < 64; s++) t[s] = rays(steps, s, 0);
    return t;
}

}  // namespace

constinit const std::array<std::array<Bitboard, 64>, 2> pawnAttacks = buildPawnAttacks();
constinit const std::array<Bitboard, 64> knightAttacks = buildLeaps(KnightSteps);
constinit const std::array<Bitboard, 64> kingAttacks = buildLeaps(KingSteps);
constinit const std::array<Bitboard, 64> bishopRays = buildRays(BishopSteps);
constinit const std::array<Bitboard, 64> rookRays = buildRays(RookSteps);

Bitboard BetweenTable[64][64];
Bitboard LineTable[64][64];
SliderSquare BishopTable[64];
SliderSquare RookTable[64];

void initBitboards() {
    static std::once_flag once;
    std::call_once(once, fillAll);
}

namespace {
// Fills the tables before main, for any use that sets up no board first.
const bool filledBeforeMain = (initBitboards(), true);
}  // namespace

Bitboard slidingAttacksReference(PieceType type, Square s, Bitboard occupied) {
    Bitboard out = 0;
    if (type == Bishop || type == Queen) out |= rays(BishopSteps, s, occupied);
    if (type == Rook || type == Queen) out |= rays(RookSteps, s, occupied);
    return out;
}

#ifdef TOLVANE_STRONG_PEXT
Bitboard magicBishopAttacks(Square s, Bitboard occupied) {
    const SliderSquare& t = MagicBishopTable[s];
    return t.attacks[((occupied & t.mask) * t.magic) >> t.shift];
}
Bitboard magicRookAttacks(Square s, Bitboard occupied) {
    const SliderSquare& t = MagicRookTable[s];
    return t.attacks[((occupied & t.mask) * t.magic) >> t.shift];
}
#else
Bitboard magicBishopAttacks(Square s, Bitboard occupied) { return bishopAttacks(s, occupied); }
Bitboard magicRookAttacks(Square s, Bitboard occupied) { return rookAttacks(s, occupied); }
#endif

}  // namespace strong
