// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The pawn structure and its hash table: the terms on worked positions, the
// rule of the square in pawn endings, and the cache against fresh results.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/mirror.h"
#include "support/testutil.h"

namespace {

bool SameResult(const PawnTableEntry& a, const PawnTableEntry& b) {
    return a.key == b.key && a.lock == b.lock && a.score == b.score && a.stormQueenSide == b.stormQueenSide &&
           a.stormKingSide == b.stormKingSide && a.passedFiles[0] == b.passedFiles[0] &&
           a.passedFiles[1] == b.passedFiles[1];
}

class PawnStructure : public ::testing::Test {
protected:
    // Sets the engine's search position and returns its pawn record.
    PawnTableEntry Evaluate(const Position& pos) {
        engine.SetPosition(&pos);
        PawnTableEntry e;
        engine.Worker().ScorePawnStructure(&e);
        return e;
    }
    PawnTableEntry Evaluate(const char* white, const char* black, colorT toMove) {
        Position pos;
        EXPECT_TRUE(Place(pos, white, black, toMove));
        return Evaluate(pos);
    }
    uint32_t SlotOf(uint32_t key) const { return key % engine.NumPawnTableEntries(); }
    bool TableIsEmpty() const {
        for (uint32_t i = 0; i < engine.NumPawnTableEntries(); i++)
            if (engine.Worker().pawnTable[i].key != 0) return false;
        return true;
    }
    Engine engine;
};

TEST_F(PawnStructure, StartPosition) {
    Position pos;
    pos.StdStart();
    PawnTableEntry e = Evaluate(pos);
    EXPECT_EQ(e.key, pos.PawnHashKey);
    // 4 white pawns on light squares, 4 black pawns on dark squares, 8 and 8.
    EXPECT_EQ(e.lock, 4u * 4096 + 4 * 256 + 8 * 16 + 8);
    EXPECT_EQ(e.score, 0);
    EXPECT_EQ(e.stormQueenSide, 0);
    EXPECT_EQ(e.stormKingSide, 0);
    EXPECT_EQ(e.passedFiles[WHITE], 0);
    EXPECT_EQ(e.passedFiles[BLACK], 0);
}

struct PawnCase {
    const char* white;
    const char* black;
    colorT toMove;
    int score;
    int passedWhite;
    int passedBlack;
    const char* why;
};

void PrintTo(const PawnCase& c, std::ostream* os) {
    *os << "W: " << c.white << " / B: " << c.black << (c.toMove == WHITE ? " wtm" : " btm");
}

class PawnCases : public PawnStructure, public ::testing::WithParamInterface<PawnCase> {};

// Each case as given and as its colour-mirrored twin (score negated, passed
// files exchanged).
TEST_P(PawnCases, ScoreAndPassedFiles) {
    const PawnCase& c = GetParam();
    Position pos, twin;
    ASSERT_TRUE(Place(pos, c.white, c.black, c.toMove));
    PawnTableEntry e = Evaluate(pos);
    EXPECT_EQ(e.score, c.score) << c.why;
    EXPECT_EQ(e.passedFiles[WHITE], c.passedWhite) << c.why;
    EXPECT_EQ(e.passedFiles[BLACK], c.passedBlack) << c.why;
    MirrorPosition(pos, twin);
    PawnTableEntry m = Evaluate(twin);
    EXPECT_EQ(m.score, -c.score) << "mirrored: " << c.why;
    EXPECT_EQ(m.passedFiles[WHITE], c.passedBlack) << "mirrored: " << c.why;
    EXPECT_EQ(m.passedFiles[BLACK], c.passedWhite) << "mirrored: " << c.why;
}

const PawnCase kPawnCases[] = {
    // a2 passed, isolated-free, connected (1 = 0 + 1): 10 * 3/4 = 7, * 3/2 = 10;
    // b2 passed 10; c4 square value 6, passed 25, not connected (3 != 1 + 1).
    {"Ke1 Pa2 Pb2 Pc4", "Ke8 Nb8", WHITE, 51, 0x07, 0, "three passed pawns"},
    {"Ke1 Pa2 Pb2 Pc4", "Ke8", WHITE, 51, 0x07, 0, "the same in a pawn ending: no runner"},
    // d2 -4, d3 +4; doubled -16; isolated -48 on a file without black pawns;
    // passed on rank index 2: 15 * 3/4 = 11.
    {"Ke1 Pd2 Pd3", "Ke8 Nb8", WHITE, -53, 0x08, 0, "doubled and isolated, passed"},
    // isolated -32 with a black d-pawn (itself -4 and isolated -16), none passed.
    {"Ke1 Pd2 Pd3", "Ke8 Nb8 Pd7", WHITE, -28, 0, 0, "doubled and isolated, blocked"},
    // d2: -4, backward -20, passed 10 connected to the empty c-file -> 15;
    // e4: +8, passed 25.
    {"Ke1 Pd2 Pe4", "Ke8 Nb8", WHITE, 24, 0x18, 0, "backward, connected by rule"},
    // A black pawn on the backward pawn's file: -10 only, nothing passed
    // (white -4 + 8 - 10); black d7 -4 and isolated -16 (never also backward).
    {"Ke1 Pd2 Pe4", "Ke8 Nb8 Pd7", WHITE, 14, 0, 0, "backward against a blocked file"},
    // The rule of the square: a6 runs home (2 moves against 7): 40 + 500.
    {"Ke1 Pa6", "Kh8", WHITE, 540, 0x01, 0, "unstoppable pawn, its side to move"},
    {"Ke1 Pa6", "Kh8", BLACK, 540, 0x01, 0, "unstoppable even a tempo down"},
    {"Ke1 Pa6", "Kb7", WHITE, 40, 0x01, 0, "the defending king is in the square"},
    {"Ke1 Pa6", "Kh8 Nb8", WHITE, 40, 0x01, 0, "not a pawn ending: no rule of the square"},
    // Two white runners (a6 rank 5, then h3 rank 2) and a black one (d5,
    // rank 3): the last white one found counts, 2 against 3, no bonus.
    {"Kg8 Pa6 Ph3", "Kb2 Pd5", WHITE, 26, 0x81, 0x08, "the last runner overwrites"},
};
INSTANTIATE_TEST_SUITE_P(Worked, PawnCases, ::testing::ValuesIn(kPawnCases));

TEST_F(PawnStructure, StormTerms) {
    // White a2 b2 c2 at home (+12 each) and f4 g4 h4 advanced (-4 each):
    // 24 towards a king-side king, -24 read with the files mirrored; Black's
    // unmoved pawns balance to 0 either way.
    PawnTableEntry e = Evaluate("Kb1 Pa2 Pb2 Pc2 Pf4 Pg4 Ph4", "Kg8 Nb8 Pa7 Pb7 Pc7 Pf7 Pg7 Ph7", WHITE);
    EXPECT_EQ(e.stormQueenSide, 24);
    EXPECT_EQ(e.stormKingSide, -24);
    EXPECT_EQ(e.score, 6 + 4 + 2);  // the square values of f4, g4, h4
}

TEST_F(PawnStructure, TableSizes) {
    EXPECT_EQ(engine.NumPawnTableEntries(), 64u);  // the constructor's 1 kilobyte
    engine.SetPawnTableKilobytes(1024);
    EXPECT_EQ(engine.NumPawnTableEntries(), 65536u);
    EXPECT_TRUE(TableIsEmpty());
    engine.SetPawnTableKilobytes(4096);
    EXPECT_EQ(engine.NumPawnTableEntries(), 262144u);
    EXPECT_TRUE(TableIsEmpty());
    engine.SetPawnTableKilobytes(0);
    EXPECT_EQ(engine.NumPawnTableEntries(), 0u);
    EXPECT_EQ(engine.Worker().pawnTable, nullptr);
    // Without a table every structure is computed afresh.
    Position pos;
    pos.StdStart();
    EXPECT_EQ(Evaluate(pos).score, 0);
    EXPECT_EQ(Evaluate("Ke1 Pd2 Pd3", "Ke8 Nb8", WHITE).score, -53);
}

// Stores the result in its slot, and reads it back from there.
TEST_F(PawnStructure, ResultIsStoredAndRead) {
    Position pos;
    ASSERT_TRUE(Place(pos, "Ke1 Pd2 Pd3", "Ke8 Nb8", WHITE));
    PawnTableEntry e = Evaluate(pos);
    const PawnTableEntry& slot = engine.Worker().pawnTable[SlotOf(pos.PawnHashKey)];
    EXPECT_TRUE(SameResult(slot, e));

    // A slot with this key and lock is taken as it stands.
    engine.Worker().pawnTable[SlotOf(pos.PawnHashKey)].score = 1234;
    EXPECT_EQ(Evaluate(pos).score, 1234);
}

// An entry with the same key and another lock belongs to another structure:
// it is ignored and replaced.
TEST_F(PawnStructure, DifferentLocksNeverShare) {
    Position pos;
    ASSERT_TRUE(Place(pos, "Ke1 Pd2 Pd3", "Ke8 Nb8", WHITE));
    PawnTableEntry fresh = Evaluate(pos);
    PawnTableEntry& slot = engine.Worker().pawnTable[SlotOf(pos.PawnHashKey)];
    slot.lock ^= 1;
    slot.score = 1234;
    PawnTableEntry again = Evaluate(pos);
    EXPECT_TRUE(SameResult(again, fresh));
    EXPECT_TRUE(SameResult(slot, fresh));
}

// Pure pawn endings neither read nor write the table.
TEST_F(PawnStructure, PawnEndingsBypassTheTable) {
    Position pos;
    ASSERT_TRUE(Place(pos, "Ke1 Pa6", "Kh8", WHITE));
    PawnTableEntry e = Evaluate(pos);
    EXPECT_EQ(e.score, 540);
    EXPECT_TRUE(TableIsEmpty());
    PawnTableEntry& slot = engine.Worker().pawnTable[SlotOf(pos.PawnHashKey)];
    slot = e;
    slot.score = 1234;
    EXPECT_EQ(Evaluate(pos).score, 540);
    EXPECT_EQ(slot.score, 1234);
}

// Two structures of one slot: the later always replaces the earlier.
TEST_F(PawnStructure, NoReplacementPolicy) {
    Position start;
    start.StdStart();
    auto children = Successors(start);
    const Position* first = nullptr;
    const Position* second = nullptr;
    for (size_t i = 0; i < children.size() && !second; i++)
        for (size_t j = i + 1; j < children.size(); j++)
            if (children[i]->PawnHashKey != children[j]->PawnHashKey &&
                SlotOf(children[i]->PawnHashKey) == SlotOf(children[j]->PawnHashKey)) {
                first = children[i].get();
                second = children[j].get();
                break;
            }
    if (!second) GTEST_SKIP() << "no two start successors share a slot of 64";
    Evaluate(*first);
    PawnTableEntry e = Evaluate(*second);
    EXPECT_TRUE(SameResult(engine.Worker().pawnTable[SlotOf(first->PawnHashKey)], e));
}

// The cached result equals a fresh computation, for every table size from
// the smallest (64 entries) to the masked 262144, over the perft positions
// and their successors visited twice.
TEST(PawnTable, CachedEqualsFresh) {
    std::vector<std::unique_ptr<Position>> positions;
    for (const PerftLine& pc : ReadPerftFile(DataPath("perft.epd"))) {
        auto pos = std::make_unique<Position>();
        ASSERT_EQ(SetFEN(*pos, pc.fen.c_str()), OK) << pc.fen;
        for (auto& child : Successors(*pos)) positions.push_back(std::move(child));
        positions.push_back(std::move(pos));
    }
    ASSERT_GT(positions.size(), 1000u);

    auto fresh = std::make_unique<Engine>();
    fresh->SetPawnTableKilobytes(0);
    std::vector<PawnTableEntry> expected;
    for (auto& pos : positions) {
        fresh->SetPosition(pos.get());
        PawnTableEntry e;
        fresh->Worker().ScorePawnStructure(&e);
        expected.push_back(e);
    }

    for (uint32_t kb : {1u, 2u, 37u, 4096u}) {
        auto engine = std::make_unique<Engine>();
        engine->SetPawnTableKilobytes(kb);
        int hits = 0;
        for (int pass = 0; pass < 2; pass++) {
            for (size_t i = 0; i < positions.size(); i++) {
                engine->SetPosition(positions[i].get());
                const uint32_t key = positions[i]->PawnHashKey;
                const PawnTableEntry before = engine->Worker().pawnTable[key % engine->NumPawnTableEntries()];
                PawnTableEntry e;
                engine->Worker().ScorePawnStructure(&e);
                ASSERT_TRUE(SameResult(e, expected[i])) << "size " << kb << " KB, position " << i;
                if (before.key == e.key && before.lock == e.lock) hits++;
            }
        }
        EXPECT_GT(hits, 0) << kb;
    }
}

}  // namespace
