// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Play at a chosen strength, on an Elo scale from a beginner to the strong
// search at full strength. A level is a small search (a node budget that
// grows with the level) over a few best lines, and a choice among those
// lines that favours the best and narrows as the level rises: a weak level
// misses what lies beyond its short search and now and then prefers a
// plausible second-best move, but it does not search well and then throw
// the game away. Up to the classic search's own strength the levels play
// the classic search, above it the strong one. Before a level plays a
// move, a full-width search checks that the move does not let the opponent
// mate at once.
#pragma once

#include <cstdint>

class Position;
struct SimpleMove;

// The weakest level; the classic search's full strength, the highest level
// it plays; and the top of the scale, the strong search at full strength.
constexpr uint32_t STRENGTH_MIN_ELO = 800;
constexpr uint32_t STRENGTH_CLASSIC_TOP_ELO = 1900;
constexpr uint32_t STRENGTH_TOP_ELO = 2500;
// The "Skill Level" scale: 0 is the weakest level, SKILL_LEVEL_MAX the top.
constexpr uint32_t SKILL_LEVEL_MAX = 20;
// From this level on a move must not allow a mate in two, below it only no
// mate in one.
constexpr uint32_t STRENGTH_MATE_IN_TWO_ELO = 1400;

struct StrengthLevel {
    bool strong;      // the strong search plays it (else the classic search)
    uint32_t nodes;   // node budget of one move; 0: none (full strength)
    uint32_t lines;   // the best lines searched apart, to choose among
    int32_t spread;   // a line this many centipawns below the best is e times less likely
    int32_t maxLoss;  // a line further below the best than this is never chosen
    uint32_t guard;   // the opponent's mate in this many moves a move played must not allow (0: no check)
};

// The level of a rating between STRENGTH_MIN_ELO and STRENGTH_TOP_ELO
// (values outside are clamped).
StrengthLevel strengthLevel(uint32_t elo);

// The rating of a skill level: STRENGTH_MIN_ELO ... STRENGTH_TOP_ELO in equal
// steps (SKILL_LEVEL_MAX and above: the top).
uint32_t skillLevelElo(uint32_t skill);
// The skill level nearest a rating (SKILL_LEVEL_MAX for 0, no level).
uint32_t eloSkillLevel(uint32_t elo);

// A rating as the engine plays it: 0 (no level) stays 0, others are held
// within STRENGTH_MIN_ELO ... STRENGTH_TOP_ELO.
uint32_t effectiveStrength(uint32_t elo);

// Picks one of `count` lines (best first, by score) for a level: the best
// when the choice is obvious (a single line, a mate found), else a line
// within the level's maxLoss, weighted by exp(-loss / spread). Lines whose
// bit is set in `excluded` are never picked, and the best line left takes
// the place of the best. `random` is a uniform number in [0, 1). Returns
// the index of the chosen line, or `count` when every line is excluded.
uint32_t chooseLine(const int32_t* scores, uint32_t count, const StrengthLevel& level, double random,
                    uint32_t excluded = 0);

// Whether the side to move has a mate in at most `moves` moves (1 or 2),
// by a full-width search of every move. The position comes back as it was.
bool hasMateWithin(Position& pos, uint32_t moves);
// Whether the move, legal in the position, lets the opponent mate in at
// most `moves` moves.
bool allowsMate(Position& pos, const SimpleMove& move, uint32_t moves);
