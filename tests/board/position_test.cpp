// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Position set-up, hashing, and making and unmaking moves.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

// Checks Position by changing it through its own calls and comparing the outcome with
// CheckConsistency, with snapshots and with hand-worked values. Moves are built straight from the
// board and not generated, so a test may play a from/to pair without asking whether it is legal.
// DoSimpleMove writes what it needs for the way back into the SimpleMove it is given, so the same
// object has to go to UndoSimpleMove, and a series of moves is undone last one first. A snapshot
// taken before the move is the reference for the state after the undo.
SimpleMove Move(const Position& pos, const char* from, const char* to, pieceT promo = EMPTY) {
    SimpleMove m{};
    m.From = Sq(from);
    m.To = Sq(to);
    m.Piece = pos.PieceOn[m.From];
    m.Captured = pos.PieceOn[m.To];
    m.Promotion = promo;
    return m;
}

// Makes the move, checks consistency, undoes it and checks that every member
// and both lists' order came back exactly.
void MakeUndoRoundTrip(Position& pos, SimpleMove m) {
    // The move comes in by value, so what DoSimpleMove records in it stays in this copy, and that
    // copy is the one undone. The caller's position is back where it was on return, which lets a
    // test run several round trips on it in a row.
    PositionSnapshot before = Snapshot(pos);
    pos.DoSimpleMove(m);
    EXPECT_EQ(CheckConsistency(pos), "");
    pos.UndoSimpleMove(m);
    EXPECT_EQ(CheckConsistency(pos), "");
    EXPECT_TRUE(Snapshot(pos) == before);
}

// The self-check names each redundant member that no longer agrees with the
// board, one corruption at a time.
TEST(PositionSelfCheck, NamesTheMemberThatDiffers) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can capture nothing and work on
        // the position passed in.
        void (*corrupt)(Position&);
        // Compared as exact text with what FindInconsistency returns, so rewording a reason there
        // means changing it here too.
        const char* reason;
    };
    // The values are picked to clash with the start position. B1 stands at index 2 of White's
    // list, after E1 and A1, so index 0 points at the king's entry. Swapping the first two list
    // entries leaves ListIndex as it was and therefore gives the same reason. A SideCount of 17 is
    // one more than the 16 pieces Black has, and a second white queen is not on the board.
    const Case cases[] = {
        {"sentinel", [](Position& p) { p.PieceOn[NS] = WP; }, "PieceOn[64] is not EMPTY"},
        {"piece code", [](Position& p) { p.PieceOn[E4] = 0; }, "bad piece code on the board"},
        {"list index", [](Position& p) { p.ListIndex[B1] = 0; }, "a square is not at its list index"},
        {"side count", [](Position& p) { p.SideCount[BLACK] = 17; }, "SideCount differs from the board"},
        {"list order", [](Position& p) { std::swap(p.PieceList[WHITE][0], p.PieceList[WHITE][1]); },
         "a square is not at its list index"},
        {"material", [](Position& p) { p.MaterialCount[WQ] = 2; }, "MaterialCount differs"},
        {"rank", [](Position& p) { p.CountOnRank[WP][2]++; }, "CountOnRank differs"},
        {"file", [](Position& p) { p.CountOnFyle[BN][0]++; }, "CountOnFyle differs"},
        {"left diagonal", [](Position& p) { p.CountOnLeftDiag[WB][3]++; }, "CountOnLeftDiag differs"},
        {"right diagonal", [](Position& p) { p.CountOnRightDiag[BB][5]++; }, "CountOnRightDiag differs"},
        {"square colour", [](Position& p) { p.CountOnSquareColor[WK][0]++; }, "CountOnSquareColor differs"},
        {"key", [](Position& p) { p.HashKey ^= 1; }, "HashKey differs"},
        {"pawn key", [](Position& p) { p.PawnHashKey ^= 1; }, "PawnHashKey differs"},
    };
    // A fresh position for each case keeps one corruption from hiding the next.
    for (const Case& c : cases) {
        Position pos;
        pos.StdStart();
        // The untouched start has to pass first, otherwise the reason found below could not be put
        // down to the corruption.
        ASSERT_EQ(pos.FindInconsistency(), nullptr);
        c.corrupt(pos);
        const char* reason = pos.FindInconsistency();
        ASSERT_NE(reason, nullptr) << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;
    }
}

// With assertions on, make and unmake check the position: a corrupted one
// stops the program at the next move instead of searching on.
TEST(PositionSelfCheckDeathTest, MakeAndUnmakeAssertIt) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build";
#else
    // In this style the child process runs the test binary again from the start instead of going
    // on from a bare fork, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With undo set, the move is made while the position is still sound and the count is spoiled
    // afterwards, so the program can only stop in UndoSimpleMove. Without it the count is spoiled
    // first and DoSimpleMove is the call that has to stop.
    auto corruptedMove = [](bool undo) {
        Position pos;
        pos.StdStart();
        SimpleMove m = Move(pos, "e2", "e4");
        if (undo) pos.DoSimpleMove(m);
        pos.CountOnFyle[BN][0]++;
        if (undo) pos.UndoSimpleMove(m);
        else pos.DoSimpleMove(m);
    };
    // The pattern is searched for in the error output of the dying process, so the text of the
    // failed assertion has to mention FindInconsistency.
    EXPECT_DEATH(corruptedMove(false), "FindInconsistency");
    EXPECT_DEATH(corruptedMove(true), "FindInconsistency");
#endif
}

TEST(PositionSetup, StdStartMembers) {
    Position pos;
    pos.StdStart();
    EXPECT_EQ(CheckConsistency(pos), "");
    EXPECT_EQ(pos.GetKingSquare(WHITE), E1);
    // List order is part of the expected state: the king comes first, then the rest of the back
    // rank from a to h, then the pawns from a to h. That puts H2 last, at index 15.
    const squareT white[16] = {E1, A1, B1, C1, D1, F1, G1, H1, A2, B2, C2, D2, E2, F2, G2, H2};
    const squareT black[16] = {E8, A8, B8, C8, D8, F8, G8, H8, A7, B7, C7, D7, E7, F7, G7, H7};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(pos.GetList(WHITE)[i], white[i]) << i;
        EXPECT_EQ(pos.GetList(BLACK)[i], black[i]) << i;
    }
    EXPECT_EQ(pos.ListIndex[H2], 15);
    // Ranks count from 0, so index 1 is the second rank with its eight pawns.
    EXPECT_EQ(pos.CountOnRank[WP][1], 8);
    EXPECT_EQ(pos.CountOnSquareColor[WB][WHITE], 1);
    EXPECT_EQ(pos.CountOnSquareColor[WB][BLACK], 1);
    EXPECT_EQ(pos.CountOnLeftDiag[BR][14], 1);
    // One bit for each castling right: 1 + 2 for White and 4 + 8 for Black, 15 with none lost.
    EXPECT_EQ(pos.CastlingRights, 15);
    EXPECT_EQ(pos.EnPassantSquare, NO_SQUARE);
    EXPECT_EQ(pos.HashValue(), StartHashKey);
    EXPECT_EQ(pos.PawnHashValue(), StartPawnHashKey);
    EXPECT_TRUE(pos.IsStdStart());
}

TEST(PositionSetup, IsStdStartRejectsChanges) {
    Position pos;
    pos.StdStart();
    // The pieces stay where they are, so the side to move alone must be enough for IsStdStart to
    // say no.
    pos.SetToMove(BLACK);
    EXPECT_FALSE(pos.IsStdStart());
    pos.StdStart();
    pos.SetCastling(WHITE, KING_SIDE, false);
    EXPECT_FALSE(pos.GetCastling(WHITE, KING_SIDE));
    EXPECT_TRUE(pos.GetCastling(WHITE, QUEEN_SIDE));
    EXPECT_FALSE(pos.IsStdStart());
    // Knights out and back: same placement, so the start again.
    pos.StdStart();
    // The first element is spelled std::pair to give the list its type; the bare braces after it
    // could not be deduced. IsStdStart accepts the result although both counters stand at 4, so it
    // does not compare them.
    for (auto [f, t] : {std::pair{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}}) {
        SimpleMove m = Move(pos, f, t);
        pos.DoSimpleMove(m);
    }
    EXPECT_TRUE(pos.IsStdStart());
    EXPECT_EQ(pos.PlyNumber, 4);
    EXPECT_EQ(pos.FiftyMoveCounter, 4);
}

TEST(PositionSetup, AddPieceOrderAndLimits) {
    Position pos;
    pos.Clear();
    // The rook goes in first on purpose: adding the king must still put the king at index 0 and
    // move the rook to index 1, with ListIndex following.
    ASSERT_EQ(pos.AddPiece(WR, A1), OK);
    ASSERT_EQ(pos.AddPiece(WK, E1), OK);
    EXPECT_EQ(pos.PieceList[WHITE][0], E1);
    EXPECT_EQ(pos.PieceList[WHITE][1], A1);
    EXPECT_EQ(pos.ListIndex[A1], 1);
    PositionSnapshot before = Snapshot(pos);
    // A second white king is refused, and a refused call must leave the position exactly as it
    // was.
    EXPECT_EQ(pos.AddPiece(WK, E2), ERROR_PieceCount);
    EXPECT_TRUE(Snapshot(pos) == before);
    // King and rook plus 14 pawns make 16, the most a side may have, so the knight tried next is
    // the seventeenth piece and is refused.
    for (int i = 0; i < 14; i++) ASSERT_EQ(pos.AddPiece(WP, squareT(A2 + i)), OK);
    EXPECT_EQ(pos.GetCount(WHITE), 16u);
    before = Snapshot(pos);
    EXPECT_EQ(pos.AddPiece(WN, H8), ERROR_PieceCount);
    EXPECT_TRUE(Snapshot(pos) == before);
    // H8 is still empty after the refused knight, and the limit counts per side, so Black's king
    // may go there.
    EXPECT_EQ(pos.AddPiece(BK, H8), OK);
    EXPECT_EQ(CheckConsistency(pos), "");
}

TEST(PositionSetup, ClearAndCopy) {
    Position pos;
    pos.StdStart();
    pos.SetToMove(BLACK);
    pos.Clear();
    // Clear empties the board and zeroes both keys but leaves the side to move alone, so a caller
    // who wants White has to set it.
    EXPECT_EQ(pos.GetToMove(), BLACK);
    EXPECT_EQ(pos.HashValue(), 0u);
    EXPECT_EQ(pos.PawnHashValue(), 0u);
    EXPECT_EQ(pos.GetCount(WHITE) + pos.GetCount(BLACK), 0u);

    Position src, copy;
    src.StdStart();
    SimpleMove m = Move(src, "e2", "e4");
    src.DoSimpleMove(m);
    // Gives src a move list before the copy is made. The null pointer expected from the copy below
    // then shows that CopyFrom neither shares nor duplicates that list.
    src.ClearLegalMoves();
    copy.StdStart();
    copy.CopyFrom(src);
    EXPECT_TRUE(Snapshot(copy) == Snapshot(src));
    EXPECT_EQ(CheckConsistency(copy), "");
    // Each position keeps a cache of its own.
    EXPECT_EQ(copy.GetLegalMoves(), nullptr);
    copy.ClearLegalMoves();
    EXPECT_NE(copy.GetLegalMoves(), nullptr);
    EXPECT_NE(copy.GetLegalMoves(), src.GetLegalMoves());
}

TEST(PositionHashing, KeysFollowPlacementOnly) {
    // The table is read directly here before a Position exists, so the test fills it itself.
    initHashValues();
    EXPECT_EQ(HashKeys[WK][A1], 0x039B11BFu);
    EXPECT_EQ(HashKeys[WK][H1], 0x32EF9CD4u);
    // Codes that stand for no piece have key 0, and an xor with 0 changes nothing, so hashing such
    // a code leaves a key as it was.
    for (int sq = 0; sq < 64; sq++)
        for (pieceT p : {pieceT(0), EMPTY, pieceT(8), pieceT(15)}) EXPECT_EQ(HashKeys[p][sq], 0u);

    // Transposed move orders reach equal keys.
    Position a, b;
    // Both games play the same four moves, one with the pawns first and the other with the knights
    // first. They end in the same placement, so both keys must agree.
    a.StdStart();
    b.StdStart();
    for (auto [f, t] : {std::pair{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"}}) {
        SimpleMove m = Move(a, f, t);
        a.DoSimpleMove(m);
    }
    for (auto [f, t] : {std::pair{"g1", "f3"}, {"b8", "c6"}, {"e2", "e4"}, {"e7", "e5"}}) {
        SimpleMove m = Move(b, f, t);
        b.DoSimpleMove(m);
    }
    EXPECT_EQ(a.HashValue(), b.HashValue());
    EXPECT_EQ(a.PawnHashValue(), b.PawnHashValue());
    EXPECT_NE(a.HashValue(), StartHashKey);

    // A knight move leaves the pawn key alone; a pawn move changes it.
    uint32_t pawnKey = a.PawnHashValue();
    // The bishop goes from f1 to c4 and touches no pawn, so the pawn key saved above must still
    // hold. The step d7 to d6 then has to change it.
    SimpleMove n = Move(a, "f1", "c4");
    a.DoSimpleMove(n);
    EXPECT_EQ(a.PawnHashValue(), pawnKey);
    SimpleMove p = Move(a, "d7", "d6");
    a.DoSimpleMove(p);
    EXPECT_NE(a.PawnHashValue(), pawnKey);
}

TEST(MakeUndo, EnPassantSquareOnlyWithEnemyPawnBeside) {
    Position pos;
    pos.StdStart();
    SimpleMove e4 = Move(pos, "e2", "e4");
    pos.DoSimpleMove(e4);
    EXPECT_EQ(pos.EnPassantSquare, NO_SQUARE);
    SimpleMove d5 = Move(pos, "d7", "d5");
    pos.DoSimpleMove(d5);
    EXPECT_EQ(pos.EnPassantSquare, NO_SQUARE);  // no white pawn on c5 or e5
    SimpleMove e5 = Move(pos, "e4", "e5");
    pos.DoSimpleMove(e5);
    // The white pawn on e5 stands beside f5, so this double step does set the en passant square,
    // to f6, the square that was passed over.
    SimpleMove f5 = Move(pos, "f7", "f5");
    pos.DoSimpleMove(f5);
    EXPECT_EQ(pos.EnPassantSquare, F6);

    PositionSnapshot before = Snapshot(pos);
    SimpleMove exf6 = Move(pos, "e5", "f6");
    // The target square is empty, so the helper finds no captured piece. DoSimpleMove recognises
    // the en passant capture and fills in the pawn and its square f5, which differs from the
    // destination f6. Undoing with a freshly built move would lack both.
    EXPECT_EQ(exf6.Captured, EMPTY);
    pos.DoSimpleMove(exf6);
    EXPECT_EQ(exf6.Captured, BP);
    EXPECT_EQ(exf6.CaptureSquare, F5);
    EXPECT_EQ(pos.PieceOn[F5], EMPTY);
    EXPECT_EQ(pos.PieceOn[F6], WP);
    EXPECT_EQ(pos.MaterialCount[BP], 7);
    EXPECT_EQ(CheckConsistency(pos), "");
    pos.UndoSimpleMove(exf6);
    EXPECT_TRUE(Snapshot(pos) == before);

    // Black captures en passant the other way.
    Position b;
    BuildPosition(b, {{WK, "e1"}, {BK, "e8"}, {WP, "d2"}, {BP, "e4"}}, WHITE);
    SimpleMove d4 = Move(b, "d2", "d4");
    b.DoSimpleMove(d4);
    EXPECT_EQ(b.EnPassantSquare, D3);
    // The round trip puts the pawn back on e4, so the same capture can be built again below and
    // looked at before it is undone.
    MakeUndoRoundTrip(b, Move(b, "e4", "d3"));
    SimpleMove exd3 = Move(b, "e4", "d3");
    b.DoSimpleMove(exd3);
    EXPECT_EQ(exd3.CaptureSquare, D4);
    EXPECT_EQ(b.MaterialCount[WP], 0);
}

TEST(MakeUndo, CaptureAtEveryListIndex) {
    // Black has a king and nine more pieces; white's rook takes each in turn.
    for (int victim = 1; victim < 10; victim++) {
        Position pos;
        BuildPosition(pos,
                      {{WK, "a1"},
                       {WR, "h1"},
                       {BK, "a8"},
                       {BN, "h2"},
                       {BB, "h3"},
                       {BR, "h4"},
                       {BQ, "h5"},
                       {BP, "b7"},
                       {BP, "c7"},
                       {BN, "d7"},
                       {BB, "e7"},
                       {BR, "f7"}},
                      WHITE);
        ASSERT_EQ(pos.GetCount(BLACK), 10u);
        // Index 0 is the king, so the loop starts at 1 and runs through the last entry, 9.
        squareT target = pos.PieceList[BLACK][victim];
        // The move is played on a copy, which leaves pos as the record of the list order before
        // the capture.
        Position p2;
        p2.CopyFrom(pos);
        PositionSnapshot before = Snapshot(p2);
        SimpleMove m{};
        m.From = H1;
        m.To = target;
        // Teleporting captures are fine for make/unmake, which tests no legality.
        m.Piece = WR;
        m.Captured = p2.PieceOn[target];
        m.Promotion = EMPTY;
        p2.DoSimpleMove(m);
        EXPECT_EQ(m.CapturedIndex, victim);
        EXPECT_EQ(CheckConsistency(p2), "");
        // The last entry fills the gap left by the captured piece: with victim 3, the square at
        // index 9 moves to index 3. When the victim is itself the last entry there is nothing to
        // move. The undo has to reverse this exactly, with the victim back at its index and the
        // moved piece back at 9.
        if (victim != 9) {
            EXPECT_EQ(p2.PieceList[BLACK][victim], pos.PieceList[BLACK][9]);
        }
        p2.UndoSimpleMove(m);
        EXPECT_EQ(CheckConsistency(p2), "");
        EXPECT_TRUE(Snapshot(p2) == before) << "victim index " << victim;
        EXPECT_EQ(p2.PieceList[BLACK][9], pos.PieceList[BLACK][9]);
        EXPECT_EQ(p2.PieceList[BLACK][victim], target);
    }
}

TEST(MakeUndo, AllFourCastlings) {
    struct Case {
        colorT side;
        const char *kFrom, *kTo, *rFrom, *rTo;
        // Castling takes both rights of the side that castles: 15 - 3 = 12 after White, 15 - 12 =
        // 3 after Black.
        uint8_t rightsAfter;
    };
    const Case cases[] = {
        {WHITE, "e1", "g1", "h1", "f1", 12},
        {WHITE, "e1", "c1", "a1", "d1", 12},
        {BLACK, "e8", "g8", "h8", "f8", 3},
        {BLACK, "e8", "c8", "a8", "d8", 3},
    };
    for (const Case& c : cases) {
        Position pos;
        BuildPosition(pos, {{WK, "e1"}, {WR, "a1"}, {WR, "h1"}, {BK, "e8"}, {BR, "a8"}, {BR, "h8"}}, c.side, 15);
        squareT rookFrom = Sq(c.rFrom);
        uint8_t rookIndex = pos.ListIndex[rookFrom];
        PositionSnapshot before = Snapshot(pos);
        // The move names the king's squares and nothing else; DoSimpleMove has to bring the rook
        // over by itself. The rook must keep its list index on the new square, which is why the
        // index was read beforehand.
        SimpleMove m = Move(pos, c.kFrom, c.kTo);
        pos.DoSimpleMove(m);
        EXPECT_EQ(CheckConsistency(pos), "") << c.kTo;
        EXPECT_EQ(pos.PieceOn[Sq(c.rTo)], piece_Make(c.side, ROOK)) << c.kTo;
        EXPECT_EQ(pos.PieceOn[rookFrom], EMPTY);
        EXPECT_EQ(pos.ListIndex[Sq(c.rTo)], rookIndex);
        EXPECT_EQ(pos.ListIndex[Sq(c.kTo)], 0);
        EXPECT_EQ(pos.CastlingRights, c.rightsAfter);
        pos.UndoSimpleMove(m);
        EXPECT_TRUE(Snapshot(pos) == before) << c.kTo;
    }
    // From the initial lists the h1 rook keeps its index 7.
    Position pos;
    pos.StdStart();
    // Clears f1 and g1 with six plies, so it is White's turn again and the king and rook have not
    // moved.
    for (auto [f, t] : {std::pair{"g1", "f3"}, {"g8", "f6"}, {"e2", "e3"}, {"e7", "e6"}, {"f1", "e2"}, {"f8", "e7"}}) {
        SimpleMove m = Move(pos, f, t);
        pos.DoSimpleMove(m);
    }
    EXPECT_EQ(pos.ListIndex[H1], 7);
    PositionSnapshot before = Snapshot(pos);
    SimpleMove castle = Move(pos, "e1", "g1");
    pos.DoSimpleMove(castle);
    EXPECT_EQ(pos.ListIndex[F1], 7);
    EXPECT_EQ(pos.PieceList[WHITE][7], F1);
    EXPECT_EQ(pos.PieceList[WHITE][0], G1);
    EXPECT_FALSE(pos.GetCastling(WHITE, KING_SIDE));
    EXPECT_FALSE(pos.GetCastling(WHITE, QUEEN_SIDE));
    EXPECT_TRUE(pos.GetCastling(BLACK, KING_SIDE));
    pos.UndoSimpleMove(castle);
    EXPECT_TRUE(Snapshot(pos) == before);
}

TEST(MakeUndo, CastlingRightsBySquare) {
    struct Case {
        const char *from, *to;
        colorT side;
        // The rights left over from 15. Square a1 takes away 1, h1 takes 2, a8 takes 4 and h8
        // takes 8, whether a rook leaves the corner or is captured there. Rook h1 to h8 touches
        // two corners, so 15 - 2 - 8 = 5; a8 to a1 gives 15 - 4 - 1 = 10.
        uint8_t after;
    };
    // Rooks leaving corners, rooks captured on corners, kings moving.
    const Case cases[] = {
        {"a1", "a2", WHITE, 14}, {"h1", "h2", WHITE, 13}, {"a8", "a7", BLACK, 11}, {"h8", "h7", BLACK, 7},
        {"e1", "f1", WHITE, 12}, {"e8", "d8", BLACK, 3},  {"h1", "h8", WHITE, 5},  {"a8", "a1", BLACK, 10},
    };
    for (const Case& c : cases) {
        Position pos;
        BuildPosition(pos, {{WK, "e1"}, {WR, "a1"}, {WR, "h1"}, {BK, "e8"}, {BR, "a8"}, {BR, "h8"}}, c.side, 15);
        // Open the lines the rook captures travel along.
        SimpleMove m = Move(pos, c.from, c.to);
        PositionSnapshot before = Snapshot(pos);
        pos.DoSimpleMove(m);
        EXPECT_EQ(pos.CastlingRights, c.after) << c.from << c.to;
        EXPECT_EQ(CheckConsistency(pos), "");
        pos.UndoSimpleMove(m);
        EXPECT_TRUE(Snapshot(pos) == before);
    }
}

TEST(MakeUndo, Promotions) {
    Position pos;
    BuildPosition(pos, {{WK, "e1"}, {WP, "b7"}, {WP, "g7"}, {BK, "e8"}, {BR, "a8"}, {BN, "h8"}}, WHITE);
    uint32_t pawnKey = pos.PawnHashValue();
    // The promoted piece takes over the pawn's entry in the list, so the index is noted while the
    // pawn is still on b7.
    uint8_t pawnIndex = pos.ListIndex[B7];
    PositionSnapshot before = Snapshot(pos);

    SimpleMove capture = Move(pos, "b7", "a8", KNIGHT);
    pos.DoSimpleMove(capture);
    EXPECT_EQ(pos.PieceOn[A8], WN);
    EXPECT_EQ(pos.PieceList[WHITE][pawnIndex], A8);
    EXPECT_EQ(pos.MaterialCount[WP], 1);
    EXPECT_EQ(pos.MaterialCount[WN], 1);
    EXPECT_EQ(pos.MaterialCount[BR], 0);
    // The pawn key loses the b7 pawn and gains nothing, since neither the new knight nor the
    // captured rook counts in it.
    EXPECT_EQ(pos.PawnHashValue(), pawnKey ^ HashKeys[WP][B7]);
    EXPECT_EQ(CheckConsistency(pos), "");
    pos.UndoSimpleMove(capture);
    EXPECT_TRUE(Snapshot(pos) == before);

    for (pieceT promo : {QUEEN, ROOK, BISHOP, KNIGHT}) {
        MakeUndoRoundTrip(pos, Move(pos, "g7", "g8", promo));
        MakeUndoRoundTrip(pos, Move(pos, "g7", "h8", promo));
    }
}

TEST(MakeUndo, Clocks) {
    Position pos;
    BuildPosition(pos, {{WK, "e1"}, {WN, "b1"}, {WP, "d2"}, {BK, "e8"}, {BP, "c3"}}, WHITE);
    // Starting from 10 tells a reset apart from a counter that was 0 anyway, and shows that the
    // undo brings back the old value, which the board alone could not supply.
    pos.FiftyMoveCounter = 10;
    SimpleMove quiet = Move(pos, "b1", "a3");
    pos.DoSimpleMove(quiet);
    EXPECT_EQ(pos.FiftyMoveCounter, 11);
    EXPECT_EQ(pos.PlyNumber, 1);
    pos.UndoSimpleMove(quiet);
    SimpleMove capture = Move(pos, "b1", "c3");
    pos.DoSimpleMove(capture);
    EXPECT_EQ(pos.FiftyMoveCounter, 0);
    pos.UndoSimpleMove(capture);
    EXPECT_EQ(pos.FiftyMoveCounter, 10);
    SimpleMove push = Move(pos, "d2", "d3");
    pos.DoSimpleMove(push);
    EXPECT_EQ(pos.FiftyMoveCounter, 0);
    EXPECT_EQ(pos.GetToMove(), BLACK);
}

// A long pseudo-random walk of captures and quiet moves made with undo at every
// step exercises list swaps in every order.
TEST(MakeUndo, SequencesRestoreEverything) {
    Position pos;
    pos.StdStart();
    // A fixed line of twenty plies with five captures, White castling king side and Black queen
    // side, so list swaps and rook moves are undone on top of one another.
    const char* game[][2] = {{"e2", "e4"}, {"d7", "d5"}, {"e4", "d5"}, {"d8", "d5"}, {"b1", "c3"},
                             {"d5", "a5"}, {"d2", "d4"}, {"c7", "c6"}, {"g1", "f3"}, {"c8", "g4"},
                             {"f1", "e2"}, {"e7", "e6"}, {"e1", "g1"}, {"b8", "d7"}, {"c1", "d2"},
                             {"e8", "c8"}, {"c3", "b5"}, {"c6", "b5"}, {"e2", "b5"}, {"a5", "b5"}};
    std::vector<PositionSnapshot> history;
    std::vector<SimpleMove> moves;
    for (auto& mv : game) {
        // Entry i of history is the position before move i, so the two vectors stay the same
        // length and are popped together.
        history.push_back(Snapshot(pos));
        SimpleMove m = Move(pos, mv[0], mv[1]);
        pos.DoSimpleMove(m);
        ASSERT_EQ(CheckConsistency(pos), "") << mv[0] << mv[1];
        // Stored after DoSimpleMove, so that the copy carries what the move recorded for its undo.
        moves.push_back(m);
    }
    EXPECT_EQ(pos.CastlingRights, 0);
    while (!moves.empty()) {
        pos.UndoSimpleMove(moves.back());
        moves.pop_back();
        ASSERT_TRUE(Snapshot(pos) == history.back());
        history.pop_back();
    }
    EXPECT_TRUE(pos.IsStdStart());
}

}  // namespace
