// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The engine object: construction, new positions, playing and taking back
// game moves on both positions, long games, and output through the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/testutil.h"

namespace {

// Outside a search the stack must hold room for a whole search path.
void ExpectSearchRoom(const Engine& engine) {
    EXPECT_GE(engine.Worker().repStack.size(), size_t(engine.Worker().repStackSize) + MAX_PLY);
}

TEST(Engine, ConstructorStartsAtStandardPosition) {
    Engine engine;
    EXPECT_TRUE(engine.GamePosition().IsStdStart());
    EXPECT_TRUE(engine.Worker().searchPos.IsStdStart());
    EXPECT_TRUE(Snapshot(engine.GamePosition()) == Snapshot(engine.Worker().searchPos));
    EXPECT_EQ(engine.NumGameMoves(), 0u);
    EXPECT_EQ(engine.Worker().repStackSize, 0u);
    EXPECT_EQ(engine.GetPV()->length, 0u);
    EXPECT_FALSE(engine.InPostMode());
    EXPECT_FALSE(engine.InXBoardMode());
    EXPECT_FALSE(engine.GetSearchOptions().pruning);
    EXPECT_TRUE(engine.GetSearchOptions().useIID);
    EXPECT_EQ(engine.GetLogFile(), nullptr);
    EXPECT_EQ(engine.Worker().ply, 0u);
    EXPECT_EQ(engine.Worker().nullMoveCount, 0u);
    EXPECT_EQ(engine.GetPosition(), &engine.GamePosition());
    ExpectSearchRoom(engine);

    // Nothing to take back.
    const uint8_t age = engine.Worker().hashAge;
    engine.RetractMove();
    EXPECT_TRUE(engine.GamePosition().IsStdStart());
    EXPECT_EQ(engine.Worker().hashAge, age);
    EXPECT_EQ(engine.Worker().repStackSize, 0u);
}

TEST(Engine, SetPositionStartsANewGameRecord) {
    Engine engine;
    Play(engine, "e4");
    Play(engine, "e5");
    Play(engine, "Nf3");
    engine.Worker().pv[0].length = 3;

    uint8_t age = engine.Worker().hashAge;
    engine.SetPosition(nullptr);
    EXPECT_TRUE(engine.GamePosition().IsStdStart());
    EXPECT_TRUE(engine.Worker().searchPos.IsStdStart());
    EXPECT_EQ(engine.NumGameMoves(), 0u);
    EXPECT_TRUE(engine.GetGame().gameMoves.empty());
    EXPECT_EQ(engine.Worker().repStackSize, 0u);
    EXPECT_EQ(engine.GetPV()->length, 0u);
    EXPECT_EQ(engine.Worker().hashAge, uint8_t(age + 1));
    ExpectSearchRoom(engine);
    engine.RetractMove();  // the earlier moves are gone
    EXPECT_TRUE(engine.GamePosition().IsStdStart());

    Position pos;
    ASSERT_EQ(SetFEN(pos, "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 5 30"), OK);
    Play(engine, "d4");
    age = engine.Worker().hashAge;
    engine.SetPosition(&pos);
    EXPECT_TRUE(Snapshot(engine.GamePosition()) == Snapshot(pos));
    EXPECT_TRUE(Snapshot(engine.Worker().searchPos) == Snapshot(pos));
    EXPECT_EQ(engine.NumGameMoves(), 0u);
    EXPECT_EQ(engine.Worker().repStackSize, 0u);
    EXPECT_EQ(engine.Worker().hashAge, uint8_t(age + 1));

    // Restarting the record from the game position itself keeps the position.
    Play(engine, "exd6");
    const PositionSnapshot now = Snapshot(engine.GamePosition());
    engine.SetPosition(engine.GetPosition());
    EXPECT_TRUE(Snapshot(engine.GamePosition()) == now);
    EXPECT_TRUE(Snapshot(engine.Worker().searchPos) == now);
    EXPECT_EQ(engine.NumGameMoves(), 0u);
    EXPECT_EQ(CheckConsistency(engine.GamePosition()), "");
}

// A game with en passant, both castlings, promotions with and without
// capture and captures of every kind, played and then taken back move by
// move: every step restores both positions, the counters and the age.
TEST(Engine, PlayAndRetractRestoreBothPositions) {
    Engine engine;
    Position start;
    ASSERT_EQ(SetFEN(start, "r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1"), OK);
    engine.SetPosition(&start);

    const char* moves[] = {"exd6", "O-O", "bxa8=Q", "Rxa8", "O-O-O", "Kf8",
                           "d7",   "Ke7", "d8=Q+",  "Rxd8", "Rxd8",  "Kxd8"};
    struct Step {
        PositionSnapshot pos;
        uint8_t age;
        uint32_t repSize;
        uint32_t numMoves;
    };
    std::vector<Step> before;
    for (const char* text : moves) {
        SCOPED_TRACE(text);
        const Position& g = engine.GamePosition();
        before.push_back({Snapshot(g), engine.Worker().hashAge, engine.Worker().repStackSize, engine.NumGameMoves()});
        const uint32_t hash = g.HashKey, pawnHash = g.PawnHashKey;
        const uint32_t pieces = g.SideCount[WHITE] + g.SideCount[BLACK];
        const colorT toMove = g.SideToMove;
        SimpleMove m{};
        ASSERT_EQ(engine.GamePosition().ParseMove(m, text), OK);
        engine.PlayMove(m);

        EXPECT_TRUE(Snapshot(engine.GamePosition()) == Snapshot(engine.Worker().searchPos));
        EXPECT_EQ(CheckConsistency(engine.GamePosition()), "");
        EXPECT_EQ(engine.NumGameMoves(), before.back().numMoves + 1);
        EXPECT_EQ(engine.Worker().repStackSize, before.back().repSize + 1);
        EXPECT_EQ(engine.Worker().hashAge, uint8_t(before.back().age + 1));
        ASSERT_EQ(engine.GetGame().gameMoves.size(), engine.NumGameMoves());
        EXPECT_TRUE(engine.GetGame().gameMoves.back().SameMove(m));
        const RepeatEntry& top = engine.Worker().repStack[engine.Worker().repStackSize - 1];
        EXPECT_EQ(top.hash, hash);
        EXPECT_EQ(top.pawnHash, pawnHash);
        EXPECT_EQ(top.pieceCount, pieces);
        EXPECT_EQ(top.toMove, toMove);
        ExpectSearchRoom(engine);
    }
    EXPECT_EQ(engine.GamePosition().SideCount[WHITE], 2u);  // king and rook
    EXPECT_EQ(engine.GamePosition().SideCount[BLACK], 1u);

    for (size_t i = before.size(); i > 0; i--) {
        SCOPED_TRACE(moves[i - 1]);
        engine.RetractMove();
        EXPECT_TRUE(Snapshot(engine.GamePosition()) == before[i - 1].pos);
        EXPECT_TRUE(Snapshot(engine.Worker().searchPos) == before[i - 1].pos);
        EXPECT_EQ(engine.Worker().hashAge, before[i - 1].age);
        EXPECT_EQ(engine.Worker().repStackSize, before[i - 1].repSize);
        EXPECT_EQ(engine.NumGameMoves(), before[i - 1].numMoves);
    }
    EXPECT_TRUE(Snapshot(engine.GamePosition()) == Snapshot(start));
    engine.RetractMove();
    EXPECT_TRUE(Snapshot(engine.GamePosition()) == Snapshot(start));
}

// Thousands of plies of knight shuffles, far beyond the initial room of the
// record: every move is kept, a search path still fits on top without the
// stack moving, and the whole game is taken back to the start.
TEST(Engine, LongGameIsPlayedAndFullyTakenBack) {
    Engine engine;
    const uint8_t age0 = engine.Worker().hashAge;
    const char* cycle[4] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    constexpr uint32_t PLIES = 6000;
    std::vector<uint32_t> hashes;  // game position key before each ply
    for (uint32_t i = 0; i < PLIES; i++) {
        hashes.push_back(engine.GamePosition().HashKey);
        Play(engine, cycle[i % 4]);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(engine.NumGameMoves(), PLIES);
    EXPECT_EQ(engine.Worker().repStackSize, PLIES);
    EXPECT_TRUE(engine.GamePosition().IsStdStart());
    EXPECT_EQ(engine.GamePosition().PlyNumber, PLIES);
    EXPECT_EQ(engine.Worker().hashAge, uint8_t(age0 + PLIES));
    // Every entry was kept: the start position stands at every fourth one.
    EXPECT_EQ(engine.RepeatedPosition(), PLIES / 4 + 1);
    for (uint32_t i = 0; i < PLIES; i++) ASSERT_EQ(engine.Worker().repStack[i].hash, hashes[i]) << i;
    ExpectSearchRoom(engine);

    // A full search path on top of the game: no reallocation.
    const RepeatEntry* stackBefore = engine.Worker().repStack.data();
    std::vector<SimpleMove> path;
    for (uint32_t p = 0; p + 1 < MAX_PLY; p++) {
        MoveList list;
        engine.Worker().searchPos.GenerateMoves(&list);
        ASSERT_GT(list.Size(), 0u);
        path.push_back(list.Get(0));
        engine.Worker().DoMove(path.back());
    }
    EXPECT_EQ(engine.Worker().repStack.data(), stackBefore);
    EXPECT_EQ(engine.Worker().repStackSize, PLIES + MAX_PLY - 1);
    for (size_t i = path.size(); i > 0; i--) engine.Worker().UndoMove(path[i - 1]);
    EXPECT_EQ(engine.Worker().ply, 0u);
    EXPECT_TRUE(Snapshot(engine.Worker().searchPos) == Snapshot(engine.GamePosition()));

    for (uint32_t i = PLIES; i > 0; i--) {
        engine.RetractMove();
        ASSERT_EQ(engine.GamePosition().HashKey, hashes[i - 1]) << i;
        ASSERT_EQ(engine.Worker().searchPos.HashKey, hashes[i - 1]) << i;
        ASSERT_EQ(engine.Worker().repStackSize, i - 1);
        ASSERT_EQ(engine.NumGameMoves(), i - 1);
    }
    EXPECT_TRUE(engine.GamePosition().IsStdStart());
    EXPECT_TRUE(engine.Worker().searchPos.IsStdStart());
    EXPECT_EQ(engine.GamePosition().PlyNumber, 0);
    EXPECT_EQ(engine.Worker().hashAge, age0);
    EXPECT_EQ(CheckConsistency(engine.GamePosition()), "");
    EXPECT_EQ(CheckConsistency(engine.Worker().searchPos), "");
    engine.RetractMove();
    EXPECT_EQ(engine.NumGameMoves(), 0u);
    EXPECT_TRUE(engine.GamePosition().IsStdStart());
}

TEST(Engine, OutputGoesToStdoutAndFlushedLog) {
    Engine engine;
    const std::string path = testing::TempDir() + "engine_output_test.log";
    FILE* log = std::fopen(path.c_str(), "w");
    ASSERT_NE(log, nullptr);
    auto logText = [&path]() {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };

    testing::internal::CaptureStdout();
    engine.Output("# no log yet %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# no log yet 1\n");
    EXPECT_EQ(logText(), "");

    engine.SetLogFile(log);
    testing::internal::CaptureStdout();
    engine.Output("move %s\n", "e4");
    engine.Output("%2d %5d %s\n", 3, -25, "Nf3 Nc6");
    // Read while the file is still open (and before the capture ends, which
    // flushes every stream): the engine must have flushed the log itself.
    EXPECT_EQ(logText(), "move e4\n 3   -25 Nf3 Nc6\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "move e4\n 3   -25 Nf3 Nc6\n");

    engine.SetLogFile(nullptr);
    testing::internal::CaptureStdout();
    engine.Output("pong %d\n", 9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pong 9\n");
    EXPECT_EQ(logText(), "move e4\n 3   -25 Nf3 Nc6\n");
    std::fclose(log);
    std::remove(path.c_str());
}

// A request's depth is held to what the search goes to (0 and anything
// deeper meaning its deepest); a fixed time sets all three time limits.
TEST(Engine, RequestsAreHeldToTheSearchsDepthAndSetAllTimeLimits) {
    Engine engine;
    SetEngineFEN(engine, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // stalemate: Think returns at once
    const uint32_t deepest = Engine::MaxDepth(SearchKind::CLASSIC);
    for (auto [asked, held] : {std::pair<uint32_t, uint32_t>{0, deepest}, {100, deepest}, {17, 17}, {1, 1}}) {
        engine.Think(nullptr, TimeRequest(10, asked));
        EXPECT_EQ(engine.Worker().limits.depth, held) << asked;
        EXPECT_EQ(engine.Worker().limits.time, 10);
        EXPECT_EQ(engine.Worker().limits.minTime, 10);
        EXPECT_EQ(engine.Worker().limits.maxTime, 10);
    }
}

}  // namespace

// A search's limits are its request's alone: a node limit, a mate or a short
// time given to one search does not carry over to the next.
TEST(Engine, EachSearchHasOnlyItsRequestsLimits) {
    Engine engine;
    SetEngineFEN(engine, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    SearchRequest limited = DepthRequest(6);
    limited.limits.nodes = 3000;
    engine.Think(&list, limited);
    EXPECT_TRUE(engine.WasStopped());
    EXPECT_LE(engine.TotalNodes(), 3000u + 1024);
    engine.Think(&list, DepthRequest(4));
    EXPECT_FALSE(engine.WasStopped());
    EXPECT_EQ(engine.Worker().finishedDepth, 4u);
    EXPECT_EQ(engine.Worker().limits.nodes, 0u);
    EXPECT_EQ(engine.Worker().limits.time, UNLIMITED_TIME_MS);
}
