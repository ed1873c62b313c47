// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering: the score bands of ScoreMoves, the killer slots and the
// history counters with their halving.
#include <gtest/gtest.h>

#include <memory>

#include "board/movelist.h"
#include "engine/engine.h"
#include "support/testutil.h"

namespace {

// White to move with an even exchange (Nxb5, defended by c6), a losing
// capture (Nxd5, defended by pawns), a losing queen capture (Qxf7+, defended
// by the king), an en passant capture (exd6) and quiet moves.
const char* const ORDERING_FEN = "6k1/5p2/2p1p3/1n1pP2Q/8/2N5/8/6K1 w - d6 0 1";

class OrderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Position pos;
        ASSERT_EQ(SetFEN(pos, ORDERING_FEN), OK);
        engine->SetPosition(&pos);
        for (auto& slots : engine->Worker().killerMove) {
            for (SimpleMove& k : slots) {
                k = SimpleMove{};
                k.From = NO_SQUARE;
            }
        }
        for (auto& row : engine->Worker().history) {
            for (int32_t& h : row) h = 0;
        }
    }

    // The generated move from -> to of the search position.
    SimpleMove Generated(const char* from, const char* to) {
        MoveList list;
        engine->Worker().searchPos.GenerateMoves(&list);
        for (uint32_t i = 0; i < list.Size(); i++) {
            if (list.Get(i).From == Sq(from) && list.Get(i).To == Sq(to)) return list.Get(i);
        }
        ADD_FAILURE() << "no move " << from << to;
        return SimpleMove{};
    }

    static SimpleMove Quiet(pieceT piece, const char* from, const char* to, int32_t score = 0) {
        SimpleMove m{};
        m.Piece = piece;
        m.From = Sq(from);
        m.To = Sq(to);
        m.Captured = EMPTY;
        m.Promotion = EMPTY;
        m.Score = score;
        return m;
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(OrderingTest, ScoreBands) {
    engine->Worker().ply = 2;
    engine->Worker().history[WN][Sq("e4")] = 50;
    engine->Worker().history[WN][Sq("b1")] = 70;
    engine->Worker().history[WN][Sq("a4")] = 30;
    engine->Worker().history[WP][Sq("d6")] = 40;
    engine->Worker().history[WK][Sq("h1")] = -3;
    engine->Worker().killerMove[2][1] = Quiet(WN, "c3", "b1");
    // The same squares with another moving piece is not the same killer.
    engine->Worker().killerMove[2][0] = Quiet(WB, "c3", "a4");
    // Killers of another ply do not count.
    engine->Worker().killerMove[3][0] = Quiet(WN, "c3", "e4");

    MoveList list;
    engine->Worker().searchPos.GenerateMoves(&list);
    engine->Worker().ScoreMoves(list);

    struct Case {
        const char* from;
        const char* to;
        int32_t score;
    } cases[] = {
        {"c3", "b5", 200000 + 0},   // even exchange: tried before every killer
        {"c3", "d5", -200},         // knight takes a pawn defended by a pawn
        {"h5", "f7", -800},         // queen takes a pawn the king defends
        {"c3", "b1", 100000 + 70},  // killer slot 1 plus its history
        {"c3", "a4", 30},           // no killer: the killer's piece differs
        {"c3", "e4", 50},           // the killer of another ply does not count
        {"e5", "d6", 40},           // en passant is generated as a quiet move
        {"g1", "h1", -3},          {"g1", "f1", 0},
    };
    for (const Case& c : cases) {
        const int32_t index = list.Find(Generated(c.from, c.to));
        ASSERT_GE(index, 0) << c.from << c.to;
        EXPECT_EQ(list.Get(uint32_t(index)).Score, c.score) << c.from << c.to;
    }
}

TEST_F(OrderingTest, KillerSlots) {
    engine->Worker().ply = 5;
    SimpleMove a = Quiet(WN, "c3", "e4", 11);
    SimpleMove b = Quiet(WN, "c3", "a4", 12);
    SimpleMove c = Quiet(WK, "g1", "f2", 13);
    SimpleMove* slots = engine->Worker().killerMove[5];

    engine->Worker().AddKillerMove(a);
    EXPECT_EQ(slots[0].From, a.From);
    EXPECT_EQ(slots[0].To, a.To);
    EXPECT_EQ(slots[0].Score, 11);  // the whole record is kept
    EXPECT_EQ(slots[1].From, NO_SQUARE);

    engine->Worker().AddKillerMove(b);
    EXPECT_EQ(slots[0].To, b.To);
    EXPECT_EQ(slots[1].To, a.To);

    // The killer already in slot 0 changes nothing.
    engine->Worker().AddKillerMove(b);
    EXPECT_EQ(slots[0].To, b.To);
    EXPECT_EQ(slots[1].To, a.To);

    // Another move pushes slot 0 into slot 1 and drops the old slot 1.
    engine->Worker().AddKillerMove(c);
    EXPECT_EQ(slots[0].Piece, WK);
    EXPECT_EQ(slots[1].To, b.To);

    // Only the current ply's slots change.
    EXPECT_EQ(engine->Worker().killerMove[4][0].From, NO_SQUARE);
    EXPECT_EQ(engine->Worker().killerMove[6][0].From, NO_SQUARE);
}

// Captures and promotions that do not lose material are found by ordering
// anyway and are not learnt; losing ones and every quiet move are.
TEST_F(OrderingTest, LearningFilter) {
    struct Case {
        const char* name;
        pieceT captured;
        pieceT promotion;
        int32_t score;
        bool learnt;
    } cases[] = {
        {"quiet", EMPTY, EMPTY, 5, true},
        {"quiet with a negative score", EMPTY, EMPTY, -5, true},
        {"winning capture", BN, EMPTY, 200300, false},
        {"even capture", BN, EMPTY, 0, false},
        {"losing capture", BN, EMPTY, -200, true},
        {"promotion", EMPTY, QUEEN, 200800, false},
        {"losing promotion", EMPTY, QUEEN, -100, true},
        {"hash move capture searched alone", BP, EMPTY, 100000000, false},
    };
    for (const Case& c : cases) {
        SetUp();
        engine->Worker().ply = 1;
        SimpleMove m = Quiet(WN, "c3", "e4", c.score);
        m.Captured = c.captured;
        m.Promotion = c.promotion;
        engine->Worker().AddKillerMove(m);
        engine->Worker().IncHistoryValue(m, 9);
        EXPECT_EQ(engine->Worker().killerMove[1][0].From == m.From, c.learnt) << c.name;
        EXPECT_EQ(engine->Worker().history[WN][Sq("e4")], c.learnt ? 9 : 0) << c.name;
    }
}

TEST_F(OrderingTest, HistoryHalving) {
    SimpleMove m = Quiet(WN, "c3", "e4");
    engine->Worker().history[WN][Sq("e4")] = 99990;
    engine->Worker().history[WP][Sq("a3")] = 7;
    engine->Worker().history[BQ][Sq("h8")] = -7;
    engine->Worker().history[WK][Sq("a1")] = 1;
    // Codes 0 and 15 lie outside the halved range 1 ... 14.
    engine->Worker().history[0][0] = 9;
    engine->Worker().history[15][63] = 9;

    engine->Worker().IncHistoryValue(m, 9);  // 99999: still below the limit
    EXPECT_EQ(engine->Worker().history[WN][Sq("e4")], 99999);
    EXPECT_EQ(engine->Worker().history[WP][Sq("a3")], 7);

    engine->Worker().IncHistoryValue(m, 1);  // exactly 100000: the whole table halves
    EXPECT_EQ(engine->Worker().history[WN][Sq("e4")], 50000);
    EXPECT_EQ(engine->Worker().history[WP][Sq("a3")], 3);
    EXPECT_EQ(engine->Worker().history[BQ][Sq("h8")], -3);  // truncation towards zero
    EXPECT_EQ(engine->Worker().history[WK][Sq("a1")], 0);
    EXPECT_EQ(engine->Worker().history[0][0], 9);
    EXPECT_EQ(engine->Worker().history[15][63], 9);

    engine->Worker().HalveHistoryValues();
    EXPECT_EQ(engine->Worker().history[WN][Sq("e4")], 25000);
    EXPECT_EQ(engine->Worker().history[WP][Sq("a3")], 1);
}

}  // namespace
