// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Levels of play: the tables that turn a rating into a search budget and a
// choice among lines, the search that plays a level, and the full-width
// mate search that keeps a level from walking into a mate.
#include "engine/strength.h"

#include <algorithm>
#include <cmath>

#include "board/movelist.h"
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

// The classic search's levels, up to its full strength.
constexpr Anchor CLASSIC_ANCHORS[] = {
    {STRENGTH_MIN_ELO, {false, 1200, 6, 90, 420, 0}},
    {1000, {false, 2000, 5, 70, 350, 0}},
    {1200, {false, 4000, 4, 60, 300, 0}},
    {1400, {false, 20000, 3, 25, 100, 0}},
    {1700, {false, 50000, 2, 15, 60, 0}},
    {STRENGTH_CLASSIC_TOP_ELO, {false, 1500000, 1, 0, 0, 0}},
};

// The strong search's levels, above the classic search's full strength up
// to its own, as the calibration set them. The first entry is where the
// interpolation starts (no level above the classic top plays it); the last
// budget stands for what full strength searches in a move at 10 s + 0.1 s,
// and the top itself has no budget. After a calibration the top is
// STRENGTH_TOP_ELO (strength.h) and the rows here; the README's Playing
// strength section gives the same numbers (bench/calibrate-levels.sh plays
// the points of its table).
constexpr Anchor STRONG_ANCHORS[] = {
    {STRENGTH_CLASSIC_TOP_ELO, {true, 12000, 1, 0, 0, 0}},
    {2100, {true, 43000, 1, 0, 0, 0}},
    {2300, {true, 150000, 1, 0, 0, 0}},
    {STRENGTH_TOP_ELO, {true, 600000, 1, 0, 0, 0}},
};

template <size_t N>
constexpr bool risesTo(const Anchor (&anchors)[N], uint32_t first, uint32_t last) {
    for (size_t i = 1; i < N; i++)
        if (anchors[i].elo <= anchors[i - 1].elo) return false;
    return anchors[0].elo == first && anchors[N - 1].elo == last;
}
static_assert(risesTo(CLASSIC_ANCHORS, STRENGTH_MIN_ELO, STRENGTH_CLASSIC_TOP_ELO));
static_assert(risesTo(STRONG_ANCHORS, STRENGTH_CLASSIC_TOP_ELO, STRENGTH_TOP_ELO));

template <size_t N>
StrengthLevel interpolate(const Anchor (&anchors)[N], uint32_t elo) {
    size_t i = 1;
    while (i + 1 < N && anchors[i].elo < elo) i++;
    const Anchor& lo = anchors[i - 1];
    const Anchor& hi = anchors[i];
    const double t = std::clamp(double(int64_t(elo) - int64_t(lo.elo)) / double(hi.elo - lo.elo), 0.0, 1.0);
    auto linear = [t](double a, double b) { return a + (b - a) * t; };
    StrengthLevel level = hi.level;
    level.nodes =
        uint32_t(std::lround(std::exp(linear(std::log(double(lo.level.nodes)), std::log(double(hi.level.nodes))))));
    level.lines = uint32_t(std::lround(linear(lo.level.lines, hi.level.lines)));
    level.spread = int32_t(std::lround(linear(lo.level.spread, hi.level.spread)));
    level.maxLoss = int32_t(std::lround(linear(lo.level.maxLoss, hi.level.maxLoss)));
    return level;
}

// The request's callback, watched: whether it asked the search to stop (a
// move now, a command that waits), after which no second search starts.
struct WatchedCallback {
    callbackFunctionT callback;
    void* data;
    bool stopped;
};

bool watchCallback(Engine* engine, void* data) {
    WatchedCallback& w = *static_cast<WatchedCallback*>(data);
    if (!w.callback(engine, w.data)) return false;
    w.stopped = true;
    return true;
}

// What is left of a time limit after `spent` milliseconds.
int32_t timeLeft(int32_t limit, int32_t spent) {
    if (limit >= UNLIMITED_TIME_MS) return limit;
    return std::max(limit - spent, 1);
}

bool noLegalMove(Position& pos) {
    MoveList replies;
    pos.GenerateMoves(&replies);
    return replies.Size() == 0;
}

}  // namespace

StrengthLevel strengthLevel(uint32_t elo) {
    elo = std::clamp(elo, STRENGTH_MIN_ELO, STRENGTH_TOP_ELO);
    StrengthLevel level =
        elo <= STRENGTH_CLASSIC_TOP_ELO ? interpolate(CLASSIC_ANCHORS, elo) : interpolate(STRONG_ANCHORS, elo);
    if (elo == STRENGTH_TOP_ELO) level.nodes = 0;
    // Full strength needs no guard: its own search sees the mates.
    level.guard = level.nodes == 0 ? 0 : elo >= STRENGTH_MATE_IN_TWO_ELO ? 2 : 1;
    return level;
}

uint32_t skillLevelElo(uint32_t skill) {
    skill = std::min(skill, SKILL_LEVEL_MAX);
    return STRENGTH_MIN_ELO + (STRENGTH_TOP_ELO - STRENGTH_MIN_ELO) * skill / SKILL_LEVEL_MAX;
}

uint32_t eloSkillLevel(uint32_t elo) {
    if (elo == 0) return SKILL_LEVEL_MAX;
    elo = std::clamp(elo, STRENGTH_MIN_ELO, STRENGTH_TOP_ELO);
    const uint32_t step = STRENGTH_TOP_ELO - STRENGTH_MIN_ELO;
    return ((elo - STRENGTH_MIN_ELO) * SKILL_LEVEL_MAX + step / 2) / step;
}

uint32_t effectiveStrength(uint32_t elo) {
    if (elo == 0) return 0;
    return std::clamp(elo, STRENGTH_MIN_ELO, STRENGTH_TOP_ELO);
}

uint32_t chooseLine(const int32_t* scores, uint32_t count, const StrengthLevel& level, double random,
                    uint32_t excluded) {
    const uint32_t n = std::min(count, MAX_PV_LINES);
    uint32_t first = 0;
    while (first < n && (excluded >> first) & 1) first++;
    if (first == n) return count;
    if (n - first <= 1) return first;
    const int32_t best = scores[first];
    // A mate for the mover is never given away; nor is a line chosen that
    // walks into a mate while the best does not.
    if (best > MATE_REPORT_BOUND) return first;
    double weights[MAX_PV_LINES];
    double total = 0;
    for (uint32_t k = 0; k < n; k++) {
        const int32_t loss = best - scores[k];
        const bool allowed = k == first || (((excluded >> k) & 1) == 0 && k > first && loss <= level.maxLoss &&
                                            scores[k] >= -MATE_REPORT_BOUND);
        weights[k] = allowed ? std::exp(-double(loss) / double(std::max(level.spread, 1))) : 0.0;
        total += weights[k];
    }
    double r = std::clamp(random, 0.0, 1.0) * total;
    for (uint32_t k = 0; k < n; k++) {
        if (weights[k] == 0.0) continue;
        if (r < weights[k]) return k;
        r -= weights[k];
    }
    return first;
}

bool hasMateWithin(Position& pos, uint32_t moves) {
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        pos.DoSimpleMove(m);
        const bool mate = pos.IsKingInCheck() && noLegalMove(pos);
        pos.UndoSimpleMove(m);
        if (mate) return true;
    }
    if (moves < 2) return false;
    // Mate in two: a move after which every reply allows a mate in one.
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        pos.DoSimpleMove(m);
        MoveList replies;
        pos.GenerateMoves(&replies);
        bool forced = replies.Size() > 0;  // none: stalemate (a mate was found above)
        for (uint32_t j = 0; forced && j < replies.Size(); j++) {
            SimpleMove r = replies.Get(j);
            pos.DoSimpleMove(r);
            forced = hasMateWithin(pos, 1);
            pos.UndoSimpleMove(r);
        }
        pos.UndoSimpleMove(m);
        if (forced) return true;
    }
    return false;
}

bool allowsMate(Position& pos, const SimpleMove& move, uint32_t moves) {
    SimpleMove m = move;
    pos.DoSimpleMove(m);
    const bool mate = hasMateWithin(pos, moves);
    pos.UndoSimpleMove(m);
    return mate;
}

// The level's own search: within its node budget (and the request's
// limits), over its number of best lines.
int32_t Engine::SearchAtLevel(MoveList& list, const SearchRequest& request, const StrengthLevel& level) {
    const SearchKind kind = level.strong ? SearchKind::STRONG : SearchKind::CLASSIC;
    SearchRequest levelRequest = request;
    const uint64_t limit = request.limits.nodes;
    const uint64_t budget = limit == 0 ? level.nodes : std::min<uint64_t>(limit, level.nodes);
    levelRequest.limits.nodes = budget;
    levelRequest.limits.nodesMinDepth = 0;
    const uint32_t lines = std::min({level.lines, list.Size(), MAX_PV_LINES});
    levelRequest.lines = lines;
    const int32_t score = ThinkOfKind(&list, levelRequest, kind);
    const int32_t* scores;
    const PVLine* lineOf;
    uint32_t depth;
    const uint32_t completed = CompletedLines(&scores, &lineOf, &depth);
    const bool finished = lines > 1 ? completed > 0 : FinishedDepth() > 0;
    if (!finished && list.Size() > 0 && TotalNodes() >= budget) {
        // The budget ran out before the first iteration ended (a position
        // with a long capture search): one ply then, whatever it costs, so
        // that the move played has a real score.
        SearchRequest onePly = request;
        onePly.limits.depth = 1;
        return ThinkOfKind(&list, onePly, kind);
    }
    return score;
}

int32_t Engine::ThinkAtStrength(MoveList* list, const SearchRequest& request, const StrengthLevel& level,
                                double random) {
    MoveList legal;
    if (list == nullptr) {
        game.gamePos.GenerateMoves(&legal);
        list = &legal;
    }
    if (level.nodes == 0) return ThinkOfKind(list, request, level.strong ? SearchKind::STRONG : SearchKind::CLASSIC);

    const Timer started;
    WatchedCallback watch{request.callback, request.callbackData, false};
    SearchRequest levelRequest = request;
    if (request.callback != nullptr) {
        levelRequest.callback = watchCallback;
        levelRequest.callbackData = &watch;
    }
    int32_t score = SearchAtLevel(*list, levelRequest, level);
    if (list->Size() == 0) return score;

    // Whether a move lets the opponent mate within `guard` moves, by the
    // full-width search on the game position.
    Position& pos = mainWorker().searchPos;
    auto allows = [&](const SimpleMove& m, uint32_t guard) {
        const int32_t index = list->Find(m);
        return index < 0 || (guard > 0 && allowsMate(pos, list->Get(uint32_t(index)), guard));
    };
    const int32_t* scores;
    const PVLine* lineOf;
    uint32_t depth;
    uint32_t completed = CompletedLines(&scores, &lineOf, &depth);
    bool several = level.lines > 1 && list->Size() > 1 && completed > 1;
    // The line to play, among those searched: one that lets the opponent
    // mate is set aside and the choice made again; NONE when all do.
    constexpr uint32_t NONE = MAX_PV_LINES;
    auto pick = [&](const MoveList& searched) -> uint32_t {
        if (!several) return allows(searched.Get(0), level.guard) ? NONE : 0;
        for (uint32_t excluded = 0;;) {
            const uint32_t k = chooseLine(scores, completed, level, random, excluded);
            if (k >= completed) return NONE;
            if (!allows(lineOf[k].moves[0], level.guard)) return k;
            excluded |= 1u << k;
        }
    };
    uint32_t chosen = pick(*list);
    const MoveList* searched = list;
    MoveList safer;
    if (chosen == NONE) {
        // The moves that do not allow the mate (or, when every move allows a
        // mate in two, those that do not allow a mate in one).
        for (uint32_t guard = level.guard; guard > 0 && safer.Size() == 0; guard--)
            for (uint32_t i = 0; i < list->Size(); i++)
                if (!allows(list->Get(i), guard)) safer.Push(list->Get(i));
        if (safer.Size() == 0) {
            // Every move allows a mate: the level's choice stands.
            chosen = several ? chooseLine(scores, completed, level, random) : 0;
        } else if (watch.stopped) {
            // Input stopped the search, which leaves no time for another:
            // the first of those moves in the list's order.
            list->MoveToFront(uint32_t(list->Find(safer.Get(0))));
            PVLine& pv = MutablePV();
            pv.length = 1;
            pv.moves[0] = list->Get(0);
            return score;
        } else {
            // The level's search again, over those moves, in the time left.
            SearchRequest again = levelRequest;
            const int32_t spent = started.MilliSecs();
            again.limits.time = timeLeft(request.limits.time, spent);
            again.limits.minTime = timeLeft(request.limits.minTime, spent);
            again.limits.maxTime = timeLeft(request.limits.maxTime, spent);
            score = SearchAtLevel(safer, again, level);
            completed = CompletedLines(&scores, &lineOf, &depth);
            several = level.lines > 1 && safer.Size() > 1 && completed > 1;
            searched = &safer;
            chosen = several ? chooseLine(scores, completed, level, random) : 0;
        }
    }
    if (!several) {
        list->MoveToFront(uint32_t(list->Find(searched->Get(0))));
        return score;
    }

    const int32_t index = list->Find(lineOf[chosen].moves[0]);
    if (index >= 0) {
        list->MoveToFront(uint32_t(index));
        MutablePV() = lineOf[chosen];
        score = scores[chosen];
    }
    // The several lines print nothing of their own in the thinking output:
    // the line played is shown once.
    const PVLine& pv = *GetPV();
    if (reportFunction == nullptr && pv.length > 0 && pv.moves[0].SameMove(list->Get(0)))
        ShowLine(int32_t(depth), score, SCORE_EXACT, ">>>", pv);
    return score;
}
