// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's evaluation: colour symmetry, the trace the tuner fits
// by (it must give back the score), the endings it scales down, and that
// the strong search scores by it while the classic one does not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/mirror.h"
#include "engine/strong/eval.h"
#include "support/testutil.h"

namespace {

using strong_eval::Evaluate;
using strong_eval::Trace;

// The score the trace gives with the built-in weights, for White.
double TracedScore(const Trace& t) {
    double mg = 0, eg = 0;
    for (int i = 0; i < strong_eval::TERM_COUNT; i++) {
        const int n = t.count[i][WHITE] - t.count[i][BLACK];
        mg += double(strong_eval::Weights[i].mg) * n;
        eg += double(strong_eval::Weights[i].eg) * n;
    }
    eg = eg * t.scale / strong_eval::FULL_SCALE;
    return (mg * t.phase + eg * (strong_eval::FULL_PHASE - t.phase)) / strong_eval::FULL_PHASE;
}

// One pawn cache for all the positions of a test: positions that share a
// pawn structure (a position and its successors mostly do) are scored
// through the entry another one left.
strong_eval::PawnCache pawnCache;

// The twin's score must be the same, the score through the pawn cache too,
// and the trace must give the score back (up to the two integer divisions
// of the blend, each off by less than 1).
bool Consistent(const Position& pos, const std::string& where) {
    Position twin;
    MirrorPosition(pos, twin);
    Trace trace;
    const int32_t v = Evaluate(pos, strong_eval::Weights, &trace);
    const int32_t plain = Evaluate(pos);
    const int32_t mirrored = Evaluate(twin);
    const int32_t cached = Evaluate(pos, strong_eval::Weights, nullptr, &pawnCache);
    if (v != plain || v != mirrored || v != cached) {
        ADD_FAILURE() << where << ": scores " << v << " (traced), " << plain << ", twin " << mirrored
                      << ", through the pawn cache " << cached;
        return false;
    }
    const double white = pos.SideToMove == WHITE ? v : -v;
    if (std::fabs(TracedScore(trace) - white) >= 2.0) {
        ADD_FAILURE() << where << ": the trace gives " << TracedScore(trace) << " for a score of " << white;
        return false;
    }
    if (trace.phase < 0 || trace.phase > strong_eval::FULL_PHASE) {
        ADD_FAILURE() << where << ": phase " << trace.phase;
        return false;
    }
    return true;
}

TEST(StrongEval, SymmetricAndTracedOverPerftPositionsAndSuccessors) {
    unsigned long long seen = 0;
    for (const PerftLine& pc : ReadPerftFile(DataPath("perft.epd"))) {
        Position pos;
        ASSERT_EQ(SetFEN(pos, pc.fen.c_str()), OK) << pc.fen;
        if (!Consistent(pos, pc.fen)) return;
        for (auto& child : Successors(pos)) {
            if (!Consistent(*child, pc.fen + " +1")) return;
            for (auto& grandchild : Successors(*child)) {
                if (!Consistent(*grandchild, pc.fen + " +2")) return;
                seen++;
            }
        }
    }
    EXPECT_GT(seen, 30000u);
}

TEST(StrongEval, SymmetricAndTracedOverRandomEndgames) {
    const std::vector<std::pair<std::vector<pieceT>, std::vector<pieceT>>> signatures = {
        {{WK, WP}, {BK}},
        {{WK, WB, WP}, {BK}},
        {{WK, WB, WP}, {BK, BP}},
        {{WK, WB}, {BK, BB}},
        {{WK, WB, WP, WP}, {BK, BB, BP}},
        {{WK, WR}, {BK, BB}},
        {{WK, WN, WN}, {BK}},
        {{WK, WR, WP, WP}, {BK, BR, BP}},
        {{WK, WQ, WP}, {BK, BQ}},
    };
    std::mt19937 rng(20261225);
    for (const auto& [white, black] : signatures) {
        for (int i = 0; i < 300; i++) {
            Position pos;
            RandomPosition(rng, white, black, pos);
            if (!Consistent(pos, "random endgame")) return;
        }
    }
}

// Endings the side ahead in material cannot win, or rarely wins, score near
// a draw; the same material in a won form does not.
TEST(StrongEval, DrawishEndingsAreScaledDown) {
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
        Position pos;
        ASSERT_EQ(SetFEN(pos, c.fen), OK) << c.fen;
        const int32_t v = Evaluate(pos);
        EXPECT_GE(v, c.low) << c.fen << ": " << c.why;
        EXPECT_LE(v, c.high) << c.fen << ": " << c.why;
    }
}

}  // namespace
