// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Legality of single moves from outside the generator, of whole positions,
// and mate detection.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

// Asks a Position whether a move record is legal, whether the position itself is legal and whether
// the king is mated, and compares the answers with hand-written tables, with the output of
// GenerateMoves, or with both. Since the generator serves as a second opinion, a mismatch in a
// sweep may lie on either side; the literal answers in the tables help to tell which. The sweeps
// and the two FEN tables also compare the position's state before and after the call. Expected
// values are worked out before IsLegalMove runs wherever that call could change the record they
// are read from.
std::string MoveName(const SimpleMove& m) {
    return SquareName(m.From) + SquareName(m.To) + "/" + std::to_string(m.Piece) + "/" + std::to_string(m.Promotion);
}

// Sets the fields a caller from outside would supply and leaves the rest at their initial values.
// RecordFields relies on the 0xEE below: finding it still there after the call shows that Captured
// was not written, so the two places must change together.
SimpleMove Record(squareT from, squareT to, pieceT piece, pieceT promotion) {
    SimpleMove m{};
    m.From = from;
    m.To = to;
    m.Piece = piece;
    m.Promotion = promotion;
    m.Captured = 0xEE;  // garbage the validator must not trust
    return m;
}

// The state a call must leave untouched, cheap enough to compare every time.
struct Fingerprint {
    // Print fills these members by position, not by name, so the order here and the order there
    // have to change together. Swapping two of the same type, such as white and black, would still
    // compile.
    uint32_t hash, pawnHash;
    colorT toMove;
    squareT ep;
    uint8_t castling;
    uint16_t fifty, ply;
    uint32_t white, black;
    // The defaulted comparison takes in a new member by itself, but Print must supply it too: a
    // member left out there is zero on both sides and compares equal whatever the position does.
    bool operator==(const Fingerprint&) const = default;
};

// Copies a handful of scalars and leaves out the squares of the board and the piece lists.
// AgreesWithGenerator therefore adds Snapshot and CheckConsistency once per position, after its
// loops.
Fingerprint Print(const Position& pos) {
    return {pos.HashKey,          pos.PawnHashKey, pos.SideToMove,       pos.EnPassantSquare, pos.CastlingRights,
            pos.FiftyMoveCounter, pos.PlyNumber,   pos.SideCount[WHITE], pos.SideCount[BLACK]};
}

// Every record that names a piece of the side to move, with every
// destination and promotion field, is legal exactly when the generator
// produces that move; the position is unchanged after each call.
TEST(IsLegalMove, AgreesWithGenerator) {
    // EMPTY and the four real promotion pieces, plus KING as a value no pawn may become. With 64
    // destinations this makes 64 * 6 = 384 records per piece, or 6144 for the 16 pieces of the
    // start position, which is why the check inside the loop has to be cheap.
    const pieceT promotions[] = {EMPTY, QUEEN, ROOK, BISHOP, KNIGHT, KING};
    // An ASSERT in this lambda returns from the lambda, not from the test, so a failure ends the
    // work on the current position and leaves it to ForEachNearbyPosition whether others follow.
    ForEachNearbyPosition(1, [&](Position& pos, const std::string& where) {
        MoveList list;
        pos.GenerateMoves(&list);
        // Taken after GenerateMoves, so a difference found later is down to the IsLegalMove calls
        // and not to the generator.
        const PositionSnapshot before = Snapshot(pos);
        const Fingerprint print = Print(pos);
        uint32_t legal = 0;
        const colorT us = pos.GetToMove();
        for (uint32_t i = 0; i < pos.GetCount(us); i++) {
            const squareT from = pos.GetList(us)[i];
            for (int to = 0; to < 64; to++) {
                for (pieceT promo : promotions) {
                    // Built afresh for each promotion value because IsLegalMove may write into the
                    // record it is given, as RecordFields shows.
                    SimpleMove m = Record(from, squareT(to), pos.PieceOn[from], promo);
                    // Looked up before the call below, while the record is still exactly what an
                    // outside caller would pass. A result of zero or more means the generator has
                    // the move.
                    const bool want = list.Find(m) >= 0;
                    ASSERT_EQ(pos.IsLegalMove(m), want) << where << " " << MoveName(m);
                    ASSERT_TRUE(Print(pos) == print) << where << " " << MoveName(m);
                    // Counts the records the generator knows, to be set against the size of its
                    // list after the loops.
                    legal += want;
                }
            }
        }
        // The comparison in the other direction: the records tried must reach the whole list. A
        // move listed twice, or one starting from a square missing in the piece list, leaves the
        // count short; 20 distinct moves in a list of 21 give 20 here.
        ASSERT_EQ(legal, list.Size()) << where;
        ASSERT_TRUE(Snapshot(pos) == before) << where;
        ASSERT_EQ(CheckConsistency(pos), "") << where;
    });
}

// Generated moves with one field replaced by a random byte: legal only when
// the result is still a generated move with the right piece.
TEST(IsLegalMove, MutatedRecords) {
    // The fixed seed makes the bytes the same on each run, so a failure can be repeated. They are
    // drawn in sequence, so one more or one fewer rng() call shifts the values for the cases after
    // it.
    std::mt19937 rng(12345);
    ForEachNearbyPosition(1, [&](Position& pos, const std::string& where) {
        MoveList list;
        pos.GenerateMoves(&list);
        const Fingerprint print = Print(pos);
        for (uint32_t i = 0; i < list.Size(); i++) {
            const SimpleMove original = list.Get(i);
            // A copy, because IsLegalMove may fill in the record, while the four mutations below
            // must start from the move as generated.
            SimpleMove plain = original;
            ASSERT_TRUE(pos.IsLegalMove(plain)) << where << " " << MoveName(original);
            for (int field = 0; field < 4; field++) {
                SimpleMove m = original;
                // Keeps the low eight bits, 0 to 255. Used as a square, three values in four are
                // 64 or more and lie off the board, so range checks get much of the exercise. The
                // byte may also equal the one it replaces; the move is then still legal, and the
                // expected value below allows for that.
                const uint8_t value = uint8_t(rng());
                switch (field) {
                case 0: m.From = value; break;
                case 1: m.To = value; break;
                case 2: m.Piece = value; break;
                default: m.Promotion = value; break;
                }
                // Random bytes in the fields the validator must ignore.
                m.PieceIndex = uint8_t(rng());
                m.CapturedIndex = uint8_t(rng());
                m.Captured = uint8_t(rng());
                m.CaptureSquare = uint8_t(rng());
                const int32_t found = list.Find(m);
                // The range test must come before PieceOn[m.From], since a mutated From can be as
                // high as 255 and would index past the 64 squares. The piece is compared
                // separately because a change to Piece alone leaves from, to and promotion
                // matching a generated move, so the expected answer must not depend on Find
                // looking at the piece.
                const bool want = found >= 0 && m.From < 64 && m.Piece == pos.PieceOn[m.From];
                ASSERT_EQ(pos.IsLegalMove(m), want) << where << " " << MoveName(m);
                ASSERT_TRUE(Print(pos) == print) << where << " " << MoveName(m);
            }
        }
        ASSERT_EQ(CheckConsistency(pos), "") << where;
    });
}

// One record to judge. The expected answer is used twice, for IsLegalMove and for the generator,
// so a row cannot describe a case where the two should differ.
struct RecordCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    pieceT piece;  // EMPTY: the piece on the from-square
    pieceT promotion;
    bool legal;
};

TEST(IsLegalMove, TableOfCases) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    // Most rows break a single rule, and several have a legal twin that differs in one detail,
    // such as the blocked and open rook paths. The en passant row on the king's rank has the king
    // on a5, pawns on d5 and e5 and a rook on h5: the capture takes both pawns off the rank at
    // once, and the rook then hits the king.
    const RecordCase table[] = {
        {"knight move", start, "g1", "f3", EMPTY, EMPTY, true},
        {"piece field differs from the board", start, "g1", "f3", WB, EMPTY, false},
        {"piece of the other side", start, "g8", "f6", EMPTY, EMPTY, false},
        {"empty from-square", start, "e4", "e5", EMPTY, EMPTY, false},
        {"onto an own piece", start, "d1", "d2", EMPTY, EMPTY, false},
        {"same from and to", start, "g1", "g1", EMPTY, EMPTY, false},
        {"knight move that is no hop", start, "g1", "g3", EMPTY, EMPTY, false},
        {"promotion field on a piece move", start, "g1", "f3", EMPTY, QUEEN, false},
        {"rook path blocked", "4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "a1", "a5", EMPTY, EMPTY, false},
        {"rook path open", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1", "a5", EMPTY, EMPTY, true},
        {"bishop along a file", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1", "c4", EMPTY, EMPTY, false},
        {"rook along a diagonal", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1", "c3", EMPTY, EMPTY, false},
        {"queen off every line", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "a1", "b3", EMPTY, EMPTY, false},
        {"pawn capture onto an empty square", start, "e2", "d3", EMPTY, EMPTY, false},
        {"pawn capture en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", EMPTY, EMPTY, true},
        {"pawn push onto a piece", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2", "e3", EMPTY, EMPTY, false},
        {"pawn backwards", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4", "e3", EMPTY, EMPTY, false},
        {"pawn sideways", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4", "f4", EMPTY, EMPTY, false},
        {"pawn two files across", "4k3/8/8/3n1n2/4P3/8/8/4K3 w - - 0 1", "e4", "g5", EMPTY, EMPTY, false},
        {"promotion without a piece", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", EMPTY, EMPTY, false},
        {"promotion to a king", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", EMPTY, KING, false},
        {"promotion to a pawn", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", EMPTY, PAWN, false},
        {"promotion to a knight", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", EMPTY, KNIGHT, true},
        {"black promotion", "4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2", "a1", EMPTY, ROOK, true},
        {"promotion short of the last rank", "4k3/8/P7/8/8/8/8/4K3 w - - 0 1", "a6", "a7", EMPTY, QUEEN, false},
        {"double push from the start rank", start, "e2", "e4", EMPTY, EMPTY, true},
        {"black double push", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "d7", "d5", EMPTY, EMPTY,
         true},
        {"double push from another rank", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3", "e5", EMPTY, EMPTY, false},
        {"double push over a piece", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2", "e4", EMPTY, EMPTY, false},
        {"three squares", start, "e2", "e5", EMPTY, EMPTY, false},
        {"pinned piece off its line", "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", "c3", EMPTY, EMPTY, false},
        {"pinned rook along its line", "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "e8", EMPTY, EMPTY, true},
        {"en passant opening the king's rank", "7k/8/8/K2Pp2r/8/8/8/8 w - e6 0 1", "d5", "e6", EMPTY, EMPTY, false},
        {"move that ignores a check", "4k3/8/8/8/4r3/8/8/N3K3 w - - 0 1", "a1", "b3", EMPTY, EMPTY, false},
        {"king next to the enemy king", "8/8/8/8/3k4/8/3K4/8 w - - 0 1", "d2", "d3", EMPTY, EMPTY, false},
        {"king onto an attacked square", "4k3/8/8/8/8/8/3r4/7K w - - 0 1", "h1", "h2", EMPTY, EMPTY, false},
        {"king takes a loose piece", "4k3/8/8/8/8/8/6r1/7K w - - 0 1", "h1", "g2", EMPTY, EMPTY, true},
        {"king castles king side", castles, "e1", "g1", EMPTY, EMPTY, true},
        {"king castles queen side", castles, "e1", "c1", EMPTY, EMPTY, true},
        {"black castles", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", EMPTY, EMPTY, true},
        {"castling without the flag", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1", "g1", EMPTY, EMPTY, false},
        {"castling through an attacked square", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1", "g1", EMPTY, EMPTY,
         false},
        {"castling out of check", "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", "e1", "c1", EMPTY, EMPTY, false},
        {"king two squares up the file", castles, "e1", "e3", EMPTY, EMPTY, false},
        {"king three files across", castles, "e1", "b1", EMPTY, EMPTY, false},
        {"king two squares from another square", "4k3/8/8/8/8/8/8/R4K2 w - - 0 1", "f1", "h1", EMPTY, EMPTY, false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        // An ASSERT, because the remaining checks mean nothing on a position that did not load;
        // the mismatches further down are EXPECTs, so that the other rows still run.
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        const PositionSnapshot before = Snapshot(pos);
        const squareT from = Sq(c.from);
        // A row with EMPTY takes its piece from the board. For the empty from-square e4 that is
        // EMPTY again, so the record then claims to move no piece at all.
        SimpleMove m = Record(from, Sq(c.to), c.piece == EMPTY ? pos.PieceOn[from] : c.piece, c.promotion);
        EXPECT_EQ(pos.IsLegalMove(m), c.legal);
        EXPECT_TRUE(Snapshot(pos) == before);
        MoveList list;
        pos.GenerateMoves(&list);
        // The piece has to be compared as well: the row with a bishop in the piece field goes from
        // g1 to f3, which is a generated knight move, so from, to and promotion alone would match.
        EXPECT_EQ(list.Find(m) >= 0 && m.Piece == pos.PieceOn[from], c.legal) << "generator disagrees";
    }
}

// A move that gets as far as being made has its record filled from the
// board; a castling move is judged without being made.
TEST(IsLegalMove, RecordFields) {
    Position pos;
    // The h-file is open between the rooks, so h1 can take h8. The pawn on g2 attacks f1 and would
    // bar castling king side, but it leaves d1 and c1 alone, so e1c1 is legal.
    ASSERT_EQ(pos.ReadFromFEN("r3k2r/8/8/8/8/8/6p1/R3K2R w KQkq - 0 1"), OK);
    SimpleMove capture = Record(H1, H8, WR, EMPTY);
    EXPECT_TRUE(pos.IsLegalMove(capture));
    EXPECT_EQ(capture.Captured, BR);
    EXPECT_EQ(capture.CaptureSquare, H8);
    // The value with the four rights of KQkq still held, that is, the rights before the move,
    // although a rook leaves h1 and another is taken on h8.
    EXPECT_EQ(capture.SavedCastling, 15);
    SimpleMove castle = Record(E1, C1, WK, EMPTY);
    // A marker that differs from the 15 this position would save, so making the castling move
    // would show up as a changed field.
    castle.SavedCastling = 0x5A;
    EXPECT_TRUE(pos.IsLegalMove(castle));
    EXPECT_EQ(castle.Captured, 0xEE);
    EXPECT_EQ(castle.SavedCastling, 0x5A);
}

// The position is given as a list of pieces, which BuildPosition sets up, and a side to move.
// FEN_OK in the last field stands for a legal position and also decides what IsLegal must return.
struct PositionCase {
    const char* name;
    Pieces pieces;
    colorT toMove;
    fenErrorT why;
};

// The legality check names the first fault, in a fixed order, and prints
// nothing: the front end words it.
TEST(CheckLegality, TableOfCases) {
    // Rows with two faults fix the order of the checks: adjacent kings win over a pawn on a8, and
    // a pawn on h8 wins over a rook on e4 that attacks the king on e8. The side to move matters as
    // well: that same rook is a fault with White to move and plain check with Black to move.
    const PositionCase table[] = {
        {"plain position", {{WK, "e1"}, {BK, "e8"}, {WP, "e2"}}, WHITE, FEN_OK},
        {"kings on e4 and e5", {{WK, "e4"}, {BK, "e5"}}, WHITE, FEN_KINGS_ADJACENT},
        {"kings adjacent, black to move", {{WK, "a1"}, {BK, "b2"}}, BLACK, FEN_KINGS_ADJACENT},
        {"kings adjacent and a pawn on rank 8", {{WK, "e4"}, {BK, "e5"}, {WP, "a8"}}, WHITE, FEN_KINGS_ADJACENT},
        {"white pawn on a8", {{WK, "e1"}, {BK, "e8"}, {WP, "a8"}}, WHITE, FEN_PAWN_ON_END_RANK},
        {"white pawn on a1", {{WK, "e1"}, {BK, "e8"}, {WP, "a1"}}, WHITE, FEN_PAWN_ON_END_RANK},
        {"black pawn on h1", {{WK, "e1"}, {BK, "e8"}, {BP, "h1"}}, BLACK, FEN_PAWN_ON_END_RANK},
        {"black pawn on h8", {{WK, "e1"}, {BK, "e8"}, {BP, "h8"}}, WHITE, FEN_PAWN_ON_END_RANK},
        {"pawn on h8 and the king to take",
         {{WK, "e1"}, {BK, "e8"}, {BP, "h8"}, {WR, "e4"}},
         WHITE,
         FEN_PAWN_ON_END_RANK},
        {"side to move could take the king", {{WK, "e1"}, {BK, "e8"}, {WR, "e4"}}, WHITE, FEN_OPPONENT_IN_CHECK},
        {"side to move is in check: fine", {{WK, "e1"}, {BK, "e8"}, {WR, "e4"}}, BLACK, FEN_OK},
        {"knight attack on the king to move's opponent",
         {{WK, "e1"}, {BK, "e8"}, {BN, "f3"}},
         BLACK,
         FEN_OPPONENT_IN_CHECK},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        BuildPosition(pos, c.pieces, c.toMove);
        ::testing::internal::CaptureStdout();
        // Both calls run while stdout is captured, and the expectations wait until the capture has
        // ended. A failure message printed in between would land in the captured text instead of
        // the test log.
        const fenErrorT why = pos.CheckLegality();
        const bool legal = pos.IsLegal();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(legal, c.why == FEN_OK);
        EXPECT_EQ(out, "");
    }
}

struct MateCase {
    const char* name;
    const char* fen;
    bool mate;
};

TEST(IsKingInMate, TableOfCases) {
    // The stalemate row has no legal move but no check either, so it is not mate. In the en
    // passant pair, the pawn on b4 checks the king on a5, whose own squares are covered by the
    // rook, the knight and the pawn on a3. Taking on b3 removes the checker, so the b3 field alone
    // decides between escape and mate.
    const MateCase table[] = {
        {"fool's mate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true},
        {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"check with an escape", "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", false},
        {"defended queen next to the king", "4k3/4r3/8/8/8/8/4q3/4K3 w - - 0 1", true},
        {"stalemate is no mate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},
        {"not in check", "6k1/5ppp/8/8/8/8/8/3R2K1 b - - 0 1", false},
        {"back-rank mate delivered", "3R2k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true},
        {"smothered mate", "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", true},
        {"only escape is en passant", "8/8/7R/k7/1Pp5/P1N5/8/4K3 b - b3 0 1", false},
        {"same without the en passant square", "8/8/7R/k7/1Pp5/P1N5/8/4K3 b - - 0 1", true},
        {"a block is the only defence", "3R2k1/5ppp/8/8/8/b7/8/6K1 b - - 0 1", false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        const PositionSnapshot before = Snapshot(pos);
        EXPECT_EQ(pos.IsKingInMate(), c.mate);
        // Compared before GenerateMoves is called, so a change can be blamed on IsKingInMate
        // alone.
        EXPECT_TRUE(Snapshot(pos) == before);
        MoveList list;
        pos.GenerateMoves(&list);
        // Works the answer out by another route: check plus an empty list. An empty list by itself
        // would also call the stalemate row mate.
        EXPECT_EQ(c.mate, pos.IsKingInCheck() && list.Size() == 0) << "generator disagrees";
    }
}

}  // namespace
