// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The levels of play: the tables from rating to search and budget, the
// skill-level scale, the choice among the best lines, and the mate search
// that keeps a level from walking into a mate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/strength.h"
#include "support/testutil.h"

namespace {

// Along the scale each search's levels search more, choose among fewer
// lines and lose less by their choice; the classic search plays up to its
// own full strength, the strong search above it, and the top is the strong
// search without a budget. Ratings outside the scale are clamped.
TEST(Strength, LevelsGrowStrongerAlongTheScale) {
    StrengthLevel last = strengthLevel(STRENGTH_MIN_ELO);
    for (uint32_t elo = STRENGTH_MIN_ELO; elo <= STRENGTH_TOP_ELO; elo += 25) {
        const StrengthLevel level = strengthLevel(elo);
        EXPECT_EQ(level.strong, elo > STRENGTH_CLASSIC_TOP_ELO) << elo;
        EXPECT_EQ(level.nodes == 0, elo == STRENGTH_TOP_ELO) << elo;
        EXPECT_EQ(level.guard, elo == STRENGTH_TOP_ELO ? 0u : elo < STRENGTH_MATE_IN_TWO_ELO ? 1u : 2u) << elo;
        EXPECT_GE(level.lines, 1u) << elo;
        EXPECT_LE(level.lines, MAX_PV_LINES) << elo;
        if (level.strong == last.strong && level.nodes != 0) {
            EXPECT_GE(level.nodes, last.nodes) << elo;
            EXPECT_LE(level.lines, last.lines) << elo;
            EXPECT_LE(level.spread, last.spread) << elo;
            EXPECT_LE(level.maxLoss, last.maxLoss) << elo;
        }
        last = level;
    }
    EXPECT_GT(strengthLevel(STRENGTH_CLASSIC_TOP_ELO).nodes, strengthLevel(STRENGTH_MIN_ELO).nodes * 10);
    EXPECT_EQ(strengthLevel(0).nodes, strengthLevel(STRENGTH_MIN_ELO).nodes);
    EXPECT_EQ(strengthLevel(5000).nodes, 0u);
    EXPECT_TRUE(strengthLevel(5000).strong);
}

TEST(Strength, SkillLevelsAndSettingsOnTheEloScale) {
    const std::pair<uint32_t, uint32_t> skills[] = {{0, STRENGTH_MIN_ELO},
                                                    {10, (STRENGTH_MIN_ELO + STRENGTH_TOP_ELO) / 2},
                                                    {SKILL_LEVEL_MAX, STRENGTH_TOP_ELO},
                                                    {25, STRENGTH_TOP_ELO}};
    for (const auto& [skill, elo] : skills) EXPECT_EQ(skillLevelElo(skill), elo) << skill;
    // Each skill level is the nearest to its own rating; no level shows as
    // the top skill level.
    for (uint32_t skill = 0; skill <= SKILL_LEVEL_MAX; skill++) {
        EXPECT_EQ(eloSkillLevel(skillLevelElo(skill)), skill);
        if (skill > 0) {
            EXPECT_GT(skillLevelElo(skill), skillLevelElo(skill - 1));
        }
    }
    EXPECT_EQ(eloSkillLevel(0), SKILL_LEVEL_MAX);
    const std::pair<uint32_t, uint32_t> settings[] = {
        {0, 0}, {1, STRENGTH_MIN_ELO}, {1500, 1500}, {STRENGTH_TOP_ELO, STRENGTH_TOP_ELO}, {99999, STRENGTH_TOP_ELO}};
    for (const auto& [setting, elo] : settings) EXPECT_EQ(effectiveStrength(setting), elo) << setting;
}

TEST(Strength, TheChoiceFavoursTheBestAndKeepsWithinTheLoss) {
    const StrengthLevel level = {false, 1000, 4, 50, 100, 1};
    // Equal lines share the choice evenly; a worse line is less likely.
    const int32_t equal[] = {20, 20, 20, 20};
    const int32_t graded[] = {50, 0, -40, -200};
    const int32_t mate[] = {MATE_SCORE - 3, 400, 300, 0};
    const int32_t mated[] = {-100, -150, -MATE_SCORE + 4, -MATE_SCORE + 2};
    struct Case {
        const int32_t* scores;
        double random;
        uint32_t excluded;
        uint32_t chosen;
    };
    const Case cases[] = {
        {equal, 0.0, 0, 0},
        {equal, 0.3, 0, 1},
        {equal, 0.6, 0, 2},
        {equal, 0.99, 0, 3},
        // Weights 1, e^-1, e^-1.8: the best takes about 64 % of the draws;
        // the line 250 below the best is past the loss limit and never comes.
        {graded, 0.5, 0, 0},
        {graded, 0.7, 0, 1},
        {graded, 0.99, 0, 2},
        // A mate is always played, and a line into a mate never chosen.
        {mate, 0.99, 0, 0},
        {mated, 0.99, 0, 1},
        // Lines set aside are never chosen; the best left takes the best's
        // place and the loss counts from it (-200, 200 below 0, stays out
        // while 0 is left).
        {equal, 0.0, 0b0001, 1},
        {equal, 0.99, 0b1000, 2},
        {graded, 0.99, 0b0001, 2},
        {graded, 0.99, 0b0011, 2},
        {graded, 0.5, 0b0111, 3},
        {mate, 0.0, 0b0001, 1},
        {equal, 0.5, 0b1111, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseLine(c.scores, 4, level, c.random, c.excluded), c.chosen)
            << c.scores[0] << " " << c.random << " " << c.excluded;
    EXPECT_EQ(chooseLine(graded, 1, level, 0.99), 0u);
}

// A search at a level plays a legal move, stays within its node budget
// (and the unwinding after it) and keeps the chosen line in pv[0], with
// either search.
TEST(Strength, TheSearchAtALevelPlaysALegalMoveWithinTheBudget) {
    Engine engine;
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9"), OK);
    engine.SetPosition(&pos);
    for (uint32_t elo : {800u, 1300u, 1700u, STRENGTH_CLASSIC_TOP_ELO + 50}) {
        const StrengthLevel level = strengthLevel(elo);
        for (double random : {0.0, 0.5, 0.999}) {
            MoveList list;
            engine.GamePosition().GenerateMoves(&list);
            const uint32_t moves = list.Size();
            engine.ThinkAtStrength(&list, SearchRequest{}, level, random);
            EXPECT_EQ(list.Size(), moves);
            // The strong search looks at its node count every 1024 nodes.
            EXPECT_LE(engine.TotalNodes(), level.nodes + (level.strong ? 1024 : 100)) << elo;
            ASSERT_GT(engine.GetPV()->length, 0u);
            EXPECT_TRUE(engine.GetPV()->moves[0].SameMove(list.Get(0))) << elo << " " << random;
            EXPECT_TRUE(engine.GamePosition().IsLegalMove(list.Get(0)));
        }
    }
}

// The top level is the strong search at full strength whatever the search
// setting: a depth-limited request searches as the strong search itself.
TEST(Strength, TheTopLevelPlaysTheStrongSearch) {
    const char* fen = "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9";
    Engine strong;
    SearchOptions options;
    options.kind = SearchKind::STRONG;
    strong.SetSearchOptions(options);
    SetEngineFEN(strong, fen);
    strong.Think(nullptr, DepthRequest(9));
    const uint64_t strongNodes = strong.TotalNodes();

    Engine classic;
    SetEngineFEN(classic, fen);
    MoveList list;
    classic.GamePosition().GenerateMoves(&list);
    classic.ThinkAtStrength(&list, DepthRequest(9), strengthLevel(STRENGTH_TOP_ELO), 0.5);
    EXPECT_EQ(classic.TotalNodes(), strongNodes);
    EXPECT_TRUE(classic.GetPV()->moves[0].SameMove(strong.GetPV()->moves[0]));
    EXPECT_EQ(classic.GetSearchOptions().kind, SearchKind::CLASSIC);
}

// ---- The mate guard

// Positions where a move lets the opponent mate: the side to move is the
// level's. `bad` allows a mate in `moves` (and no quicker one), `good` none.
struct MateCase {
    const char* name;
    const char* fen;
    uint32_t moves;
    const char* bad;
    const char* good;
};
const MateCase MATE_CASES[] = {
    // 1.e4 e5 2.Bc4 Nc6 3.Qh5: 3...Bc5?? 4.Qxf7#.
    {"the queen and bishop on f7", "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3", 1, "f8c5",
     "g7g6"},
    // 1.e4 e5 2.Bc4 Bc5 3.Qf3: 3...Nc6?? 4.Qxf7#.
    {"the queen from f3", "rnbqk1nr/pppp1ppp/8/2b1p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR b KQkq - 3 3", 1, "b8c6", "g8f6"},
    // 1.f3 e5: 2.g4?? Qh4#.
    {"the fool's mate", "rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq e6 0 2", 1, "g2g4", "e2e4"},
    // The back rank: any rook move off the first rank but Rd1 lets Re1#.
    {"the back rank", "4r1k1/5ppp/8/8/8/1B6/3R1PPP/6K1 w - - 0 1", 1, "d2d7", "h2h3"},
    // Black's doubled rooks: a3?? R7xe1+ Qxe1 Rxe1#.
    {"the doubled rooks", "4r1k1/4rppp/8/8/8/2N5/PP1Q1PPP/4R1K1 w - - 0 1", 2, "a2a3", "h2h3"},
    // Legal's mate: 1.e4 e5 2.Nf3 d6 3.Bc4 Bg4 4.Nc3 g6 5.Nxe5: 5...Bxd1??
    // 6.Bxf7+ Ke7 7.Nd5#.
    {"Legal's mate", "rn1qkbnr/ppp2p1p/3p2p1/4N3/2B1P1b1/2N5/PPPP1PPP/R1BQK2R b KQkq - 0 5", 2, "g4d1", "d6e5"},
};

SimpleMove MoveOf(Position& pos, const char* text) {
    SimpleMove m{};
    EXPECT_EQ(pos.ReadCoordMove(m, text), OK) << text;
    return m;
}

// The full-width search finds each mate at its distance and no sooner, and
// none after the good move; the position comes back as it was.
TEST(MateGuard, TheMateSearchFindsTheMatesAMoveAllows) {
    for (const MateCase& c : MATE_CASES) {
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK) << c.name;
        const PositionSnapshot before = Snapshot(pos);
        const SimpleMove bad = MoveOf(pos, c.bad), good = MoveOf(pos, c.good);
        EXPECT_TRUE(allowsMate(pos, bad, c.moves)) << c.name;
        if (c.moves == 2) {
            EXPECT_FALSE(allowsMate(pos, bad, 1)) << c.name;
        }
        EXPECT_FALSE(allowsMate(pos, good, 2)) << c.name;
        EXPECT_TRUE(Snapshot(pos) == before) << c.name;
    }
    // Mate and stalemate at the root: no move, so no mate to give.
    const std::pair<const char*, bool> roots[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1", false},  // White is mated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},         // Black is stalemated
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", true},          // Qg7# or Qf8#
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", true},    // Ra8#
        {"5rk1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", false},  // Ra8 Rxa8
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", true},           // Rh8#
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", false},          // mate in two, not one
    };
    for (const auto& [fen, mateInOne] : roots) {
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(fen), OK) << fen;
        EXPECT_EQ(hasMateWithin(pos, 1), mateInOne) << fen;
    }
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("k7/8/2K5/8/8/8/8/7R w - - 0 1"), OK);
    EXPECT_TRUE(hasMateWithin(pos, 2));  // Kb6 and Rh8#
}

#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t RUNS = 20;
#else
constexpr uint32_t RUNS = 100;
#endif
// The levels of the scale the guard is tried at; the larger budgets are
// held at this many nodes, which only makes their search weaker.
const uint32_t GUARD_LEVELS[] = {800, 900, 1000, 1100, 1200, 1400, 1600, 1800, 1900, 2000, 2200, 2400};
constexpr uint64_t GUARD_TEST_NODES = 20000;

// Each case, at each level, RUNS times over the spread of the level's
// choices, with the other search's table of the runs before: the move
// played never allows a mate the level guards against.
TEST(MateGuard, NoLevelPlaysIntoTheMate) {
    for (const MateCase& c : MATE_CASES) {
        Engine engine;
        SetEngineFEN(engine, c.fen);
        for (uint32_t elo : GUARD_LEVELS) {
            const StrengthLevel level = strengthLevel(elo);
            if (level.guard < c.moves) continue;
            SearchRequest request;
            request.limits.nodes = GUARD_TEST_NODES;
            request.output = SearchOutput::SILENT;
            for (uint32_t run = 0; run < RUNS; run++) {
                MoveList list;
                engine.GamePosition().GenerateMoves(&list);
                engine.ThinkAtStrength(&list, request, level, (run + 0.5) / RUNS);
                ASSERT_TRUE(engine.GamePosition().IsLegalMove(list.Get(0)));
                EXPECT_FALSE(allowsMate(engine.GamePosition(), list.Get(0), c.moves))
                    << c.name << " at " << elo << ", run " << run;
                ASSERT_TRUE(engine.GetPV()->moves[0].SameMove(list.Get(0))) << c.name << " at " << elo;
            }
        }
    }
}

// The guard, not the search, keeps the mate out: with budgets too small to
// see the mates, the same levels without the guard play a mating move in
// some runs of these cases, and with the guard in none. The one-line level
// (the strong search's) then searches the moves that are safe again.
TEST(MateGuard, TheGuardKeepsOutWhatTheSmallSearchMisses) {
    const std::pair<uint32_t, uint32_t> levels[] = {{800, 1200}, {1000, 2000}, {1400, 2000}, {2000, 300}};
    for (const auto& [elo, nodes] : levels) {
        StrengthLevel level = strengthLevel(elo);
        level.nodes = nodes;
        uint32_t unguarded = 0;
        for (const MateCase& c : MATE_CASES) {
            if (level.guard < c.moves) continue;
            for (uint32_t guard : {0u, level.guard}) {
                Engine engine;
                SetEngineFEN(engine, c.fen);
                StrengthLevel tried = level;
                tried.guard = guard;
                SearchRequest request;
                request.output = SearchOutput::SILENT;
                uint32_t allowed = 0;
                for (uint32_t run = 0; run < RUNS; run++) {
                    MoveList list;
                    engine.GamePosition().GenerateMoves(&list);
                    engine.ThinkAtStrength(&list, request, tried, (run + 0.5) / RUNS);
                    if (allowsMate(engine.GamePosition(), list.Get(0), c.moves)) allowed++;
                }
                if (guard == 0) unguarded += allowed;
                else EXPECT_EQ(allowed, 0u) << c.name << " at " << elo;
            }
        }
        EXPECT_GT(unguarded, 0u) << elo;
    }
}

}  // namespace
