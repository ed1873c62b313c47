// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong board's evaluation over many positions (the perft file's and
// two plies after them, random games, random endings): colour symmetry, the
// trace giving back the score, the pawn cache changing nothing; and the
// endings it scales down.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "board/movelist.h"
#include "engine/mirror.h"
#include "engine/strong/board.h"
#include "engine/strong/evaluate.h"
#include "support/testutil.h"

namespace {

using strong_eval::TERM_COUNT;
using strong_eval::Trace;
using strong_eval::Weights;

// The score the trace gives with the built-in weights, for White.
double TracedScore(const Trace& t) {
    double mg = 0, eg = 0;
    for (int i = 0; i < TERM_COUNT; i++) {
        const int n = t.count[i][strong::White] - t.count[i][strong::Black];
        mg += double(Weights[i].mg) * n;
        eg += double(Weights[i].eg) * n;
    }
    eg = eg * t.scale / strong_eval::FULL_SCALE;
    return (mg * t.phase + eg * (strong_eval::FULL_PHASE - t.phase)) / strong_eval::FULL_PHASE;
}

// One pawn cache for every position of the program: positions that share a
// pawn structure (a position and its successors mostly do) are scored
// through the entry another left, and structures that share a slot push
// each other out.
std::unique_ptr<strong::PawnCache> pawnCache = std::make_unique<strong::PawnCache>();

// What the evaluation of the strong board must keep on its own: the same
// score traced, untraced, through the pawn cache and for the colour-mirrored
// twin, a trace that gives the score back (up to the blend's two integer
// divisions) and a phase in range.
bool SelfConsistent(const strong::Board& board, const std::string& where) {
    Trace trace;
    const int traced = strong::Evaluate(board, Weights, &trace);
    const int plain = strong::Evaluate(board);
    const int cached = strong::Evaluate(board, pawnCache.get());
    strong::Board twin;
    strong::StateInfo twinState;
    const std::string twinFen = MirrorFEN(board.FEN());
    if (!twin.SetFEN(twinFen, twinState)) {
        ADD_FAILURE() << where << ": the twin " << twinFen << " is refused";
        return false;
    }
    const int mirrored = strong::Evaluate(twin);
    if (traced != plain || traced != cached || traced != mirrored) {
        ADD_FAILURE() << where << ": scores " << traced << " (traced), " << plain << ", through the pawn cache "
                      << cached << ", twin " << mirrored;
        return false;
    }
    const strong::PawnEntry& entry = pawnCache->entries[board.PawnKey() & (strong::PawnCache::Size - 1)];
    if (entry.key != board.PawnKey()) {
        ADD_FAILURE() << where << ": the pawn structure was not left in the cache";
        return false;
    }
    const double white = board.SideToMove() == strong::White ? traced : -traced;
    if (std::fabs(TracedScore(trace) - white) >= 2.0 || trace.phase < 0 || trace.phase > strong_eval::FULL_PHASE) {
        ADD_FAILURE() << where << ": the trace gives " << TracedScore(trace) << " for a score of " << white
                      << ", phase " << trace.phase;
        return false;
    }
    return true;
}

// The checks of a classic position on the strong board. Positions it refuses
// (only random placements are such) count as passed when `mayRefuse`.
bool Check(const Position& pos, const std::string& where, bool mayRefuse = false) {
    strong::Board board;
    strong::StateInfo state;
    std::string error;
    if (!board.SetFromPosition(pos, state, &error)) {
        if (!mayRefuse) ADD_FAILURE() << where << ": refused by the strong board: " << error;
        return mayRefuse;
    }
    return SelfConsistent(board, where);
}

TEST(StrongEvaluate, ConsistentOverPerftPositionsAndTwoPliesOn) {
    size_t seen = 0;
    bool ok = true;
    ForEachNearbyPosition(2, [&](Position& pos, const std::string& where) {
        if (ok) ok = Check(pos, where);
        seen++;
    });
    EXPECT_TRUE(ok);
    EXPECT_GT(seen, 30000u);
}

// Random legal games from the perft file's positions, to their end or 300
// plies: they lose their pieces on the way and reach endings of every kind.
TEST(StrongEvaluate, ConsistentAlongRandomGames) {
    std::mt19937 rng(20270103);
    size_t seen = 0;
    const auto starts = ReadPerftFile(DataPath("perft.epd"));
    for (size_t game = 0; game < starts.size(); game += 4) {
        Position pos;
        ASSERT_EQ(SetFEN(pos, starts[game].fen.c_str()), OK) << starts[game].fen;
        std::string where = starts[game].fen + " after";
        for (int ply = 0; ply < 300; ply++) {
            if (!Check(pos, where)) return;
            seen++;
            MoveList list;
            pos.GenerateMoves(&list);
            if (list.Size() == 0) break;
            SimpleMove m = list.Get(uint32_t(rng() % list.Size()));
            where += " " + MoveCoordinates(m);
            pos.DoSimpleMove(m);
        }
    }
    EXPECT_GT(seen, 5000u);
}

// Few pieces placed at random: the endings the scale tells apart (no
// pawns, the wrong bishop, bishops of opposite colours) in every form.
TEST(StrongEvaluate, ConsistentOverRandomEndings) {
    const std::vector<std::pair<std::vector<pieceT>, std::vector<pieceT>>> signatures = {
        {{WK, WP}, {BK}},
        {{WK, WB, WP}, {BK}},
        {{WK, WB, WP}, {BK, BP}},
        {{WK, WB, WP, WP}, {BK}},
        {{WK, WB}, {BK, BB}},
        {{WK, WB, WP, WP}, {BK, BB, BP}},
        {{WK, WR}, {BK, BB}},
        {{WK, WN, WN}, {BK}},
        {{WK, WR, WP, WP}, {BK, BR, BP}},
        {{WK, WQ, WP}, {BK, BQ}},
        {{WK, WQ, WR, WB, WN, WP, WP, WP}, {BK, BQ, BR, BB, BN, BP, BP, BP}},
    };
    std::mt19937 rng(20270104);
    for (const auto& [white, black] : signatures) {
        for (int i = 0; i < 400; i++) {
            Position pos;
            RandomPosition(rng, white, black, pos);
            if (!Check(pos, "random ending " + std::to_string(i), true)) return;
        }
    }
}

// Endings the side ahead in material cannot win, or rarely wins, score near
// a draw; the same material in a won form does not.
TEST(StrongEvaluate, DrawishEndingsAreScaledDown) {
    struct Case {
        const char* fen;
        int low, high;  // bounds of the score for the side to move
        const char* why;
    };
    const Case cases[] = {
        {"8/8/k2b4/3P4/8/8/7p/7K b - - 0 1", -40, 40, "the bishop cannot cover h1, and White's king holds it"},
        {"8/8/k3b3/3P4/8/8/7p/7K b - - 0 1", 200, 2000, "the bishop covers h1"},
        {"8/8/k2b4/3P4/8/8/7p/5K2 b - - 0 1", 200, 2000, "White's king is away from the corner"},
        {"8/8/8/4k3/8/8/8/R3KB2 w - - 0 1", 400, 3000, "a rook and a bishop up"},
        {"8/8/3bk3/8/8/8/8/R3K3 w - - 0 1", -80, 80, "a rook against a bishop, no pawns"},
        {"8/2b5/4k3/1p6/1P1P4/4K3/8/3B4 w - - 0 1", -120, 120,
         "bishops of opposite colours, a pawn up (half the endgame score)"},
    };
    for (const Case& c : cases) {
        strong::Board board;
        strong::StateInfo state;
        ASSERT_TRUE(board.SetFEN(c.fen, state)) << c.fen;
        const int v = strong::Evaluate(board);
        EXPECT_GE(v, c.low) << c.fen << ": " << c.why;
        EXPECT_LE(v, c.high) << c.fen << ": " << c.why;
    }
}

}  // namespace
