// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Pawn structure: the pawn square table, doubled, isolated, backward and
// passed pawns, the pawn-storm terms for opposite-wing kings and the files of
// passed pawns. The result depends on the pawns alone (except in pure pawn
// endings), so it is cached in a direct-mapped table keyed by the pawn hash.
#include "engine/engine.h"

namespace {

// Tables are written from the side's own point of view: the first row is its
// eighth rank, the last row its first rank; files a to h.
// clang-format off
constexpr int PawnSquareTable[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
      4,   8,  12,  16,  16,  12,   8,   4,
      4,   8,  12,  16,  16,  12,   8,   4,
      3,   6,   9,  12,  12,   9,   6,   3,
      2,   4,   6,   8,   8,   6,   4,   2,
      1,   2,   3,   4,   4,   3,   2,   1,
      0,   0,   0,  -4,  -4,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
};
// clang-format on

// clang-format off
constexpr int PawnStormTable[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   2,   2,   2,   2,
      0,   0,   0,   0,   4,   2,   2,   2,
      0,   0,   0,   4,   6,   0,   0,   0,
      4,   4,   4,   4,   4,  -4,  -4,  -4,
      8,   8,   8,   0,   0,  -8,  -8,  -8,
     12,  12,  12,   0,   0, -12, -12, -12,
      0,   0,   0,   0,   0,   0,   0,   0,
};
// clang-format on
// Passed pawn bonus by relative rank (counted from the pawn's own first rank).
constexpr int PassedPawnBonus[8] = {0, 10, 15, 25, 50, 80, 120, 0};
// A passed pawn on an edge file or isolated keeps three quarters of its
// bonus; one beside or just ahead of a neighbour-file pawn gets half again.
constexpr int WEAK_PASSER_NUMERATOR = 3, WEAK_PASSER_DENOMINATOR = 4;
constexpr int CONNECTED_PASSER_NUMERATOR = 3, CONNECTED_PASSER_DENOMINATOR = 2;

// Penalties per doubled pawn, per isolated pawn (on a file the enemy has no
// pawn on, and on one it has) and per file's backward pawn (likewise).
constexpr int DOUBLED_PAWN_PENALTY = 8;
constexpr int ISOLATED_OPEN_PENALTY = 24;
constexpr int ISOLATED_PENALTY = 16;
constexpr int BACKWARD_OPEN_PENALTY = 20;
constexpr int BACKWARD_PENALTY = 10;

// In a pure pawn ending, a passed pawn the enemy king cannot catch, two
// ranks ahead of any such enemy pawn.
constexpr int UNSTOPPABLE_PAWN_BONUS = 500;

// The one table size that is a power of two gets a mask instead of a division.
constexpr uint32_t MASKED_TABLE_SIZE = 0x40000;

// The tables by colour and square: a white pawn on square s reads entry
// (7 - rank) * 8 + file, a black pawn entry rank * 8 + file; the second
// storm table reads the storm table with the files mirrored.
struct PawnTables {
    int square[2][64];
    int stormA[2][64];
    int stormB[2][64];
};

constexpr PawnTables ByColor = [] {
    PawnTables t{};
    for (int sq = 0; sq < 64; sq++) {
        const int rank = sq / 8, fyle = sq % 8;
        for (int c = 0; c < 2; c++) {
            const int row = c == WHITE ? 7 - rank : rank;
            t.square[c][sq] = PawnSquareTable[row * 8 + fyle];
            t.stormA[c][sq] = PawnStormTable[row * 8 + fyle];
            t.stormB[c][sq] = PawnStormTable[row * 8 + 7 - fyle];
        }
    }
    return t;
}();

inline int relativeRank(colorT c, squareT sq) { return c == WHITE ? square_Rank(sq) : 7 - square_Rank(sq); }

}  // namespace

// Sizes the pawn table in kilobytes of 16-byte entries. A size of 0 entries
// (or a failed allocation) leaves the engine without a pawn table: every
// pawn structure is then computed afresh.
void SearchWorker::SetPawnTableKilobytes(uint32_t kb) {
    uint32_t entries = (kb * 1024u) / uint32_t(sizeof(PawnTableEntry));
    pawnTable.reset();
    pawnTableSize = 0;
    if (entries == 0) return;
    pawnTable = allocateZeroed<PawnTableEntry>(entries);
    if (pawnTable) pawnTableSize = entries;
}

// Fills entry with the pawn structure of searchPos: its score (White's minus
// Black's), the two storm terms and the passed-pawn files of each colour.
void SearchWorker::ScorePawnStructure(PawnTableEntry* entry) {
    const Position& pos = searchPos;
    const uint8_t* material = pos.MaterialCount;

    entry->key = pos.PawnHashKey;
    entry->lock = uint32_t(pos.CountOnSquareColor[WP][WHITE]) * 4096 +
                  uint32_t(pos.CountOnSquareColor[BP][BLACK]) * 256 + uint32_t(material[WP]) * 16 +
                  uint32_t(material[BP]);
    entry->passedFiles[WHITE] = 0;
    entry->passedFiles[BLACK] = 0;

    // In a pure pawn ending the rule of the square makes the result depend
    // on the kings and the side to move, so the table is left alone.
    const bool pawnEnding = pos.SideCount[WHITE] - material[WP] == 1 && pos.SideCount[BLACK] - material[BP] == 1;
    PawnTableEntry* slot = nullptr;
    if (!pawnEnding && pawnTableSize > 0) {
        uint32_t k =
            pawnTableSize == MASKED_TABLE_SIZE ? entry->key & (MASKED_TABLE_SIZE - 1) : entry->key % pawnTableSize;
        slot = &pawnTable[k];
        if (slot->key == entry->key && slot->lock == entry->lock) {
            *entry = *slot;
            return;
        }
    }

    // Per-file summaries, indexed by file + 1 so that files -1 and 8 are
    // empty sentinels: pawn count, front (highest) and rear (lowest)
    // relative rank of the colour's pawns on the file.
    int count[2][10] = {};
    int front[2][10] = {};
    int rear[2][10];
    for (int c = 0; c < 2; c++)
        for (int f = 0; f < 10; f++) rear[c][f] = 7;

    int score[2] = {0, 0};
    int stormA[2] = {0, 0};  // own king on the queen side, storming the king side
    int stormB[2] = {0, 0};  // the same with the files mirrored
    for (colorT c = WHITE; c <= BLACK; c++) {
        const pieceT pawn = piece_Make(c, PAWN);
        for (uint32_t n = 0; n < pos.SideCount[c]; n++) {
            squareT sq = pos.PieceList[c][n];
            if (pos.PieceOn[sq] != pawn) continue;
            int f = square_Fyle(sq);
            int r = relativeRank(c, sq);
            score[c] += ByColor.square[c][sq];
            stormA[c] += ByColor.stormA[c][sq];
            stormB[c] += ByColor.stormB[c][sq];
            count[c][f + 1]++;
            if (r > front[c][f + 1]) front[c][f + 1] = r;
            if (r < rear[c][f + 1]) rear[c][f + 1] = r;
        }
    }

    int unstoppable[2] = {0, 0};
    for (colorT c = WHITE; c <= BLACK; c++) {
        const colorT e = color_Flip(c);
        for (int f = 0; f < 8; f++) {
            const int x = f + 1;  // index of file f in the summaries
            const int n = count[c][x];
            if (n == 0) continue;

            // Doubled pawns block each other.
            if (n > 1) score[c] -= DOUBLED_PAWN_PENALTY * n;

            // Isolated pawns have no neighbour to defend them; worse on a
            // file the enemy cannot block with a pawn of its own.
            const bool isolated = count[c][x - 1] == 0 && count[c][x + 1] == 0;
            if (isolated) score[c] -= (count[e][x] == 0 ? ISOLATED_OPEN_PENALTY : ISOLATED_PENALTY) * n;

            // Backward: the rearmost pawn of the file lags behind both
            // neighbour files, so no pawn can ever protect it. Once per file.
            if (!isolated && rear[c][x] < rear[c][x - 1] && rear[c][x] < rear[c][x + 1])
                score[c] -= count[e][x] == 0 ? BACKWARD_OPEN_PENALTY : BACKWARD_PENALTY;

            // Passed: no enemy pawn ahead of the front pawn on this file or
            // a neighbour file. Enemy rear ranks are in the enemy's counting.
            const int r = front[c][x];
            if (r < 7 - rear[e][x - 1] || r < 7 - rear[e][x] || r < 7 - rear[e][x + 1]) continue;
            int w = PassedPawnBonus[r];
            if (f == 0 || f == 7 || isolated) w = (WEAK_PASSER_NUMERATOR * w) / WEAK_PASSER_DENOMINATOR;
            if (!isolated && (r == front[c][x - 1] + 1 || r == front[c][x + 1] + 1))
                w = (CONNECTED_PASSER_NUMERATOR * w) / CONNECTED_PASSER_DENOMINATOR;
            score[c] += w;
            entry->passedFiles[c] |= uint8_t(1 << f);

            // The rule of the square: the enemy king cannot catch the pawn.
            if (pawnEnding) {
                squareT q = square_Make(fyleT(f), c == WHITE ? 7 : 0);
                squareT p = square_Make(fyleT(f), rankT(c == WHITE ? r : 7 - r));
                squareT k = pos.PieceList[e][0];
                int tempo = c != pos.SideToMove ? 1 : 0;
                if (square_Distance(p, q) + tempo < square_Distance(k, q)) unstoppable[c] = r;
            }
        }
    }

    entry->score = int16_t(score[WHITE] - score[BLACK]);
    entry->stormQueenSide = int16_t(stormA[WHITE] - stormB[BLACK]);
    entry->stormKingSide = int16_t(stormB[WHITE] - stormA[BLACK]);

    if (pawnEnding) {
        // A pawn that runs home unopposed, well ahead of any enemy runner.
        if (unstoppable[WHITE] > unstoppable[BLACK] + 1) entry->score += UNSTOPPABLE_PAWN_BONUS;
        else if (unstoppable[BLACK] > unstoppable[WHITE] + 1) entry->score -= UNSTOPPABLE_PAWN_BONUS;
        return;
    }
    if (slot != nullptr) *slot = *entry;  // always replace
}
