// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Levels of play: the table that turns a rating into a search budget and a
// choice among lines, and the search that plays a level.
#include "engine/strength.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace {

// The levels measured in games; ratings in between are interpolated, the
// node budget geometrically and the rest linearly. The loss limit matters
// most at the low end: above the worth of a minor piece a level now and then
// leaves a piece en prise, as a beginner does, below it it never does, and
// the spread then sets how often a lesser line is played.
struct Anchor {
    uint32_t elo;
    StrengthLevel level;
};

constexpr Anchor ANCHORS[] = {
    {STRENGTH_MIN_ELO, {1200, 6, 90, 420}},
    {1000, {2000, 5, 70, 350}},
    {1200, {4000, 4, 60, 300}},
    {1400, {20000, 3, 25, 100}},
    {1700, {50000, 2, 15, 60}},
    {STRENGTH_FULL_ELO, {1500000, 1, 0, 0}},
};
constexpr size_t NUM_ANCHORS = sizeof(ANCHORS) / sizeof(ANCHORS[0]);

}  // namespace

StrengthLevel strengthLevel(uint32_t elo) {
    elo = std::clamp(elo, STRENGTH_MIN_ELO, STRENGTH_FULL_ELO);
    size_t i = 1;
    while (i + 1 < NUM_ANCHORS && ANCHORS[i].elo < elo) i++;
    const Anchor& lo = ANCHORS[i - 1];
    const Anchor& hi = ANCHORS[i];
    const double t = double(elo - lo.elo) / double(hi.elo - lo.elo);
    auto linear = [t](double a, double b) { return a + (b - a) * t; };
    StrengthLevel level;
    level.nodes =
        uint32_t(std::lround(std::exp(linear(std::log(double(lo.level.nodes)), std::log(double(hi.level.nodes))))));
    level.lines = uint32_t(std::lround(linear(lo.level.lines, hi.level.lines)));
    level.spread = int32_t(std::lround(linear(lo.level.spread, hi.level.spread)));
    level.maxLoss = int32_t(std::lround(linear(lo.level.maxLoss, hi.level.maxLoss)));
    return level;
}

uint32_t skillLevelElo(uint32_t skill) {
    if (skill >= SKILL_LEVEL_MAX) return 0;
    // Level 19 is one step below full strength.
    return STRENGTH_MIN_ELO + (STRENGTH_FULL_ELO - STRENGTH_MIN_ELO) * skill / SKILL_LEVEL_MAX;
}

uint32_t effectiveStrength(uint32_t elo) {
    if (elo == 0 || elo >= STRENGTH_FULL_ELO) return 0;
    return std::max(elo, STRENGTH_MIN_ELO);
}

uint32_t chooseLine(const int32_t* scores, uint32_t count, const StrengthLevel& level, double random) {
    if (count <= 1) return 0;
    const int32_t best = scores[0];
    // A mate for the mover is never given away; nor is a line chosen that
    // walks into a mate while the best does not.
    if (best > MATE_REPORT_BOUND) return 0;
    double weights[MAX_PV_LINES];
    double total = 0;
    const uint32_t n = std::min(count, MAX_PV_LINES);
    for (uint32_t k = 0; k < n; k++) {
        const int32_t loss = best - scores[k];
        const bool allowed = k == 0 || (loss <= level.maxLoss && scores[k] >= -MATE_REPORT_BOUND);
        weights[k] = allowed ? std::exp(-double(loss) / double(std::max(level.spread, 1))) : 0.0;
        total += weights[k];
    }
    double r = std::clamp(random, 0.0, 1.0) * total;
    for (uint32_t k = 0; k < n; k++) {
        if (r < weights[k]) return k;
        r -= weights[k];
    }
    return 0;
}

int32_t Engine::ThinkAtStrength(MoveList* list, const SearchRequest& request, const StrengthLevel& level,
                                double random) {
    if (list == nullptr) {
        mainWorker().searchPos.GenerateMoves();
        list = mainWorker().searchPos.GetLegalMoves();
    }
    SearchRequest levelRequest = request;
    const uint64_t limit = request.limits.nodes;
    const uint64_t budget = limit == 0 ? level.nodes : std::min<uint64_t>(limit, level.nodes);
    levelRequest.limits.nodes = budget;
    levelRequest.limits.nodesMinDepth = 0;
    const uint32_t lines = std::min({level.lines, list->Size(), MAX_PV_LINES});
    levelRequest.lines = lines;
    int32_t score = Think(list, levelRequest);
    const int32_t* scores;
    const PVLine* lineOf;
    uint32_t depth;
    const uint32_t completed = CompletedLines(&scores, &lineOf, &depth);
    const bool finished = lines > 1 ? completed > 0 : FinishedDepth() > 0;
    if (!finished && list->Size() > 0 && TotalNodes() >= budget) {
        // The budget ran out before the first iteration ended (a position
        // with a long capture search): one ply then, whatever it costs, so
        // that the move played has a real score.
        SearchRequest onePly = request;
        onePly.limits.depth = 1;
        return Think(list, onePly);
    }
    if (lines <= 1 || completed <= 1) return score;

    const uint32_t k = chooseLine(scores, completed, level, random);
    const int32_t index = k == 0 ? -1 : list->Find(lineOf[k].moves[0]);
    if (index > 0) {
        list->MoveToFront(uint32_t(index));
        MutablePV() = lineOf[k];
        score = scores[k];
    }
    // The several lines print nothing of their own in the thinking output:
    // the line played is shown once.
    const PVLine& pv = *GetPV();
    if (reportFunction == nullptr && pv.length > 0 && pv.moves[0].SameMove(list->Get(0)))
        ShowLine(int32_t(depth), score, SCORE_EXACT, ">>>", pv);
    return score;
}
