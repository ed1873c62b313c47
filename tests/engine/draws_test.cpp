// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Draw tests on the repetition stack: repeated positions, the fifty-move
// window, insufficient material, and the search's own make and unmake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/testutil.h"

namespace {

// One quiet move of a four-ply cycle that brings the position back: the
// side to move sends its piece out to the first square or back home.
void Shuffle(Engine& engine, const char* white[2], const char* black[2]) {
    const char** pair = engine.GamePosition().SideToMove == WHITE ? white : black;
    SimpleMove m{};
    if (engine.GamePosition().ParseMove(m, pair[0]) != OK) {
        ASSERT_EQ(engine.GamePosition().ParseMove(m, pair[1]), OK);
    }
    engine.PlayMove(m);
}

const char* kWhiteKnight[2] = {"Nf3", "Ng1"};
const char* kBlackKnight[2] = {"Nf6", "Ng8"};

TEST(Draws, RepeatedPositionCountsOccurrences) {
    Engine engine;
    EXPECT_EQ(engine.RepeatedPosition(), 1u);
    Play(engine, "Nf3");
    EXPECT_EQ(engine.RepeatedPosition(), 1u);
    Play(engine, "Nf6");
    Play(engine, "Ng1");
    EXPECT_EQ(engine.RepeatedPosition(), 1u);
    Play(engine, "Ng8");
    EXPECT_EQ(engine.RepeatedPosition(), 2u);
    Play(engine, "Nf3");
    EXPECT_EQ(engine.RepeatedPosition(), 2u);  // the position after 1.Nf3 again
    Play(engine, "Nf6");
    Play(engine, "Ng1");
    Play(engine, "Ng8");
    EXPECT_EQ(engine.RepeatedPosition(), 3u);
    engine.RetractMove();
    EXPECT_EQ(engine.RepeatedPosition(), 2u);  // after 3...Nf6 4.Ng1
}

TEST(Draws, SamePlacementWithTheOtherSideToMoveIsNoRepetition) {
    Engine engine;
    SetEngineFEN(engine, "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    // The white king walks a triangle while the black king steps back and forth.
    Play(engine, "Kd1");
    Play(engine, "Ke7");
    Play(engine, "Kd2");
    Play(engine, "Ke8");
    Play(engine, "Ke1");
    EXPECT_EQ(engine.Worker().searchPos.HashKey, engine.Worker().repStack[0].hash);  // same placement as the start
    EXPECT_EQ(engine.RepeatedPosition(), 1u);                                        // but Black to move
    Play(engine, "Ke7");
    Play(engine, "Ke2");
    Play(engine, "Ke8");
    Play(engine, "Ke1");
    EXPECT_EQ(engine.RepeatedPosition(), 2u);
}

TEST(Draws, CastlingRightsAreNotCompared) {
    Engine engine;
    for (const char* text : {"Nf3", "Nf6", "Rg1", "Rg8", "Rh1", "Rh8", "Ng1", "Ng8"}) Play(engine, text);
    EXPECT_EQ(engine.GamePosition().CastlingRights, WHITE_QUEENSIDE | BLACK_QUEENSIDE);
    EXPECT_EQ(engine.RepeatedPosition(), 2u);
}

// The count by the rules also compares castling rights and a possible en
// passant capture; the stack's count compares placements only.
TEST(Draws, RepetitionsByRuleCompareCastlingAndEnPassant) {
    const struct {
        const char* what;
        const char* fen;  // nullptr: the standard start
        std::vector<const char*> moves;
        uint32_t byStack, byRule;
    } cases[] = {
        {"castling rights lost on the way",
         nullptr,
         {"Nf3", "Nf6", "Rg1", "Rg8", "Rh1", "Rh8", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"},
         3,
         2},
        {"the same rights each time", nullptr, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"}, 3, 3},
        // After e4 the d4 pawn may take en passant; when the placement comes
        // back it may not.
        {"an en passant capture possible the first time",
         "4k1n1/8/8/8/3p4/8/4P3/4K1N1 w - - 0 1",
         {"e4", "Nf6", "Nf3", "Ng8", "Ng1", "Nf6", "Nf3", "Ng8", "Ng1"},
         3,
         2},
        // Here the d4 pawn is pinned along the rank once e4 has moved away:
        // the en passant square is set but no capture is legal.
        {"an en passant square without a legal capture",
         "6n1/8/8/8/k2p3R/8/4P3/4K1N1 w - - 0 1",
         {"e4", "Nf6", "Nf3", "Ng8", "Ng1", "Nf6", "Nf3", "Ng8", "Ng1"},
         3,
         3},
    };
    for (const auto& c : cases) {
        Engine engine;
        if (c.fen != nullptr) SetEngineFEN(engine, c.fen);
        for (const char* m : c.moves) Play(engine, m);
        EXPECT_EQ(engine.RepeatedPosition(), c.byStack) << c.what;
        EXPECT_EQ(engine.RepetitionsByRule(), c.byRule) << c.what;
    }
}

// The walk down the stack stops at the first entry with another piece total
// or pawn key: a matching entry below it is never counted.
TEST(Draws, RepetitionWalkStopsAtCaptureOrPawnMove) {
    Engine engine;
    const Position& p = engine.Worker().searchPos;
    const RepeatEntry same = {p.HashKey, p.PawnHashKey, 32, WHITE};
    RepeatEntry barrier = same;

    engine.Worker().repStack[0] = same;
    engine.Worker().repStack[2] = same;
    engine.Worker().repStackSize = 3;

    barrier.hash ^= 1;  // a different placement, nothing else: the walk goes on
    engine.Worker().repStack[1] = barrier;
    EXPECT_EQ(engine.Worker().RepeatedPosition(), 3u);

    barrier.pieceCount = 33;  // a capture came between
    engine.Worker().repStack[1] = barrier;
    EXPECT_EQ(engine.Worker().RepeatedPosition(), 2u);

    barrier.pieceCount = 32;
    barrier.pawnHash ^= 1;  // a pawn move came between
    engine.Worker().repStack[1] = barrier;
    EXPECT_EQ(engine.Worker().RepeatedPosition(), 2u);
    EXPECT_FALSE(engine.Worker().FiftyMoveDraw());
    engine.Worker().repStackSize = 0;
}

// The rule holds from the 100th quiet ply on the stack, in the game and on
// the search path, and a pawn move or a capture starts the count again.
TEST(Draws, FiftyMoveWindow) {
    Engine engine;
    for (int i = 0; i < 99; i++) {
        Shuffle(engine, kWhiteKnight, kBlackKnight);
        ASSERT_FALSE(engine.Worker().FiftyMoveDraw()) << "after ply " << i + 1;
    }
    // The search's hundredth quiet ply counts as well.
    SimpleMove m{};
    ASSERT_EQ(engine.Worker().searchPos.ParseMove(m, engine.Worker().searchPos.SideToMove == WHITE ? "Nc3" : "Nc6"),
              OK);
    engine.Worker().DoMove(m);
    EXPECT_TRUE(engine.Worker().FiftyMoveDraw());
    engine.Worker().UndoMove(m);
    EXPECT_FALSE(engine.Worker().FiftyMoveDraw());

    Shuffle(engine, kWhiteKnight, kBlackKnight);
    EXPECT_TRUE(engine.Worker().FiftyMoveDraw());
    EXPECT_TRUE(engine.FiftyMoveDraw());  // the game's own stack
    engine.RetractMove();
    EXPECT_FALSE(engine.Worker().FiftyMoveDraw());
    EXPECT_FALSE(engine.FiftyMoveDraw());
    Shuffle(engine, kWhiteKnight, kBlackKnight);
    Shuffle(engine, kWhiteKnight, kBlackKnight);
    EXPECT_TRUE(engine.Worker().FiftyMoveDraw());
    EXPECT_EQ(engine.Worker().repStackSize, 101u);

    // A pawn move: 99 quiet plies later still no draw, at 100 a draw.
    Play(engine, engine.GamePosition().SideToMove == WHITE ? "e4" : "e5");
    EXPECT_FALSE(engine.Worker().FiftyMoveDraw());
    for (int i = 0; i < 99; i++) {
        Shuffle(engine, kWhiteKnight, kBlackKnight);
        ASSERT_FALSE(engine.Worker().FiftyMoveDraw()) << "after ply " << i + 1;
    }
    Shuffle(engine, kWhiteKnight, kBlackKnight);
    EXPECT_TRUE(engine.Worker().FiftyMoveDraw());

    // A capture.
    SetEngineFEN(engine, "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const char* whiteKing[2] = {"Kf1", "Ke1"};
    const char* blackKing[2] = {"Kf8", "Ke8"};
    for (int i = 0; i < 100; i++) Shuffle(engine, whiteKing, blackKing);
    EXPECT_TRUE(engine.Worker().FiftyMoveDraw());
    Play(engine, "Rxa8+");
    EXPECT_FALSE(engine.Worker().FiftyMoveDraw());
}

// A set-up position brings the half-move clock of its FEN: the plies
// played before it count, in the game and in the search.
TEST(Draws, FiftyMoveCountTakesTheClockOfASetPosition) {
    Engine engine;
    SetEngineFEN(engine, "rn2k1n1/8/8/8/8/8/8/RN2K1N1 w - - 120 90");
    EXPECT_TRUE(engine.FiftyMoveDraw());
    EXPECT_TRUE(engine.Worker().FiftyMoveDraw());

    SetEngineFEN(engine, "rn2k1n1/8/8/8/8/8/8/RN2K1N1 w - - 95 90");
    for (int i = 0; i < 4; i++) {
        Shuffle(engine, kWhiteKnight, kBlackKnight);
        ASSERT_FALSE(engine.FiftyMoveDraw()) << i;
        ASSERT_FALSE(engine.Worker().FiftyMoveDraw()) << i;
    }
    Shuffle(engine, kWhiteKnight, kBlackKnight);
    EXPECT_TRUE(engine.FiftyMoveDraw());
    EXPECT_TRUE(engine.Worker().FiftyMoveDraw());
    // A capture starts the count again.
    SetEngineFEN(engine, "r3k3/8/8/8/8/8/8/R3K3 w - - 99 1");
    EXPECT_FALSE(engine.FiftyMoveDraw());
    Play(engine, "Rxa8+");
    EXPECT_FALSE(engine.FiftyMoveDraw());
}

// The search scores a position whose clock runs out within its lines as
// the draw it is.
TEST(Draws, SearchCountsTheClockOfTheFEN) {
    for (const char* clock : {"150", "98"}) {
        Engine engine;
        SetEngineFEN(engine, ("8/8/8/8/8/5k2/8/5K1R w - - " + std::string(clock) + " 80").c_str());
        EXPECT_EQ(engine.Think(nullptr, DepthRequest(8)), 0) << clock;
    }
    Engine engine;
    SetEngineFEN(engine, "8/8/8/8/8/5k2/8/5K1R w - - 0 80");
    EXPECT_GT(engine.Think(nullptr, DepthRequest(8)), 300);
}

TEST(Draws, NoMatingMaterial) {
    struct Case {
        const char* fen;
        bool drawn;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},     // bare kings
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},    // king and knight
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", true},    // king and bishop
        {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", true},    // Black's knight
        {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", true},    // Black's bishop
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},  // two knights
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", false},  // bishop against bishop
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false},  // knight against knight
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},  // a pawn
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", false}, {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        Engine engine;
        SetEngineFEN(engine, c.fen);
        EXPECT_EQ(engine.Worker().NoMatingMaterial(), c.drawn) << c.fen;
    }

    // The test reads the search position: a capture on the search path that
    // leaves king and knight against king is seen at once.
    Engine engine;
    SetEngineFEN(engine, "4k3/8/8/8/8/8/3r4/4K1N1 w - - 0 1");
    EXPECT_FALSE(engine.Worker().NoMatingMaterial());
    SimpleMove m{};
    ASSERT_EQ(engine.Worker().searchPos.ParseMove(m, "Kxd2"), OK);
    engine.Worker().DoMove(m);
    EXPECT_TRUE(engine.Worker().NoMatingMaterial());
    engine.Worker().UndoMove(m);
    EXPECT_FALSE(engine.Worker().NoMatingMaterial());
}

// DoMove and UndoMove change only the search position, the stack and the ply.
TEST(Draws, SearchMovesKeepTheStackAndPly) {
    Engine engine;
    Play(engine, "e4");
    Play(engine, "c5");
    const PositionSnapshot game = Snapshot(engine.GamePosition());
    const uint32_t hash = engine.Worker().searchPos.HashKey, pawnHash = engine.Worker().searchPos.PawnHashKey;

    SimpleMove m1{}, m2{};
    ASSERT_EQ(engine.Worker().searchPos.ParseMove(m1, "Nf3"), OK);
    engine.Worker().DoMove(m1);
    EXPECT_EQ(engine.Worker().ply, 1u);
    EXPECT_EQ(engine.Worker().repStackSize, 3u);
    const RepeatEntry& e = engine.Worker().repStack[2];
    EXPECT_EQ(e.hash, hash);
    EXPECT_EQ(e.pawnHash, pawnHash);
    EXPECT_EQ(e.pieceCount, 32u);
    EXPECT_EQ(e.toMove, WHITE);
    EXPECT_TRUE(Snapshot(engine.GamePosition()) == game);
    EXPECT_FALSE(Snapshot(engine.Worker().searchPos) == game);

    ASSERT_EQ(engine.Worker().searchPos.ParseMove(m2, "Nc6"), OK);
    engine.Worker().DoMove(m2);
    EXPECT_EQ(engine.Worker().ply, 2u);
    EXPECT_EQ(engine.Worker().repStack[3].toMove, BLACK);
    engine.Worker().UndoMove(m2);
    engine.Worker().UndoMove(m1);
    EXPECT_EQ(engine.Worker().ply, 0u);
    EXPECT_EQ(engine.Worker().repStackSize, 2u);
    EXPECT_TRUE(Snapshot(engine.Worker().searchPos) == game);
    EXPECT_EQ(engine.NumGameMoves(), 2u);

    engine.Worker().PopRepeat();
    EXPECT_EQ(engine.Worker().repStackSize, 1u);
}

// A repetition reaching back from the search path into the game.
TEST(Draws, SearchPathSeesGameHistory) {
    Engine engine;
    Play(engine, "Nf3");
    Play(engine, "Nf6");
    Play(engine, "Ng1");
    SimpleMove m{};
    ASSERT_EQ(engine.Worker().searchPos.ParseMove(m, "Ng8"), OK);
    engine.Worker().DoMove(m);
    EXPECT_EQ(engine.Worker().RepeatedPosition(), 2u);
    engine.Worker().UndoMove(m);
    EXPECT_EQ(engine.Worker().RepeatedPosition(), 1u);
}

}  // namespace
