// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Play at a chosen strength, on an Elo scale. A level is a small search
// (a node budget that grows with the level) over a few best lines, and a
// choice among those lines that favours the best and narrows as the level
// rises: a weak level misses what lies beyond its short search and now and
// then prefers a plausible second-best move, but it does not search well
// and then throw the game away.
#pragma once

#include <cstdint>

// The weakest level, and the rating of full strength: a setting at or above
// STRENGTH_FULL_ELO (or 0) means no limit.
constexpr uint32_t STRENGTH_MIN_ELO = 800;
constexpr uint32_t STRENGTH_FULL_ELO = 1900;
// The "Skill Level" scale: 0 is the weakest level, SKILL_LEVEL_MAX full strength.
constexpr uint32_t SKILL_LEVEL_MAX = 20;

struct StrengthLevel {
    uint32_t nodes;   // node budget of one move
    uint32_t lines;   // the best lines searched apart, to choose among
    int32_t spread;   // a line this many centipawns below the best is e times less likely
    int32_t maxLoss;  // a line further below the best than this is never chosen
};

// The level of a rating between STRENGTH_MIN_ELO and STRENGTH_FULL_ELO
// (values outside are clamped).
StrengthLevel strengthLevel(uint32_t elo);

// The rating of a skill level: 0 for SKILL_LEVEL_MAX and above (full
// strength), else STRENGTH_MIN_ELO ... just below full strength in equal steps.
uint32_t skillLevelElo(uint32_t skill);

// The setting as the engine plays it: 0 (full strength) for 0 and for
// ratings at or above full strength, else the rating, raised to the
// weakest level where it is below.
uint32_t effectiveStrength(uint32_t elo);

// Picks one of `count` lines (best first, by score) for a level: the best
// when the choice is obvious (a single line, a mate found), else a line
// within the level's maxLoss, weighted by exp(-loss / spread). `random` is a
// uniform number in [0, 1). Returns the index of the chosen line.
uint32_t chooseLine(const int32_t* scores, uint32_t count, const StrengthLevel& level, double random);
