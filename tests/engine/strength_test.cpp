// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The levels of play: the table from rating to search budget and choice,
// the skill-level scale, and the choice among the best lines.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/strength.h"

namespace {

// Stronger levels search more, choose among fewer lines and lose less by
// their choice, all along the scale; ratings outside it are clamped.
TEST(Strength, LevelsGrowStrongerAlongTheScale) {
    StrengthLevel last = strengthLevel(STRENGTH_MIN_ELO);
    for (uint32_t elo = STRENGTH_MIN_ELO + 25; elo <= STRENGTH_FULL_ELO; elo += 25) {
        const StrengthLevel level = strengthLevel(elo);
        EXPECT_GE(level.nodes, last.nodes) << elo;
        EXPECT_LE(level.lines, last.lines) << elo;
        EXPECT_LE(level.spread, last.spread) << elo;
        EXPECT_LE(level.maxLoss, last.maxLoss) << elo;
        EXPECT_GE(level.lines, 1u) << elo;
        EXPECT_LE(level.lines, MAX_PV_LINES) << elo;
        last = level;
    }
    EXPECT_GT(strengthLevel(STRENGTH_FULL_ELO).nodes, strengthLevel(STRENGTH_MIN_ELO).nodes * 10);
    EXPECT_EQ(strengthLevel(0).nodes, strengthLevel(STRENGTH_MIN_ELO).nodes);
    EXPECT_EQ(strengthLevel(5000).nodes, strengthLevel(STRENGTH_FULL_ELO).nodes);
}

TEST(Strength, SkillLevelsAndSettingsOnTheEloScale) {
    const std::pair<uint32_t, uint32_t> skills[] = {
        {0, STRENGTH_MIN_ELO}, {10, (STRENGTH_MIN_ELO + STRENGTH_FULL_ELO) / 2}, {20, 0}, {25, 0}};
    for (const auto& [skill, elo] : skills) EXPECT_EQ(skillLevelElo(skill), elo) << skill;
    EXPECT_LT(skillLevelElo(SKILL_LEVEL_MAX - 1), STRENGTH_FULL_ELO);
    EXPECT_GT(skillLevelElo(SKILL_LEVEL_MAX - 1), skillLevelElo(SKILL_LEVEL_MAX - 2));
    const std::pair<uint32_t, uint32_t> settings[] = {{0, 0},
                                                      {1, STRENGTH_MIN_ELO},
                                                      {1500, 1500},
                                                      {STRENGTH_FULL_ELO - 1, STRENGTH_FULL_ELO - 1},
                                                      {STRENGTH_FULL_ELO, 0},
                                                      {99999, 0}};
    for (const auto& [setting, elo] : settings) EXPECT_EQ(effectiveStrength(setting), elo) << setting;
}

TEST(Strength, TheChoiceFavoursTheBestAndKeepsWithinTheLoss) {
    const StrengthLevel level = {1000, 4, 50, 100};
    // Equal lines share the choice evenly; a worse line is less likely.
    const int32_t equal[] = {20, 20, 20, 20};
    const int32_t graded[] = {50, 0, -40, -200};
    const int32_t mate[] = {MATE_SCORE - 3, 400, 300, 0};
    const int32_t mated[] = {-100, -150, -MATE_SCORE + 4, -MATE_SCORE + 2};
    struct Case {
        const int32_t* scores;
        double random;
        uint32_t chosen;
    };
    const Case cases[] = {
        {equal, 0.0, 0},
        {equal, 0.3, 1},
        {equal, 0.6, 2},
        {equal, 0.99, 3},
        // Weights 1, e^-1, e^-1.8: the best takes about 64 % of the draws;
        // the line 250 below the best is past the loss limit and never comes.
        {graded, 0.5, 0},
        {graded, 0.7, 1},
        {graded, 0.99, 2},
        // A mate is always played, and a line into a mate never chosen.
        {mate, 0.99, 0},
        {mated, 0.99, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseLine(c.scores, 4, level, c.random), c.chosen) << c.scores[0] << " " << c.random;
    EXPECT_EQ(chooseLine(graded, 1, level, 0.99), 0u);
}

// A search at a level plays a legal move, stays within its node budget
// (and the unwinding after it) and keeps the chosen line in pv[0].
TEST(Strength, TheSearchAtALevelPlaysALegalMoveWithinTheBudget) {
    Engine engine;
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9"), OK);
    engine.SetPosition(&pos);
    for (uint32_t elo : {800u, 1300u, 1700u}) {
        const StrengthLevel level = strengthLevel(elo);
        for (double random : {0.0, 0.5, 0.999}) {
            MoveList list;
            engine.GamePosition().GenerateMoves(&list);
            const uint32_t moves = list.Size();
            engine.ThinkAtStrength(&list, SearchRequest{}, level, random);
            EXPECT_EQ(list.Size(), moves);
            EXPECT_LE(engine.TotalNodes(), level.nodes + 100) << elo;
            ASSERT_GT(engine.GetPV()->length, 0u);
            EXPECT_TRUE(engine.GetPV()->moves[0].SameMove(list.Get(0))) << elo << " " << random;
            EXPECT_TRUE(engine.GamePosition().IsLegalMove(list.Get(0)));
        }
    }
}

}  // namespace
