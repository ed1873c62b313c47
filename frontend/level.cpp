// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The searches of play and hints at the configured strength, and the words
// that name the level in force.
#include <random>

#include "frontend/tolvane.h"

double levelRandom() {
    static std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

int32_t thinkAtLevel(Engine& engine, MoveList& list, const SearchRequest& request) {
    if (config.strength == 0) return engine.Think(&list, request);
    return engine.ThinkAtStrength(&list, request, strengthLevel(config.strength), levelRandom());
}

std::string strengthText() {
    if (config.strength == 0)
        return std::string("full, no level (the ") + searchKindName(config.search) + " search at full strength)";
    const StrengthLevel level = strengthLevel(config.strength);
    std::string text = std::to_string(config.strength) + " Elo (";
    if (level.nodes == 0) return text + "the top level: the strong search at full strength)";
    return text + "the " + searchKindName(level.strong ? SearchKind::STRONG : SearchKind::CLASSIC) + " search)";
}
