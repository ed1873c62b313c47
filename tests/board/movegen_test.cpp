// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Legal move generation and check evasions: move order, pins, en passant,
// castling, king moves, evasions, generation modes and the cache.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

// Turns each move into coordinate text, with a trailing letter for a promotion as in b7b8q, and
// keeps the list order. Comparing two results therefore checks the order of generation as well as
// the set of moves.
std::vector<std::string> Names(const MoveList& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.Size(); i++) out.push_back(MoveCoordinates(list.Get(i)));
    return out;
}

// The moves of the list that start on one square, in list order.
std::vector<std::string> MovesFrom(const MoveList& list, const char* from) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.Size(); i++)
        if (list.Get(i).From == Sq(from)) out.push_back(MoveCoordinates(list.Get(i)));
    return out;
}

// Generates into a local list handed over explicitly, so the position's own cached list is left
// alone. The defaults ask for all moves and let the generator look for a check.
std::vector<std::string> Generate(Position& pos, int mode = ALL_MOVES, bool mayBeInCheck = true) {
    MoveList list;
    pos.GenerateMoves(&list, mode, mayBeInCheck);
    return Names(list);
}

// Must be called before the move is made, because it reads the moving piece from its From square.
// An en passant record has Captured equal to EMPTY, so the second half recognises it as a pawn
// that changes file: e5d6 goes from the e-file to the d-file, while e5e6 stays on its file and is
// quiet.
bool IsCapture(const Position& pos, const SimpleMove& m) {
    return m.Captured != EMPTY || (piece_Type(pos.PieceOn[m.From]) == PAWN && square_Fyle(m.From) != square_Fyle(m.To));
}

using Moves = std::vector<std::string>;

TEST(GenerateMoves, StartPositionOrder) {
    Position pos;
    pos.StdStart();
    MoveList list;
    pos.GenerateMoves(&list);
    // Only the knights and pawns can move here. The knights' four moves come first, then the pawns
    // from a to h, each with its single push before its double push, which gives 4 + 16 = 20
    // moves.
    EXPECT_EQ(Names(list), (Moves{"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4",
                                  "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"}));
    // Checks the fields that the coordinate text does not show. No move has been made on the
    // board, so PieceOn still holds the piece that each record should name.
    for (uint32_t i = 0; i < list.Size(); i++) {
        const SimpleMove& m = list.Get(i);
        EXPECT_EQ(m.Piece, pos.PieceOn[m.From]);
        EXPECT_EQ(m.Captured, EMPTY);
        EXPECT_EQ(m.Promotion, EMPTY);
    }
}

// Pieces in list order (king first in the list, generated last), sliders
// direction by direction, king steps ascending, then queen side and king
// side castling.
TEST(GenerateMoves, FullOrderWithCastling) {
    // The rook on a1 runs up to a8, where it takes the black rook and stops, and then right as far
    // as d1, next to its own king. The rook on h1 likewise goes up first and then left to f1.
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), OK);
    EXPECT_EQ(Generate(pos), (Moves{"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "a1b1", "a1c1",
                                    "a1d1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8", "h1g1",
                                    "h1f1", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "e1c1", "e1g1"}));
    // Directions that offer no square add nothing. From f1 there is nothing below, and to the left
    // stands the queen's own king on e1, so f1g1 follows straight after f1f8.
    ASSERT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/8/1N2KQ2 w - - 0 1"), OK);
    // List: e1, b1, f1. Knight hops ascending; queen UP, DOWN, LEFT, RIGHT,
    // UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT.
    EXPECT_EQ(Generate(pos),
              (Moves{"b1d2", "b1a3", "b1c3", "f1f2", "f1f3", "f1f4", "f1f5", "f1f6", "f1f7", "f1f8", "f1g1", "f1h1",
                     "f1e2", "f1d3", "f1c4", "f1b5", "f1a6", "f1g2", "f1h3", "e1d1", "e1d2", "e1e2", "e1f2"}));
}

// A promotion is four separate records in the order queen, rook, bishop, knight, and the push
// comes before the capture. A promotion by a plain push counts as quiet, so the captures-only mode
// drops b7b8 in all four forms.
TEST(GenerateMoves, Promotions) {
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"), OK);
    EXPECT_EQ(MovesFrom(
                  [&] {
                      MoveList l;
                      pos.GenerateMoves(&l);
                      return l;
                  }(),
                  "b7"),
              (Moves{"b7b8q", "b7b8r", "b7b8b", "b7b8n", "b7a8q", "b7a8r", "b7a8b", "b7a8n"}));
    // Captures only: the capturing promotions, all four pieces.
    EXPECT_EQ(Generate(pos, CAPTURE_MOVES), (Moves{"b7a8q", "b7a8r", "b7a8b", "b7a8n"}));
    ASSERT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/6p1/4K2R b - - 0 1"), OK);
    MoveList list;
    pos.GenerateMoves(&list);
    EXPECT_EQ(MovesFrom(list, "g2"), (Moves{"g2g1q", "g2g1r", "g2g1b", "g2g1n", "g2h1q", "g2h1r", "g2h1b", "g2h1n"}));
    // The first four records are the g2g1 promotions, so entry 4 is g2h1q, the first that takes
    // the rook on h1. This also relies on the pawn being generated before the black king.
    EXPECT_EQ(list.Get(4).Captured, WR);
}

// One row for the pin, en passant and king move tables. Only the moves that start on the from
// square are compared, so a row says nothing about the side's other pieces.
struct PieceCase {
    const char* name;
    const char* fen;
    const char* from;
    Moves moves;  // every move of that piece, in list order
};

// A pinned piece may still move on the line between its king and the pinner, and may take the
// pinner. With the king on e1, a rook on e3 and the pinner on e6, that leaves e4, e5, e6 and e2.
// Knights never stay on such a line, and a pawn pinned along a rank has neither a push nor a
// capture that does.
TEST(GenerateMoves, PinnedPieces) {
    const PieceCase table[] = {
        {"pawn pinned on its file pushes but does not capture",
         "4r1k1/8/8/8/8/3p1p2/4P3/4K3 w - - 0 1",
         "e2",
         {"e2e3", "e2e4"}},
        {"pawn pinned on a diagonal takes the pinner only", "4k3/8/8/8/8/4p1b1/5P2/4K3 w - - 0 1", "f2", {"f2g3"}},
        {"pawn pinned on a diagonal takes en passant along it", "7k/2b5/8/3pP3/5K2/8/8/8 w - d6 0 1", "e5", {"e5d6"}},
        {"pawn pinned on a rank cannot move", "7k/8/2p1p3/K2P3r/8/8/8/8 w - - 0 1", "d5", {}},
        {"pinned knight", "4r2k/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4", {}},
        {"rook pinned on a diagonal", "7k/8/8/4b3/8/2R5/8/K7 w - - 0 1", "c3", {}},
        {"bishop pinned on a file", "4q2k/8/8/8/4B3/8/8/4K3 w - - 0 1", "e4", {}},
        {"rook pinned on a file moves along it",
         "7k/8/4r3/8/8/4R3/8/4K3 w - - 0 1",
         "e3",
         {"e3e4", "e3e5", "e3e6", "e3e2"}},
        {"queen pinned on a diagonal moves along it",
         "7k/8/5b2/8/8/2Q5/8/K7 w - - 0 1",
         "c3",
         {"c3d4", "c3e5", "c3f6", "c3b2"}},
        {"black queen pinned towards a1",
         "7k/6q1/8/8/8/8/1B6/K7 b - - 0 1",
         "g7",
         {"g7f6", "g7e5", "g7d4", "g7c3", "g7b2"}},
    };
    for (const auto& c : table) {
        // Puts the row's name into any failure message below. A failed ASSERT ends the whole test,
        // so later rows do not run, while a failed EXPECT lets the loop carry on.
        SCOPED_TRACE(c.name);
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        MoveList list;
        pos.GenerateMoves(&list);
        EXPECT_EQ(MovesFrom(list, c.from), c.moves);
    }
}

// En passant empties two squares at once, so looking for a single pinned piece is not enough. With
// the king on a5, pawns on d5 and e5 and a rook on h5, neither pawn is pinned alone, yet d5e6
// clears both from the rank and exposes the king. In the last row the capturing pawn lands on d6
// and closes the d-file again, so the capture is legal.
TEST(GenerateMoves, EnPassant) {
    const PieceCase table[] = {
        {"plain capture", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", {"e5e6", "e5d6"}},
        {"black capture", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4", {"d4d3", "d4e3"}},
        {"both pawns leave the king's rank", "7k/8/8/K2Pp2r/8/8/8/8 w - e6 0 1", "d5", {"d5d6"}},
        {"both pawns leave the king's rank, captured pawn nearer", "7k/8/8/K1pP3r/8/8/8/8 w - c6 0 1", "d5", {"d5d6"}},
        {"the captured pawn shielded a diagonal", "7k/5b2/8/3pP3/8/8/K7/8 w - d6 0 1", "e5", {"e5e6"}},
        {"the capturing pawn still shields the file", "3r3k/8/8/3pP3/8/8/8/3K4 w - d6 0 1", "e5", {"e5e6", "e5d6"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        const PositionSnapshot before = Snapshot(pos);
        MoveList list;
        pos.GenerateMoves(&list);
        EXPECT_EQ(MovesFrom(list, c.from), c.moves);
        EXPECT_TRUE(Snapshot(pos) == before);  // the board test was undone
        for (uint32_t i = 0; i < list.Size(); i++) {
            // The target square of an en passant capture is empty, and the record keeps it that
            // way: Captured stays EMPTY and does not name the pawn taken. IsCapture depends on
            // this convention.
            if (list.Get(i).To == pos.EnPassantSquare) {
                EXPECT_EQ(list.Get(i).Captured, EMPTY);
            }
        }
    }
}

// The castles field lists the expected castling moves in generation order, queen side before king
// side. An empty list means that neither is allowed.
struct CastleCase {
    const char* name;
    const char* fen;
    Moves castles;
    uint8_t extraRights = 0;  // flags set by hand after the FEN, which refuses rights without their rook
};

// The king's start, path and target squares must be free of attack, while every square between
// king and rook must be empty. That is why a bishop on a2 hitting b1 changes nothing but a knight
// on b1 stops e1c1. An attacked rook does not matter either: the bishop on f3 also hits h1, and
// e1g1 remains.
TEST(GenerateMoves, CastlingConditions) {
    const CastleCase table[] = {
        {"both wings free", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1c1", "e1g1"}},
        {"black, both wings", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8c8", "e8g8"}},
        {"king in check", "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", {}},
        {"f1 attacked", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {"e1c1"}},
        {"g1 attacked", "r3k2r/8/8/8/8/8/7b/R3K2R w KQkq - 0 1", {"e1c1"}},
        {"c1 attacked", "r3k2r/8/8/8/8/1n6/8/R3K2R w KQkq - 0 1", {"e1g1"}},
        {"d1 attacked", "r3k2r/8/8/8/8/5b2/8/R3K2R w KQkq - 0 1", {"e1g1"}},
        {"only b1 attacked", "r3k2r/8/8/8/8/8/b7/R3K2R w KQkq - 0 1", {"e1c1", "e1g1"}},
        {"b1 occupied", "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", {"e1g1"}},
        {"f1 occupied by an enemy piece", "r3k2r/8/8/8/8/8/8/R3Kn1R w KQkq - 0 1", {"e1c1"}},
        {"g1 next to the enemy king", "8/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", {"e1c1"}},
        {"c1 next to the enemy king", "8/8/8/8/8/8/1k6/R3K2R w KQ - 0 1", {"e1g1"}},
        {"rook missing", "r3k2r/8/8/8/8/8/8/4K2R w Kkq - 0 1", {"e1g1"}, WHITE_QUEENSIDE},
        {"own knight on the corner", "r3k2r/8/8/8/8/8/8/N3K2R w Kkq - 0 1", {"e1g1"}, WHITE_QUEENSIDE},
        {"enemy piece on the corner", "r3k2r/8/8/8/8/8/8/b3K2R w Kkq - 0 1", {"e1g1"}, WHITE_QUEENSIDE},
        {"flag cleared", "r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", {"e1g1"}},
        // Rights read for a king off the e-file are Chess960 rights: the
        // king goes to c1 or g1 and the rook to d1 or f1, written as the
        // king onto its own rook since the king does not move two files.
        {"king on f1", "r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", {"f1a1", "f1h1"}},
        {"king moved off its square", "r3k2r/8/8/8/8/8/8/R4K1R w kq - 0 1", {}, WHITE_KINGSIDE | WHITE_QUEENSIDE},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        // Adds rights that the board does not support, so the generator has to look at the corner
        // and king squares and not rely on the flags alone. Each row has a new Position, so the
        // forced flags do not reach the next one.
        pos.CastlingRights |= c.extraRights;
        MoveList list;
        pos.GenerateMoves(&list);
        Moves castles;
        for (uint32_t i = 0; i < list.Size(); i++) {
            const SimpleMove& m = list.Get(i);
            // The position is asked which moves are castling because the text alone does not tell:
            // f1a1 is written as the king moving onto its own rook.
            if (pos.IsCastling(m)) castles.push_back(MoveCoordinates(m));
        }
        EXPECT_EQ(castles, c.castles);
        // Castling comes last, and GenCastling alone gives the same moves.
        if (!c.castles.empty()) {
            const Moves all = Names(list);
            EXPECT_EQ(Moves(all.end() - long(c.castles.size()), all.end()), c.castles);
        }
        // GenCastling is called on its own only when the king is not in check, so the row with a
        // checked king compares the full list alone.
        if (!pos.IsKingInCheck()) {
            MoveList only;
            pos.GenCastling(&only);
            EXPECT_EQ(Names(only), c.castles);
        }
    }
}

// With mayBeInCheck false the caller promises there is no check: nothing
// looks for one, so a checked king still gets its castling moves.
TEST(GenerateMoves, NoCheckPromise) {
    // The rook on e4 checks the king on e1, so the promise passed below is deliberately false. An
    // honest call has to answer the check and cannot castle, which is why the two lists must
    // differ.
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1"), OK);
    const Moves unchecked = Generate(pos, ALL_MOVES, false);
    EXPECT_EQ(Moves(unchecked.end() - 2, unchecked.end()), (Moves{"e1c1", "e1g1"}));
    EXPECT_NE(unchecked, Generate(pos));
}

// Attacks on the target squares have to be judged with the king off its old square. With the king
// on e2 and a rook on e8, e1 would otherwise look shielded by the king itself; the expected list
// has neither e1 nor e3.
TEST(GenerateMoves, KingMoves) {
    const PieceCase table[] = {
        {"never next to the enemy king",
         "8/8/8/8/3k4/8/3K4/8 w - - 0 1",
         "d2",
         {"d2c1", "d2d1", "d2e1", "d2c2", "d2e2"}},
        {"not along the checking rook's line",
         "4r2k/8/8/8/8/8/4K3/8 w - - 0 1",
         "e2",
         {"e2d1", "e2f1", "e2d2", "e2f2", "e2d3", "e2f3"}},
        {"not onto an attacked square; a loose piece is taken",
         "4k3/8/8/8/8/8/3n4/4K3 w - - 0 1",
         "e1",
         {"e1d1", "e1d2", "e1e2", "e1f2"}},
        {"a defended piece is not taken", "4k3/8/8/8/1b6/8/3n4/4K3 w - - 0 1", "e1", {"e1d1", "e1e2", "e1f2"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        const PositionSnapshot before = Snapshot(pos);
        MoveList list;
        pos.GenerateMoves(&list);
        EXPECT_EQ(MovesFrom(list, c.from), c.moves);
        EXPECT_TRUE(Snapshot(pos) == before);  // the lifted king is back
    }
}

// Unlike a PieceCase, a row here fixes the moves of every piece, so an extra or missing evasion by
// any of them fails. The mode chooses between all evasions and captures only.
struct EvasionCase {
    const char* name;
    const char* fen;
    int mode;
    Moves moves;  // the whole list, in order
};

// With one checker, a piece may take it or, if it is a distant slider, step in between; with two,
// only the king can move. En passant is the case where the capture does not land on the checker:
// the pawn on d4 gives check and e4d3 removes it. Pins still hold, so the bishop on d2 may not
// block on e3 because it shields e1 from a5. The king's moves come last.
TEST(GenCheckEvasions, TableOfCases) {
    const EvasionCase table[] = {
        {"double check: king moves only", "4k3/8/8/8/8/3Q1n2/8/r3K2R w K - 0 1", ALL_MOVES, {"e1e2", "e1f2"}},
        {"knight check: capture it or move the king",
         "4k3/8/8/8/8/5n2/8/3QK2R w K - 0 1",
         ALL_MOVES,
         {"d1f3", "e1f1", "e1e2", "e1f2"}},
        {"knight check, captures only", "4k3/8/8/8/8/5n2/8/3QK2R w K - 0 1", CAPTURE_MOVES, {"d1f3"}},
        {"pawn check: no interposition",
         "4k3/8/8/8/8/8/3p4/1N2K3 w - - 0 1",
         ALL_MOVES,
         {"b1d2", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}},
        {"checking pawn taken en passant",
         "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
         ALL_MOVES,
         {"e4d3", "c5b4", "c5c4", "c5d4", "c5b5", "c5d5", "c5b6", "c5c6", "c5d6"}},
        {"distant rook: captures, blocks by single and double pushes and a knight",
         "8/8/8/8/r6K/2P5/1P1P2N1/k7 w - - 0 1",
         ALL_MOVES,
         {"c3c4", "b2b4", "d2d4", "g2f4", "h4g3", "h4h3", "h4g5", "h4h5"}},
        {"distant rook: block by promotion",
         "r6K/2P5/8/8/8/8/8/k7 w - - 0 1",
         ALL_MOVES,
         {"c7c8q", "c7c8r", "c7c8b", "c7c8n", "h8g7", "h8h7"}},
        {"distant rook, captures only: nothing", "r6K/2P5/8/8/8/8/8/k7 w - - 0 1", CAPTURE_MOVES, {}},
        {"distant rook taken by a rook, a pawn and a capturing promotion",
         "1r5K/P7/8/8/8/8/k7/1R6 w - - 0 1",
         ALL_MOVES,
         {"a7b8q", "a7b8r", "a7b8b", "a7b8n", "b1b8", "h8g7", "h8h7"}},
        {"pinned piece may not block", "k3r3/8/8/b7/8/8/3B4/4K3 w - - 0 1", ALL_MOVES, {"e1d1", "e1f1", "e1f2"}},
        {"king takes an undefended checker", "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", ALL_MOVES, {"e1e2"}},
        {"defended checker: mate", "4k3/4r3/8/8/8/8/4q3/4K3 w - - 0 1", ALL_MOVES, {}},
        {"black in check from a bishop: block or capture with the queen",
         "4k3/8/8/1B6/8/3q4/8/4K3 b - - 0 1",
         ALL_MOVES,
         {"d3d7", "d3b5", "e8e7", "e8f7", "e8d8", "e8f8"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        // Guards the table itself: every row must really be a check, since GenCheckEvasions is
        // called directly further down with the checkers found here.
        ASSERT_TRUE(pos.IsKingInCheck());
        const PositionSnapshot before = Snapshot(pos);
        EXPECT_EQ(Generate(pos, c.mode), c.moves);
        // Called directly, with the checkers and pins prepared, it gives the same list.
        SquareList checks;
        // GenCheckEvasions is given its checkers by the caller, so they are collected for the king
        // of the side to move. The pins are worked out next, before the call, because they decide
        // which pieces may block or capture.
        pos.CalcNumChecks(pos.GetKingSquare(), &checks);
        pos.CalcPins();
        MoveList list;
        list.SetSize(7);  // stale entries must be dropped
        pos.GenCheckEvasions(&list, c.mode, checks);
        EXPECT_EQ(Names(list), c.moves);
        EXPECT_TRUE(Snapshot(pos) == before);
    }
}

// Captures-only generation is the full list with its quiet moves removed,
// in check or not; the no-check promise changes nothing out of check.
TEST(GenerateMoves, ModesAgree) {
    // A failed ASSERT in here returns from this callback only, not from the test, and the where
    // text tells which position failed.
    ForEachNearbyPosition(1, [](Position& pos, const std::string& where) {
        MoveList all, caps, promised;
        pos.GenerateMoves(&all);
        pos.GenerateMoves(&caps, CAPTURE_MOVES, true);
        std::vector<std::string> filtered;
        for (uint32_t i = 0; i < all.Size(); i++)
            if (IsCapture(pos, all.Get(i))) filtered.push_back(MoveCoordinates(all.Get(i)));
        // The filter keeps the order of the full list, so captures-only generation must yield its
        // moves in that same relative order, not just the same set.
        ASSERT_EQ(Names(caps), filtered) << where;
        // The promise may only be given when it is true, so positions in check are left out. The
        // promised list is used twice, and the second comparison holds only if generation replaces
        // the old entries and does not append to them.
        if (!pos.IsKingInCheck()) {
            pos.GenerateMoves(&promised, ALL_MOVES, false);
            ASSERT_EQ(Names(promised), Names(all)) << where;
            pos.GenerateMoves(&promised, CAPTURE_MOVES, false);
            ASSERT_EQ(Names(promised), filtered) << where;
        }
    });
}

// Every record carries the right five fields, appears once, is legal when
// made, and generation leaves the position untouched.
TEST(GenerateMoves, RecordsAreLegalAndExact) {
    ForEachNearbyPosition(2, [](Position& pos, const std::string& where) {
        const PositionSnapshot before = Snapshot(pos);
        MoveList list;
        pos.GenerateMoves(&list);
        ASSERT_TRUE(Snapshot(pos) == before) << where;
        std::set<std::string> seen;
        const colorT us = pos.GetToMove();
        for (uint32_t i = 0; i < list.Size(); i++) {
            // Works on a copy, so that making and undoing the move share one record and the list's
            // own entry stays as it was generated.
            SimpleMove m = list.Get(i);
            const std::string name = MoveCoordinates(m);
            // The text includes the promotion letter, so the four promotions on one square count
            // as different moves and only a true repeat fails.
            ASSERT_TRUE(seen.insert(name).second) << where << " duplicate " << name;
            ASSERT_EQ(m.Piece, pos.PieceOn[m.From]) << where << " " << name;
            ASSERT_EQ(piece_Color(m.Piece), us) << where << " " << name;
            // This holds for en passant too, as its target square is empty and Captured is EMPTY.
            ASSERT_EQ(m.Captured, pos.PieceOn[m.To]) << where << " " << name;
            // Ranks count from 0, so White promotes on 7 and Black on 0. A pawn arriving there
            // must carry a promotion piece, and no other move may.
            const bool lastRank = square_Rank(m.To) == (us == WHITE ? 7 : 0);
            const bool promoting = piece_Type(m.Piece) == PAWN && lastRank;
            ASSERT_EQ(m.Promotion != EMPTY, promoting) << where << " " << name;
            pos.DoSimpleMove(m);
            // Making the move has passed the turn, so GetToMove is now the opponent and the
            // flipped colour is the side that just moved. After a white move this counts Black's
            // attacks on the white king, which must be 0.
            ASSERT_EQ(pos.CalcAttacks(pos.GetToMove(), pos.GetKingSquare(color_Flip(pos.GetToMove())), nullptr), 0u)
                << where << " " << name << " leaves the king attacked";
            ASSERT_FALSE(square_Adjacent(pos.GetKingSquare(WHITE), pos.GetKingSquare(BLACK))) << where << " " << name;
            // Restores the board before the next round, whose checks read PieceOn as it was when
            // the list was generated.
            pos.UndoSimpleMove(m);
        }
    });
}

// Calling GenerateMoves without a list fills one that the position keeps, and GetLegalMoves gives
// nullptr until that has happened once. Later calls refill the same list, so a pointer to it stays
// usable but its contents change.
TEST(GenerateMoves, Cache) {
    Position pos;
    pos.StdStart();
    EXPECT_EQ(pos.GetLegalMoves(), nullptr);
    pos.GenerateMoves();
    ASSERT_NE(pos.GetLegalMoves(), nullptr);
    const MoveList* cache = pos.GetLegalMoves();
    const Moves first = Names(*cache);
    pos.GenerateMoves();
    EXPECT_EQ(pos.GetLegalMoves(), cache);  // the same list, refilled
    EXPECT_EQ(Names(*cache), first);
    EXPECT_EQ(first, Generate(pos));
    // A list given explicitly leaves the cache alone.
    ASSERT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), OK);
    MoveList list;
    pos.GenerateMoves(&list);
    // The cache still holds the 20 moves of the start position although the board now has two bare
    // kings. A caller must generate again after changing the position before reading it.
    EXPECT_EQ(Names(*cache), first);
    // Passing nullptr selects the cache with a chosen mode. Two bare kings have nothing to
    // capture, so the refill must drop the 20 old moves and leave the list empty.
    pos.GenerateMoves(nullptr, CAPTURE_MOVES, true);
    EXPECT_EQ(cache->Size(), 0u);
}

}  // namespace
