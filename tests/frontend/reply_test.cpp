// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// makeReply: mate and stalemate announcements, draw offers and acceptance,
// resignation, the move line, and the material sums behind the draw rules;
// the expected answer to a move, from the last principal variation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/book.h"
#include "frontend/tolvane.h"
#include "support/testutil.h"

namespace {

class ReplyTest : public ::testing::Test {
protected:
    FrontEndState state;  // the front end's state, as the program hands it on
    void SetUp() override {
        config = ConfigRecord{};
        engine = std::make_unique<Engine>();
    }
    void TearDown() override { config = ConfigRecord{}; }

    void SetUpFEN(const char* fen) { SetEngineFEN(*engine, fen); }
    MoveList Legal() {
        MoveList list;
        engine->GamePosition().GenerateMoves(&list);
        return list;
    }
    // Puts the move from -> to first, as the search leaves its best move.
    MoveList WithFirst(const char* from, const char* to) {
        MoveList list = Legal();
        for (uint32_t i = 0; i < list.Size(); i++) {
            const SimpleMove& m = list.Get(i);
            if (m.From == square(from) && m.To == square(to)) {
                list.MoveToFront(i);
                return list;
            }
        }
        ADD_FAILURE() << "no move " << from << to;
        return list;
    }
    static squareT square(const char* name) { return squareT((name[1] - '1') * 8 + (name[0] - 'a')); }

    // Runs makeReply and returns what it printed.
    std::string Reply(MoveList list, int32_t score) {
        testing::internal::CaptureStdout();
        makeReply(*engine, state, list, score);
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(ReplyTest, NoLegalMoveAnnouncesMateOrStalemate) {
    SetUpFEN("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // Black stalemated
    EXPECT_EQ(Reply(Legal(), 0), "1/2-1/2 {Stalemate}\n");
    SetUpFEN("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");  // Black mated
    EXPECT_EQ(Reply(Legal(), -MATE_SCORE), "1-0 {White mates}\n");
    SetUpFEN("8/8/8/8/8/1k6/1q6/K7 w - - 0 1");  // White mated
    EXPECT_EQ(Reply(Legal(), -MATE_SCORE), "0-1 {Black mates}\n");
    EXPECT_EQ(engine->NumGameMoves(), 0u);
}

TEST_F(ReplyTest, PlaysTheFirstMoveAndAnnouncesTheMateItGives) {
    SetUpFEN("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(Reply(WithFirst("a1", "a8"), 31999), "move Ra8#\n1-0 {White mates}\n");
    EXPECT_EQ(engine->NumGameMoves(), 1u);
    SetUpFEN("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1");
    EXPECT_EQ(Reply(WithFirst("a8", "a1"), 31999), "move Ra1#\n0-1 {Black mates}\n");
    // A stalemating move is not announced.
    SetUpFEN("7k/8/6K1/5Q2/8/8/8/8 w - - 0 1");
    EXPECT_EQ(Reply(WithFirst("f5", "f7"), 0), "move Qf7\n");
}

TEST_F(ReplyTest, OffersADrawAfterFourLevelReplies) {
    std::string out;
    for (int i = 0; i < 3; i++) EXPECT_EQ(Reply(Legal(), 0).rfind("move ", 0), 0u);
    out = Reply(Legal(), 0);
    EXPECT_EQ(out.rfind("offer draw\nmove ", 0), 0u) << out;
    EXPECT_EQ(state.drawScoreCount, 0u);
    // The count starts again: three more are not enough, a non-zero score
    // resets it, and then four are needed once more.
    for (int i = 0; i < 3; i++) EXPECT_EQ(Reply(Legal(), 0).find("offer"), std::string::npos);
    EXPECT_EQ(Reply(Legal(), 12).find("offer"), std::string::npos);
    EXPECT_EQ(state.drawScoreCount, 0u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Reply(Legal(), 0).find("offer"), std::string::npos);
    EXPECT_NE(Reply(Legal(), 0).find("offer draw\n"), std::string::npos);
}

TEST_F(ReplyTest, NeverOffersOrAcceptsAtLevelScoreWithAMaterialLead) {
    SetUpFEN("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");  // White a rook up, to move
    EXPECT_EQ(ScoreMaterial(*engine), 500);
    for (int i = 0; i < 6; i++) {
        state.drawOffered = true;
        EXPECT_EQ(Reply(Legal(), 0).find("offer"), std::string::npos);
        engine->RetractMove();  // stay with White to move
    }
    // Standing worse than half a pawn, the offer is accepted all the same.
    state.drawOffered = true;
    EXPECT_EQ(Reply(Legal(), -51).rfind("offer draw\nmove ", 0), 0u);
    EXPECT_FALSE(state.drawOffered);
    state.drawOffered = true;
    EXPECT_EQ(Reply(Legal(), -50).find("offer"), std::string::npos);
}

TEST_F(ReplyTest, AcceptsAnOfferWhenLevelWithoutLead) {
    state.drawOffered = true;
    EXPECT_EQ(Reply(Legal(), 0).rfind("offer draw\nmove ", 0), 0u);
    // The draw setting off: no acceptance and no offers.
    config.draw = false;
    state.drawOffered = true;
    state.drawScoreCount = 10;
    EXPECT_EQ(Reply(Legal(), 0).find("offer"), std::string::npos);
}

TEST_F(ReplyTest, ResignsOnlyWhileTheOpponentHasTime) {
    state.clocks.opponentClock = 2000;
    EXPECT_EQ(Reply(Legal(), -801).rfind("move ", 0), 0u);
    engine->SetPosition(nullptr);
    state.clocks.opponentClock = 2001;
    EXPECT_EQ(Reply(Legal(), -800).rfind("move ", 0), 0u);
    engine->SetPosition(nullptr);
    // Worse than half a pawn an offer is also accepted, in the same reply.
    state.drawOffered = true;
    state.drawScoreCount = 2;
    // The plain "resign" comes before the result line.
    EXPECT_EQ(Reply(Legal(), -801), "offer draw\nresign\n0-1 {White resigns}\n");
    EXPECT_EQ(engine->NumGameMoves(), 0u);
    EXPECT_TRUE(engine->GamePosition().IsStdStart());
    EXPECT_FALSE(state.drawOffered);
    EXPECT_EQ(state.drawScoreCount, 0u);

    SetUpFEN("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    state.clocks.opponentClock = uint32_t(-5);  // a negative clock counts as very large
    EXPECT_EQ(Reply(Legal(), -900), "resign\n1-0 {Black resigns}\n");
    EXPECT_TRUE(engine->GamePosition().IsStdStart());

    config.resign = false;
    EXPECT_EQ(Reply(Legal(), -5000).rfind("move ", 0), 0u);
}

TEST_F(ReplyTest, ASingleLegalMoveIsPlayedWhateverTheScore) {
    SetUpFEN("7k/8/8/8/8/8/8/K5R1 b - - 0 1");  // Kh7 is the only move
    MoveList list = Legal();
    ASSERT_EQ(list.Size(), 1u);
    state.drawOffered = true;
    state.drawScoreCount = 3;
    state.clocks.opponentClock = 100000;
    EXPECT_EQ(Reply(list, -5000), "move Kh7\n");
    EXPECT_EQ(state.drawScoreCount, 3u);
    EXPECT_FALSE(state.drawOffered);
}

// A search stopped before its first iteration finished returns -MATE_SCORE
// although moves exist: the best move so far is played, and no resignation
// or draw is decided on that meaningless score.
TEST_F(ReplyTest, UnfinishedSearchScorePlaysInsteadOfResigning) {
    state.clocks.opponentClock = 100000;
    state.drawOffered = true;
    state.drawScoreCount = 2;
    std::string out = Reply(WithFirst("e2", "e4"), -MATE_SCORE);
    EXPECT_EQ(out, "move e4\n");
    EXPECT_EQ(engine->NumGameMoves(), 1u);
    EXPECT_EQ(state.drawScoreCount, 2u);
}

TEST_F(ReplyTest, MaterialSumsCountEveryPieceButKings) {
    SetUpFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(ScoreWhiteMaterial(*engine), 900 + 2 * 500 + 4 * 300 + 8 * 100);
    EXPECT_EQ(ScoreBlackMaterial(*engine), 3900);
    EXPECT_EQ(ScoreMaterial(*engine), 0);
    SetUpFEN("4k3/pp6/8/8/8/8/8/3QK3 b - - 0 1");
    EXPECT_EQ(ScoreWhiteMaterial(*engine), 900);
    EXPECT_EQ(ScoreBlackMaterial(*engine), 200);
    EXPECT_EQ(ScoreMaterial(*engine), -700);  // Black to move: its view
}

// The last principal variation gives the answer to the move it begins with,
// before or after that move is played; to any other move only when the
// caller takes the line whatever its first move.
TEST_F(ReplyTest, ExpectedReplyFollowsTheLineOfTheMoveAnswered) {
    readBook("no-such-book.tbk");
    SetUpFEN("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    MoveList list = Legal();
    engine->Think(&list, TimeRequest(60000, 5));
    const PVLine pv = *engine->GetPV();
    ASSERT_GE(pv.length, 2u);
    const SimpleMove best = pv.moves[0], answer = pv.moves[1];
    // A move of White's after which the line's answer is still legal.
    Position& pos = engine->GamePosition();
    SimpleMove other{};
    bool haveOther = false;
    for (uint32_t i = 0; i < list.Size() && !haveOther; i++) {
        SimpleMove m = list.Get(i);
        if (m.SameMove(best)) continue;
        pos.DoSimpleMove(m);
        MoveList answers;
        pos.GenerateMoves(&answers);
        if (answers.Find(answer) >= 0) {
            other = list.Get(i);
            haveOther = true;
        }
        pos.UndoSimpleMove(m);
    }
    ASSERT_TRUE(haveOther);

    struct Case {
        const char* name;
        const SimpleMove* played;  // played before asking, null for none
        const SimpleMove* mine;    // the move answered, not played yet
        ReplySources from;
        bool expected;  // the line's answer, else none
    };
    const Case cases[] = {
        {"to the line's move", nullptr, &best, {}, true},
        {"to another move", nullptr, &other, {}, false},
        {"after the line's move", &best, nullptr, {}, true},
        {"after another move", &other, nullptr, {}, false},
        {"after another move, any line", &other, nullptr, {.anyLine = true}, true},
    };
    for (const Case& c : cases) {
        if (c.played != nullptr) engine->PlayMove(*c.played);
        const uint32_t before = engine->GamePosition().HashValue();
        SimpleMove reply{};
        const bool found = expectedReply(*engine, c.mine, c.from, reply);
        EXPECT_EQ(found, c.expected) << c.name;
        if (found && c.expected) {
            EXPECT_TRUE(reply.SameMove(answer)) << c.name;
        }
        EXPECT_EQ(engine->GamePosition().HashValue(), before) << c.name << ": the position is left as it was";
        if (c.played != nullptr) engine->RetractMove();
    }
}

}  // namespace
