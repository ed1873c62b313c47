// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// FEN reading and board printing, including hostile input.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

// Checks how a position is read from FEN text, written back as FEN and printed as a board. Two
// tables drive the reader tests, one of strings with the fields they must yield and one of strings
// with the reason for which they are refused. Prefixes, random bytes and mutated strings have no
// fixed answer, so there the reader may accept or refuse, but what it accepts goes through
// CheckSound. That helper compares the position with its own bookkeeping, then makes and unmakes
// moves on it. The random tests use fixed seeds, so a failing string comes back on the next run.
struct Accepted {
    const char* fen;
    colorT toMove;
    // A bit mask of the four rights; 15 is all of them.
    uint8_t castling;
    const char* ep;  // "" for none
    // Sixteen bits wide, so the expected values wrap: a clock of -3 is kept as 65533 and 70000 as
    // 4464.
    uint16_t fifty;
    // Half-moves since move 1 with White to move: 2 * (move number - 1), plus 1 when Black is to
    // move. Move 40 for White gives 78, move 30 for Black gives 59. A missing, zero or negative
    // move number counts as move 1.
    uint16_t ply;
};

// The fields after the side to move may be missing, and junk in the two counters is not an error:
// "7x9 4y" reads as clock 7 and move 4, which is ply 6, and "abc" reads as 0.
TEST(ReadFromFEN, AcceptedFields) {
    // A missing castling field differs from "-". When it is missing, the rights follow from kings
    // on e1 or e8 with rooks in the corners, so a white king on d1 gives White none; "-" gives no
    // rights whatever stands there. Repeated letters and letters in another order are accepted. K,
    // Q, k and q also work with the king and rooks on other files, as in the rows with the king on
    // f1.
    const Accepted table[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", BLACK, 15, "e3", 0, 1},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", WHITE, 15, "d6", 0, 4},
        {"8/8/8/8/8/8/8/K6k w", WHITE, 0, "", 0, 0},
        {"4k3/8/8/8/8/8/8/R3K2R w", WHITE, WHITE_KINGSIDE | WHITE_QUEENSIDE, "", 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w", WHITE, 15, "", 0, 0},
        {"r3k3/8/8/8/8/8/8/4K2R b", BLACK, WHITE_KINGSIDE | BLACK_QUEENSIDE, "", 0, 1},
        {"r3k2r/8/8/8/8/8/8/R2K3R w", WHITE, BLACK_KINGSIDE | BLACK_QUEENSIDE, "", 0, 0},  // king off e1
        {"4k3/8/8/8/8/8/8/R3K2R w -", WHITE, 0, "", 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", BLACK, WHITE_KINGSIDE, "", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 30", BLACK, 0, "", 0, 59},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12 40", WHITE, 0, "", 12, 78},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KKqq", WHITE, WHITE_KINGSIDE | BLACK_QUEENSIDE, "", 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qKkQ - 5", WHITE, 15, "", 5, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", WHITE, 15, "", 0, 0},
        {"1r3kr1/8/8/8/8/8/8/1R3KR1 w KQkq - 0 1", WHITE, 15, "", 0, 0},
        {"1r3kr1/8/8/8/8/8/8/1R3KR1 b GBgb - 0 1", BLACK, 15, "", 0, 1},
        {"4k3888888K7 w", WHITE, 0, "", 0, 0},           // ranks run into each other
        {"/4k3/8/8/8/8/8/8/4K3 w", WHITE, 0, "", 0, 0},  // a slash at a rank boundary
        {"4k3/8/8/8/8/8/8/4K3\t w \t -  -\t3   7", WHITE, 0, "", 3, 12},
        {"4k3/8/8/8/8/8/8/4K3 w - - -3 1", WHITE, 0, "", 65533, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - +9 +2", WHITE, 0, "", 9, 2},
        {"4k3/8/8/8/8/8/8/4K3 w - - 70000 1", WHITE, 0, "", 70000 % 65536, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7x9 4y", WHITE, 0, "", 7, 6},
        {"4k3/8/8/8/8/8/8/4K3 w - - abc 5", WHITE, 0, "", 0, 8},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", WHITE, 0, "", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 -4", BLACK, 0, "", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 and some words after", WHITE, 0, "", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0000000000000000000000000 00000000000000000000000002", WHITE, 0, "", 0, 2},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.fen);
        Position pos;
        // Stops the whole test at the first refused row, since the fields of a position that
        // failed to read mean nothing.
        ASSERT_EQ(pos.ReadFromFEN(c.fen), OK);
        EXPECT_EQ(pos.GetToMove(), c.toMove);
        EXPECT_EQ(pos.CastlingRights, c.castling);
        // Sq is called only for a row that names a square; the empty string stands for NO_SQUARE.
        EXPECT_EQ(pos.EnPassantSquare, *c.ep ? Sq(c.ep) : NO_SQUARE);
        EXPECT_EQ(pos.PlyNumber, c.ply);
        EXPECT_EQ(pos.FiftyMoveCounter, c.fifty);
        EXPECT_EQ(CheckConsistency(pos), "");
    }
}

// The number is too long for a 64-bit integer, so the reader can only pass by reducing as it goes
// or by wrapping in a way that keeps the low 16 bits.
TEST(ReadFromFEN, HugeClockIsKeptModulo65536) {
    Position pos;
    // The remainder of a 23-digit number, worked out digit by digit.
    uint32_t v = 0;
    // Reducing after each digit leaves the final remainder unchanged and keeps v below 65536, so v
    // * 10 + 9 fits in 32 bits. After five nines v is 99999 - 65536 = 34463.
    for (char ch : std::string("99999999999999999999999")) v = (v * 10 + uint32_t(ch - '0')) % 65536;
    ASSERT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999999 1"), OK);
    EXPECT_EQ(pos.FiftyMoveCounter, v);
}

TEST(ReadFromFEN, PlacementAndLists) {
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), OK);
    EXPECT_EQ(CheckConsistency(pos), "");
    Position start;
    start.StdStart();
    // Compared square by square with StdStart, which sets up the same position without going
    // through the FEN text.
    for (int sq = 0; sq < 64; sq++) EXPECT_EQ(pos.PieceOn[sq], start.PieceOn[sq]) << sq;
    EXPECT_EQ(pos.HashKey, StartHashKey);
    EXPECT_EQ(pos.PawnHashKey, StartPawnHashKey);
    EXPECT_TRUE(pos.IsStdStart());
    // Pieces are added in reading order (rank 8 first), the king moved to the front.
    EXPECT_EQ(pos.GetKingSquare(WHITE), E1);
    // White's pieces are met as a2 to h2 (indices 0 to 7), then a1 to e1 (8 to 12). The king,
    // found at index 12, changes places with a2 at index 0, and b2 stays at 1. For Black, e8 is
    // met at index 4 and changes places with a8.
    EXPECT_EQ(pos.GetList(WHITE)[1], B2);
    EXPECT_EQ(pos.GetList(WHITE)[12], A2);  // a2 made way for the king
    EXPECT_EQ(pos.GetList(BLACK)[0], E8);
    EXPECT_EQ(pos.GetList(BLACK)[1], B8);
    EXPECT_EQ(pos.GetList(BLACK)[4], A8);  // a8 made way for the king
}

struct Rejected {
    const char* name;
    const char* fen;
    // Depends on the order of the checks when a string has more than one fault: with adjacent
    // kings and a pawn on rank 8, the kings are reported.
    fenErrorT why;
};

// Every refusal is the one error code, with the first fault found as its
// reason; the board reader itself prints nothing.
TEST(ReadFromFEN, Rejected) {
    // Piece counts are checked while the placement is read, so a king that comes as the
    // seventeenth piece of its side is one piece too many, not a wrong king count. The en passant
    // field has two reasons: one for text that is not a possible square, such as e4 or D6, and one
    // for a well-formed square that does not fit the side to move or the pieces.
    const Rejected table[] = {
        {"empty string", "", FEN_BAD_PLACEMENT},
        {"placement only", "4k3/8/8/8/8/8/8/4K3", FEN_BAD_SIDE_TO_MOVE},
        {"truncated placement", "4k3/8/8", FEN_BAD_PLACEMENT},
        {"no black king", "8/8/8/8/8/8/8/K7 w", FEN_KING_COUNT},
        {"two white kings", "K7/8/8/8/8/8/8/K6k w", FEN_KING_COUNT},
        {"seventeen white queens", "k7/Q7/QQQQQQQQ/QQQQQQQQ/8/8/8/K7 w", FEN_TOO_MANY_PIECES},
        {"a king as seventeenth piece", "k7/8/QQQQQQQQ/QQQQQQQQ/8/8/8/K7 w", FEN_TOO_MANY_PIECES},
        {"digit 9", "4k3/9/8/8/8/8/8/4K3 w", FEN_BAD_PLACEMENT},
        {"digit 0", "4k3/08/8/8/8/8/8/4K3 w", FEN_BAD_PLACEMENT},
        {"letter x", "4k3/8/8/x7/8/8/8/4K3 w", FEN_BAD_PLACEMENT},
        {"slash in mid-rank", "4k3/8/8/8/8/8/8/4K/3 w", FEN_BAD_PLACEMENT},
        {"space inside the placement", "4k3/8/8/8 8/8/8/4K3 w", FEN_BAD_PLACEMENT},
        {"kings adjacent", "8/8/8/8/8/8/8/Kk6 w", FEN_KINGS_ADJACENT},
        {"kings adjacent and a pawn on rank 8", "P7/8/8/8/8/8/8/Kk6 w", FEN_KINGS_ADJACENT},
        {"white pawn on rank 8", "P3k3/8/8/8/8/8/8/4K3 w", FEN_PAWN_ON_END_RANK},
        {"black pawn on rank 1", "4k3/8/8/8/8/8/8/p3K3 w", FEN_PAWN_ON_END_RANK},
        {"side to move attacks the king", "4k3/8/8/8/8/8/8/4R2K w - -", FEN_OPPONENT_IN_CHECK},
        {"no side to move", "4k3/8/8/8/8/8/8/4K3  ", FEN_BAD_SIDE_TO_MOVE},
        {"side to move in capitals", "4k3/8/8/8/8/8/8/4K3 W", FEN_BAD_SIDE_TO_MOVE},
        {"side to move is junk", "4k3/8/8/8/8/8/8/4K3 x KQ", FEN_BAD_SIDE_TO_MOVE},
        {"castling letter X", "4k3/8/8/8/8/8/8/R3K2R w KX", FEN_BAD_CASTLING},
        {"castling dash with letters", "4k3/8/8/8/8/8/8/R3K2R w -K", FEN_BAD_CASTLING},
        // A castling letter must name a rook of its colour on its king's
        // first rank, on one side of the king each.
        {"castling K without a rook", "4k3/8/8/8/8/8/8/4K3 w KQ", FEN_CASTLING_NO_ROOK},
        {"castling q without a rook", "4k3/8/8/8/8/8/8/R3K2R w KQq", FEN_CASTLING_NO_ROOK},
        {"castling K with the rook on the other side", "4k3/8/8/8/8/8/8/R3K3 w K", FEN_CASTLING_NO_ROOK},
        {"castling file without a rook", "4k3/8/8/8/8/8/8/R3K2R w HB", FEN_CASTLING_NO_ROOK},
        {"castling file of a black rook", "4k3/8/8/8/8/8/8/r3K2R w A", FEN_CASTLING_NO_ROOK},
        {"castling file of the king", "4k3/8/8/8/8/8/8/R3K2R w E", FEN_CASTLING_NO_ROOK},
        {"castling rook off the first rank", "4k3/8/8/8/8/8/R7/4K3 w Q", FEN_CASTLING_NO_ROOK},
        {"castling king off its first rank", "4k3/8/8/8/8/8/4K3/R6R w K", FEN_CASTLING_KING_AWAY},
        {"castling black king off its first rank", "8/4k3/8/8/8/8/8/R3K2R w k", FEN_CASTLING_KING_AWAY},
        {"both castling rooks on one side", "4k3/8/8/8/8/8/8/RR2K3 w AB", FEN_CASTLING_ROOKS_ASIDE},
        {"two rooks for the king side", "4k3/8/8/8/8/8/8/4K1RR w GH", FEN_CASTLING_ROOKS_ASIDE},
        {"castling letter I", "4k3/8/8/8/8/8/8/R3K2R w I", FEN_BAD_CASTLING},
        {"en passant e4", "4k3/8/8/8/8/8/8/4K3 w - e4", FEN_BAD_EN_PASSANT_FIELD},
        {"en passant i3", "4k3/8/8/8/8/8/8/4K3 b - i3", FEN_BAD_EN_PASSANT_FIELD},
        {"en passant in capitals", "4k3/8/8/3pP3/8/8/8/4K3 w - D6", FEN_BAD_EN_PASSANT_FIELD},
        {"en passant with junk after it", "4k3/8/8/3pP3/8/8/8/4K3 w - d6x 0 1", FEN_BAD_EN_PASSANT_FIELD},
        {"en passant dash with junk", "4k3/8/8/8/8/8/8/4K3 w - -x 0 1", FEN_BAD_EN_PASSANT_FIELD},
        // The en passant square must fit the side to move and the pawns.
        {"rank 3 square with white to move", "4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", FEN_BAD_EN_PASSANT},
        {"rank 6 square with black to move", "4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", FEN_BAD_EN_PASSANT},
        {"no pawn in front of the square", "4k3/8/8/8/8/8/8/4K3 w - e6 0 1", FEN_BAD_EN_PASSANT},
        {"own pawn in front of the square", "4k3/8/8/4P3/8/8/8/4K3 w - e6 0 1", FEN_BAD_EN_PASSANT},
        {"the square is occupied", "4k3/8/4n3/4p3/8/8/8/4K3 w - e6 0 1", FEN_BAD_EN_PASSANT},
        {"the pawn's start square is occupied", "4k3/4n3/8/4p3/8/8/8/4K3 w - e6 0 1", FEN_BAD_EN_PASSANT},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        // Starts as FEN_OK, which no row expects, so a reader that left the reason unset would
        // fail the row.
        fenErrorT why = FEN_OK;
        ::testing::internal::CaptureStdout();
        const errorT err = pos.ReadFromFEN(c.fen, &why);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, ERROR_InvalidFEN) << c.fen;
        EXPECT_EQ(why, c.why) << c.fen;
        EXPECT_EQ(out, "");
        // The reason pointer may be left out, and the result must be the same without it. This
        // also reads into a position that has just failed to read.
        EXPECT_EQ(pos.ReadFromFEN(c.fen), ERROR_InvalidFEN) << "without a reason asked for";
    }
    Position pos;
    fenErrorT why = FEN_OK;
    // A null string is refused like an empty one, with the same reason.
    EXPECT_EQ(pos.ReadFromFEN(nullptr, &why), ERROR_InvalidFEN);
    EXPECT_EQ(why, FEN_BAD_PLACEMENT);
    // Set to a fault first, to show that a successful read overwrites an old reason with FEN_OK.
    why = FEN_BAD_CASTLING;
    EXPECT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 1", &why), OK);
    EXPECT_EQ(why, FEN_OK);
}

// FEN in, FEN out: the castling field comes back in the form it was given
// (rights in the order K, Q, k, q), X-FEN with a file letter only where
// another rook stands further out, and reading the output gives the same
// position and rooks again.
TEST(WriteFEN, RoundTrips) {
    // Each pair is the input and the expected output. File letters are kept when the field has
    // nothing else, so "H" stays "H"; mixed with a plain letter, as in "Hq", they become plain,
    // giving "Kq". In "BKbk" the B has to stay, because Q would mean the rook on a1, which stands
    // further out than the one on b1. Missing fields are filled in, as in "b -", which ends as "b
    // - - 0 1".
    const std::pair<const char*, const char*> table[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w Qk d6 3 7",
         "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w Qk d6 3 7"},
        {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w KQkq - 0 1",
         "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w KQkq - 0 1"},
        {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w GBgb - 0 1",
         "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w GBgb - 0 1"},
        {"rr2k2r/8/8/8/8/8/8/RR2K2R w BHbh - 0 1", "rr2k2r/8/8/8/8/8/8/RR2K2R w HBhb - 0 1"},
        {"rr2k2r/8/8/8/8/8/8/RR2K2R w BKbk - 0 1", "rr2k2r/8/8/8/8/8/8/RR2K2R w KBkb - 0 1"},
        {"rr2k2r/8/8/8/8/8/8/RR2K2R w KQ - 0 1", "rr2k2r/8/8/8/8/8/8/RR2K2R w KQ - 0 1"},
        {"r3k3/8/8/8/8/8/8/R3K2R w Hq - 0 1", "r3k3/8/8/8/8/8/8/R3K2R w Kq - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K2R w H - 0 1", "4k3/8/8/8/8/8/8/R3K2R w H - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K2R b -", "4k3/8/8/8/8/8/8/R3K2R b - - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K2R w", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"},
    };
    for (const auto& [in, out] : table) {
        SCOPED_TRACE(in);
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(in), OK);
        EXPECT_EQ(pos.WriteFEN(), out);
        Position again;
        ASSERT_EQ(again.ReadFromFEN(pos.WriteFEN().c_str()), OK);
        // Writing must have settled after one pass: reading the output and writing it again
        // changes nothing.
        EXPECT_EQ(again.WriteFEN(), out);
        EXPECT_EQ(again.CastlingRights, pos.CastlingRights);
        for (colorT c = WHITE; c <= BLACK; c++) {
            for (const uint8_t side : {QUEEN_SIDE, KING_SIDE}) {
                // The rook squares are compared only where the right is held; without it the entry
                // has no meaning here.
                if (pos.GetCastling(c, side)) {
                    EXPECT_EQ(again.CastlingRook[c][side], pos.CastlingRook[c][side]);
                }
            }
        }
    }
    Position start;
    start.StdStart();
    EXPECT_EQ(start.WriteFEN(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

    // A rook that comes to stand further out than the castling rook turns
    // its K into the castling rook's file letter.
    Position pos;
    // With the h-file rook still on h2, f1 is the outermost rook on the king side, so plain K
    // names it.
    ASSERT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/7R/4KR2 w K - 0 1"), OK);
    SimpleMove m;
    ASSERT_EQ(pos.ReadCoordMove(m, "h2h1"), OK);
    pos.DoSimpleMove(m);
    // The king-side right still belongs to the f1 rook, but K would now be read as the one on h1.
    // The quiet rook move takes the clock to 1, and the move number stays 1 because White made the
    // move.
    EXPECT_EQ(pos.WriteFEN(), "4k3/8/8/8/8/8/8/4KR1R b F - 1 1");
    Position again;
    ASSERT_EQ(again.ReadFromFEN(pos.WriteFEN().c_str()), OK);
    EXPECT_EQ(again.CastlingRook[WHITE][KING_SIDE], F1);
}

// A position that failed to read can be read into again.
TEST(ReadFromFEN, ReuseAfterFailure) {
    Position pos;
    pos.StdStart();
    // This string fails in the middle of the placement, after 16 white queens and the black king
    // have been read, so pieces left over from it would show in the counts below.
    ASSERT_EQ(pos.ReadFromFEN("k7/8/QQQQQQQQ/QQQQQQQQ/8/8/8/K7 w"), ERROR_InvalidFEN);
    ASSERT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/8/4K2R w K - 3 9"), OK);
    EXPECT_EQ(CheckConsistency(pos), "");
    EXPECT_EQ(pos.GetCount(WHITE), 2u);
    EXPECT_EQ(pos.GetCount(BLACK), 1u);
    // White has 15 moves here, castling included. After 11 of them the black king has 5 replies;
    // after Rh8+ it has 3, after Rh7 2, and after Rf1 or castling 3 each. That makes 55 + 11 = 66,
    // so the count also proves that the K right was read.
    EXPECT_EQ(Perft(pos, 2), 66u);
}

// Whatever was read must be a sound position: consistent members, one king
// each, legal by IsLegal's rules, an en passant square that fits, and legal
// moves that make and unmake cleanly.
void CheckSound(Position& pos, const std::string& fen) {
    ASSERT_EQ(CheckConsistency(pos), "") << fen;
    ASSERT_EQ(pos.MaterialCount[WK], 1) << fen;
    ASSERT_EQ(pos.MaterialCount[BK], 1) << fen;
    ASSERT_FALSE(square_Adjacent(pos.GetKingSquare(WHITE), pos.GetKingSquare(BLACK))) << fen;
    // The side to move must not already attack the enemy king, or it could capture it.
    ASSERT_EQ(pos.CalcAttacks(pos.GetToMove(), pos.GetEnemyKingSquare(), nullptr), 0u) << fen;
    if (pos.EnPassantSquare != NO_SQUARE) {
        const bool white = pos.GetToMove() == WHITE;
        // Ranks count from 0, so 5 is rank 6, behind a black pawn that has just moved two squares,
        // and 2 is rank 3 for a white one.
        ASSERT_EQ(square_Rank(pos.EnPassantSquare), white ? 5 : 2) << fen;
        // Eight squares are one rank: with White to move and d6 as the square, the black pawn must
        // stand on d5. The rank check above keeps this index on the board.
        ASSERT_EQ(pos.PieceOn[white ? pos.EnPassantSquare - 8 : pos.EnPassantSquare + 8], white ? BP : WP) << fen;
    }
    // Has to be taken before Perft, which makes and unmakes its moves on this same position. The
    // node count is not used; a difference afterwards means that some move was not fully taken
    // back.
    const PositionSnapshot before = Snapshot(pos);
    Perft(pos, 2);
    ASSERT_TRUE(Snapshot(pos) == before) << fen;
}

TEST(ReadFromFEN, EveryPrefixOfValidStrings) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 10 25",
        "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
    };
    for (const char* fen : fens) {
        const std::string full(fen);
        // Runs from the empty string to the full one. Many cuts are valid FEN: the text may end
        // after the side to move, and "25" cut to "2" is just another move number.
        for (size_t n = 0; n <= full.size(); n++) {
            const std::string prefix = full.substr(0, n);
            Position pos;
            const errorT err = pos.ReadFromFEN(prefix.c_str());
            ASSERT_TRUE(err == OK || err == ERROR_InvalidFEN) << prefix;
            if (err == OK) CheckSound(pos, prefix);
        }
    }
}

TEST(ReadFromFEN, HostileStrings) {
    // One position serves all the strings in this test, so a refused string must not spoil the
    // reads that follow it.
    Position pos;
    // Very long strings of one kind of character.
    for (char ch : {'x', '1', '/', ' ', 'K', 'p', '8', '\xff'}) {
        // Far longer than any FEN, so a reader that went on placing pieces or skipping squares
        // past the 64th would run off the board.
        const std::string s(200000, ch);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(pos.ReadFromFEN(s.c_str()), ERROR_InvalidFEN) << "repeated " << int(ch);
        ::testing::internal::GetCapturedStdout();
    }
    // A valid string followed by a long tail is read up to the full-move number.
    std::string tail = "4k3/8/8/8/8/8/8/4K3 w - - 0 1 " + std::string(100000, '\x80');
    ASSERT_EQ(pos.ReadFromFEN(tail.c_str()), OK);
    CheckSound(pos, "long tail");
    // Bytes above 127 are not white space and not pieces.
    EXPECT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/8/4K3\xa0w"), ERROR_InvalidFEN);
    // A two-byte UTF-8 letter inside the placement; each of its bytes has the top bit set and is
    // negative where char is signed.
    EXPECT_EQ(pos.ReadFromFEN("4k3/8/8/8/\xc3\xa9/8/8/4K3 w"), ERROR_InvalidFEN);
    // Random bytes.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; i++) {
        std::string s(rng() % 90, ' ');
        // Byte values run from 1 to 255. Zero is left out because the reader takes a C string and
        // would stop there.
        for (char& ch : s) ch = char(1 + rng() % 255);
        ::testing::internal::CaptureStdout();
        const errorT err = pos.ReadFromFEN(s.c_str());
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(err == OK || err == ERROR_InvalidFEN);
        if (err == OK) CheckSound(pos, s);
    }
}

// Valid strings with a few characters changed: either rejected, or read
// into a sound position.
TEST(ReadFromFEN, MutatedStrings) {
    const auto cases = ReadPerftFile(DataPath("perft.epd"));
    // ReadPerftFile gives an empty list for a missing file, and the loop below would then pass
    // without testing anything.
    ASSERT_FALSE(cases.empty());
    // Made of characters that occur in FEN fields, with a few that fit nowhere, so that many
    // changes give a nearly valid string instead of plain junk.
    const std::string alphabet = "KQRBNPkqrbnp12345678/ -wbabcdefgh36x0+";
    std::mt19937 rng(99);
    int accepted = 0;
    for (const auto& pc : cases) {
        for (int round = 0; round < 20; round++) {
            std::string s = pc.fen;
            // One to three changes, each made to the result of the one before.
            const int changes = 1 + int(rng() % 3);
            for (int k = 0; k < changes; k++) {
                const size_t at = rng() % s.size();
                // Replaces, deletes or inserts one character, with equal chances.
                switch (rng() % 3) {
                case 0: s[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: s.erase(at, 1); break;
                default: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                }
                // Deleting can empty the string, and the next change would then take a remainder
                // by zero when it picks its place.
                if (s.empty()) s = "x";
            }
            Position pos;
            ::testing::internal::CaptureStdout();
            const errorT err = pos.ReadFromFEN(s.c_str());
            ::testing::internal::GetCapturedStdout();
            ASSERT_TRUE(err == OK || err == ERROR_InvalidFEN) << s;
            if (err == OK) {
                accepted++;
                CheckSound(pos, s);
            }
        }
    }
    EXPECT_GT(accepted, 0);  // the mutations do reach the later fields
}

// DumpBoard writes to a C stream, so the text goes through a temporary file, which is removed when
// it is closed. If there is no such file, the returned words match no board and the comparison
// fails.
std::string Dump(const Position& pos) {
    FILE* fp = std::tmpfile();
    if (fp == nullptr) return "no temporary file";
    pos.DumpBoard(fp);
    // A stream that was just written to must be repositioned before it is read; this also goes
    // back to the start of the text.
    std::rewind(fp);
    std::string out;
    // An int, so that EOF stays distinct from every byte value.
    int ch;
    while ((ch = std::fgetc(fp)) != EOF) out += char(ch);
    std::fclose(fp);
    return out;
}

TEST(DumpBoard, ExactFormat) {
    Position pos;
    pos.StdStart();
    EXPECT_EQ(Dump(pos), STARTING_BOARD);
    // The en passant square is not part of the printed board: d6 comes out as a plain dot. Rank 8
    // is printed first, and each row has three spaces in front and one after its last square.
    ASSERT_EQ(pos.ReadFromFEN("7k/8/8/3pP3/8/8/8/K7 w - d6 0 1"), OK);
    EXPECT_EQ(Dump(pos),
              "   . . . . . . . k \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . p P . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   K . . . . . . . \n");
}

}  // namespace
