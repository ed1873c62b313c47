// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Pondering: thinking on the opponent's time. After its reply the engine
// guesses the opponent's answer, plays it on its game and searches its own
// reply without a time limit. If the opponent plays the guess, the running
// search simply becomes the engine's own (a ponder hit).
#include "frontend/book.h"
#include "frontend/tolvane.h"

// Long enough to be unlimited in practice (2^30 ms, about twelve days).
constexpr int32_t PONDER_SEARCH_MS = UNLIMITED_TIME_MS;
// The very short search that orders the opponent's replies when the last
// principal variation offers no prediction.
constexpr int32_t GUESS_SEARCH_MS = 10;

// Picks the opponent's most likely answer in the game position. The second
// move of the last search's principal variation predicts it best, when it is
// legal here (the line is not required to begin with the engine's last move);
// otherwise a 10 ms search of the opponent's moves orders them. Candidates that lead
// into the book are skipped: there the engine will answer from the book at
// once, so pondering would be wasted. No guess at the starting position.
bool guessPonderMove(Engine& engine, FrontEndState& state, SimpleMove& move) {
    Position& pos = engine.GamePosition();
    if (pos.IsStdStart()) return false;

    MoveList list;
    pos.GenerateMoves(&list);
    if (list.Size() == 0) return false;

    SimpleMove predicted;
    if (expectedReply(engine, nullptr, {.anyLine = true}, predicted)) {
        list.MoveToFront(uint32_t(list.Find(predicted)));
    } else if (list.Size() > 1) {
        // No polling: input arriving now must wait for the real search.
        SearchRequest guess;
        guess.limits = SearchLimits::Time(GUESS_SEARCH_MS, state.depthLimit);
        engine.Think(&list, guess);
    }

    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove candidate = list.Get(i);
        pos.DoSimpleMove(candidate);
        MoveList replies;
        pos.GenerateMoves(&replies);
        bool inBook = lookupBook(pos, replies) >= 0;
        pos.UndoSimpleMove(candidate);
        if (!inBook) {
            move = list.Get(i);
            return true;
        }
    }
    return false;
}

// Ponders on the expected opponent move: plays it on the game and searches
// the engine's replies with no real time limit until input stops the search
// (any line but the expected move), the search ends by itself, or a ponder
// hit turns it into the engine's own search with real limits. The best reply
// and its score are kept for the main loop; the expected move is taken back
// either way, and the main loop plays it for real after a hit.
void ponder(Engine& engine, FrontEndState& state, const SimpleMove& move) {
    SimpleMove shown = move;
    char text[32];
    engine.GamePosition().WriteSAN(shown, text);
    if (engine.InPostMode()) output("# Pondering: %s\n", text);
    // xboard shows the hint as the move being pondered on.
    if (engine.InXBoardMode()) output("Hint: %s\n", text);

    state.ponderHit = false;
    state.expectedMove = move;
    state.searchState = SEARCH_PONDERING;
    engine.PlayMove(move);

    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    SearchRequest request = playRequest(engine, state);
    request.limits = SearchLimits::Time(PONDER_SEARCH_MS, state.depthLimit);
    state.ponderScore = thinkAtLevel(engine, list, request);
    // With no legal reply (the expected move mates or stalemates) there is
    // no reply to keep; the main loop then announces the result.
    if (list.Size() > 0) state.ponderReply = list.Get(0);

    engine.RetractMove();
    state.searchState = SEARCH_IDLE;
}
