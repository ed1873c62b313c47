// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Replying to a move: the engine's answer on the protocol after a search,
// with mate and stalemate announcements, draw offers and resignation.
#include "engine/classic/values.h"
#include "frontend/book.h"
#include "frontend/tolvane.h"

shortcutT moveWithoutSearch(Engine& engine, MoveList& list, bool useBook, SimpleMove& move) {
    if (list.Size() == 1) {
        move = list.Get(0);
        return ONLY_MOVE;
    }
    if (!useBook) return NO_SHORTCUT;
    const int32_t index = lookupBook(engine.GamePosition(), list);
    if (index < 0) return NO_SHORTCUT;
    move = list.Get(uint32_t(index));
    return BOOK_MOVE;
}

bool expectedReply(Engine& engine, const SimpleMove* mine, ReplySources from, SimpleMove& reply) {
    Position& pos = engine.GamePosition();
    SimpleMove played{};
    if (mine != nullptr) {
        played = *mine;
        pos.DoSimpleMove(played);
    }
    const SimpleMove* answered = mine != nullptr ? mine : engine.LastMove();
    MoveList replies;
    pos.GenerateMoves(&replies);
    int32_t index = -1;
    const PVLine* pv = engine.GetPV();
    if (pv->length >= 2 && (from.anyLine || (answered != nullptr && pv->moves[0].SameMove(*answered))))
        index = replies.Find(pv->moves[1]);
    if (index < 0 && from.table && mine != nullptr) {
        const SimpleMove tableMove = engine.TableMoveAfter(*mine);
        if (tableMove.From != NO_SQUARE) index = replies.Find(tableMove);
    }
    if (index < 0 && from.book) index = lookupBook(pos, replies);
    if (index >= 0) reply = replies.Get(uint32_t(index));
    if (mine != nullptr) pos.UndoSimpleMove(played);
    return index >= 0;
}

// Material for the draw rules, by the engine's piece values; kings count nothing.
static int32_t sideMaterial(const Engine& engine, colorT c) {
    return materialOf(engine.GamePosition().GetMaterial(), c);
}

int32_t ScoreWhiteMaterial(const Engine& engine) { return sideMaterial(engine, WHITE); }
int32_t ScoreBlackMaterial(const Engine& engine) { return sideMaterial(engine, BLACK); }

int32_t ScoreMaterial(const Engine& engine) {
    int32_t white = ScoreWhiteMaterial(engine), black = ScoreBlackMaterial(engine);
    return engine.GamePosition().GetToMove() == WHITE ? white - black : black - white;
}

// Answers the position after a search. A draw is accepted when the engine
// stands worse, or dead level without a material lead; a draw is offered
// after four level replies in a row without a lead; a lost game is resigned
// only while the opponent still has time to win it. A search stopped before
// its first iteration finished scores -MATE_SCORE although moves exist:
// that score means nothing, so the best move found so far is played and
// no draw or resignation decision is taken on it. Whatever the reply, it
// answers an opponent's draw offer.
void makeReply(Engine& engine, FrontEndState& state, MoveList& list, int32_t score) {
    Position& game = engine.GamePosition();
    if (list.Size() == 0) {
        if (score == 0) output("1/2-1/2 {Stalemate}\n");
        else if (game.GetToMove() == BLACK) output("1-0 {White mates}\n");
        else output("0-1 {Black mates}\n");
        state.drawOffered = false;
        return;
    }
    bool scoreKnown = score > -MATE_SCORE;
    if (list.Size() > 1 && scoreKnown) {
        if (config.draw && state.drawOffered && (score < -50 || (score == 0 && ScoreMaterial(engine) <= 0)))
            output("offer draw\n");
        if (score == 0) {
            state.drawScoreCount++;
            if (config.draw && state.drawScoreCount >= 4 && ScoreMaterial(engine) <= 0) {
                output("offer draw\n");
                state.drawScoreCount = 0;
            }
        } else {
            state.drawScoreCount = 0;
        }
        if (config.resign && score < -800 && state.clocks.opponentClock > 2000) {
            // The plain word first: some front ends know no other resignation.
            output("resign\n");
            output(game.GetToMove() == BLACK ? "1-0 {Black resigns}\n" : "0-1 {White resigns}\n");
            engine.SetPosition(nullptr);
            state.drawOffered = false;
            state.drawScoreCount = 0;
            return;
        }
    }
    SimpleMove move = list.Get(0);
    char san[16];
    game.WriteSAN(move, san);
    engine.PlayMove(move);
    output("move %s\n", san);
    if (game.IsKingInMate()) output(game.GetToMove() == BLACK ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
    state.drawOffered = false;
}
