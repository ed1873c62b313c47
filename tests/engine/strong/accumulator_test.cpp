// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's network sums as the search keeps them: brought up to
// date move by move (and afresh where a king changes the inputs), they equal
// the sums of the board afresh at every ply of random games with castling
// of both kinds, en passant, promotions, captures and null moves, also after
// moves are taken back and others made from the same ply.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/engine.h"
#include "engine/strong/movegen.h"
#include "engine/strong/nnue.h"
#include "engine/strong/search.h"

namespace {

using namespace strong;

// The sums of the board afresh, both perspectives.
nnue::Accumulator Afresh(const Board& board) {
    nnue::PieceSquare pieces[32];
    int n = 0;
    Bitboard b = board.Pieces();
    while (b) {
        const Square s = popLsb(b);
        pieces[n++] = {int(colorOf(board.PieceOn(s))), int(typeOf(board.PieceOn(s))), s};
    }
    const int kings[2] = {board.KingSquare(White), board.KingSquare(Black)};
    nnue::Accumulator acc;
    nnue::Refresh(acc, pieces, n, kings);
    return acc;
}

bool SameSums(const nnue::Accumulator& a, const nnue::Accumulator& b) { return std::memcmp(a.v, b.v, sizeof a.v) == 0; }

struct Counts {
    int castles = 0, enPassant = 0, promotions = 0, captures = 0, nulls = 0, kingMoves = 0;
};

// Plays up to `plies` random moves from the FEN, checking the sums at each
// ply; now and then takes a move back and plays another from the same ply.
void Walk(const char* fen, int plies, std::mt19937& random, Counts& counts) {
    Engine engine;
    strong::Search search(engine);
    auto worker = std::make_unique<Worker>(search, 0);
    Worker& w = *worker;
    w.gameStates.resize(1);
    ASSERT_TRUE(w.board.SetFEN(fen, w.gameStates[0])) << fen;
    w.RefreshAccumulators();
    Move played[strong::MAX_PLY];
    int ply = 0;
    while (ply < plies && ply < strong::MAX_PLY - 2) {
        MoveBuffer moves;
        GenerateLegal(w.board, moves);
        if (moves.Size() == 0) break;
        if (ply > 0 && random() % 5 == 0) {
            // Back one ply; the sums below stay known.
            ply--;
            if (played[ply] == MoveNull) w.board.UndoNullMove();
            else w.board.UndoMove(played[ply]);
            w.UpdateAccumulators(ply);
            ASSERT_TRUE(SameSums(w.accumulators[ply], Afresh(w.board))) << fen << " back at ply " << ply;
            continue;
        }
        Move m = moves[int(random() % unsigned(moves.Size()))].move;
        // Prefer the moves that change most, so each kind is tried often.
        for (const ScoredMove& sm : moves) {
            const Move c = sm.move;
            if ((c.Kind() == Castling || c.Kind() == EnPassant || c.Kind() == Promotion) && random() % 2 == 0) m = c;
        }
        if (!w.board.InCheck() && random() % 8 == 0) {
            w.MakeNullMove(ply);
            played[ply] = MoveNull;
            counts.nulls++;
        } else {
            if (m.Kind() == Castling) counts.castles++;
            if (m.Kind() == EnPassant) counts.enPassant++;
            if (m.Kind() == Promotion) counts.promotions++;
            if (w.board.IsCapture(m)) counts.captures++;
            if (typeOf(w.board.MovedPiece(m)) == King) counts.kingMoves++;
            w.MakeMove(m, ply, w.board.GivesCheck(m));
            played[ply] = m;
        }
        ply++;
        // Not every ply is evaluated: the search brings several plies up to
        // date at once.
        if (random() % 3 == 0) continue;
        w.UpdateAccumulators(ply);
        ASSERT_TRUE(SameSums(w.accumulators[ply], Afresh(w.board))) << fen << " at ply " << ply;
    }
}

TEST(StrongAccumulators, FollowEveryMoveAsASearchMakesThem) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/1P6/8/3pP3/8/8/6p1/4K3 w - d6 0 1",
        // Chess960: king and rooks off the usual files.
        "1rk2r2/pppppppp/8/8/8/8/PPPPPPPP/1RK2R2 w FBfb - 0 1",
    };
    std::mt19937 random(20270103);
    Counts counts;
    for (int round = 0; round < 20; round++)
        for (const char* fen : fens) Walk(fen, 120, random, counts);
    EXPECT_GT(counts.castles, 10);
    EXPECT_GT(counts.enPassant, 10);
    EXPECT_GT(counts.promotions, 10);
    EXPECT_GT(counts.captures, 100);
    EXPECT_GT(counts.nulls, 50);
    EXPECT_GT(counts.kingMoves, 100);
}

}  // namespace
