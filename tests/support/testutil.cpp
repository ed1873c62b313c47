// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/engine.h"

// Gives tests ways to set up positions and moves, compare positions and walk the move tree below
// them. Snapshot turns a position into bytes that can be compared before a move and after its
// undo. ForEachNearbyPosition reads the perft data and hands each position to WalkNearby, which
// makes and unmakes moves on that one object. The helpers that use ASSERT return void, as gtest
// requires, and a failed ASSERT leaves only the helper: the calling test runs on unless it checks
// for the failure.
std::string CheckConsistency(const Position& pos) {
    const char* reason = pos.FindInconsistency();
    return reason == nullptr ? "" : reason;
}

PositionSnapshot Snapshot(const Position& pos) {
    PositionSnapshot s;
    auto add = [&s](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        s.bytes.insert(s.bytes.end(), b, b + n);
    };
    add(pos.PieceOn, sizeof(pos.PieceOn));
    add(pos.SideCount, sizeof(pos.SideCount));
    add(pos.MaterialCount, sizeof(pos.MaterialCount));
    // List indices matter only for occupied squares; lists only up to the count.
    for (int sq = 0; sq < 64; sq++)
        if (pos.PieceOn[sq] != EMPTY) add(&pos.ListIndex[sq], 1);
    // The order within each list counts too: an undo that puts back the same pieces in other slots
    // gives a different snapshot.
    for (int c = 0; c < 2; c++) add(pos.PieceList[c], pos.SideCount[c]);
    add(pos.CountOnRank, sizeof(pos.CountOnRank));
    add(pos.CountOnFyle, sizeof(pos.CountOnFyle));
    add(pos.CountOnLeftDiag, sizeof(pos.CountOnLeftDiag));
    add(pos.CountOnRightDiag, sizeof(pos.CountOnRightDiag));
    add(pos.CountOnSquareColor, sizeof(pos.CountOnSquareColor));
    add(&pos.EnPassantSquare, 1);
    add(&pos.SideToMove, 1);
    add(&pos.FiftyMoveCounter, 2);
    add(&pos.PlyNumber, 2);
    add(&pos.CastlingRights, 1);
    add(&pos.HashKey, 4);
    add(&pos.PawnHashKey, 4);
    return s;
}

// Reads exactly two characters, so the name must hold both.
squareT Sq(const char* name) { return square_Make(fyle_FromChar(name[0]), rank_FromChar(name[1])); }

void SetEngineFEN(Engine& engine, const char* fen) {
    Position pos;
    ASSERT_EQ(SetFEN(pos, fen), OK) << fen;
    engine.SetPosition(&pos);
}

void BuildPosition(Position& pos, const Pieces& pieces, colorT toMove, uint8_t castling) {
    pos.Clear();
    // A refused piece returns here, with the side to move and castling rights not yet set.
    for (auto& [p, sq] : pieces) ASSERT_EQ(pos.AddPiece(p, Sq(sq)), OK) << sq;
    pos.SetToMove(toMove);
    pos.CastlingRights = castling;
}

void Play(Engine& engine, const char* text) {
    SimpleMove m{};
    ASSERT_EQ(engine.GamePosition().ParseMove(m, text), OK) << text;
    engine.PlayMove(m);
}

std::string SquareName(squareT sq) {
    if (sq > 63) return "#" + std::to_string(sq);
    return std::string(1, char('a' + square_Fyle(sq))) + char('1' + square_Rank(sq));
}

std::string MoveCoordinates(const SimpleMove& m) {
    std::string s = SquareName(m.From) + SquareName(m.To);
    // The piece is made black for its lower-case letter, whichever side promotes.
    if (m.Promotion != EMPTY) s += char(piece_Char(piece_Make(BLACK, m.Promotion)));
    return s;
}

namespace {

// The position, then every position `depth` moves deep below it; `moves`
// holds the moves that led from the file's position here.
void WalkNearby(Position& pos, int depth, const std::string& fen, const std::string& moves,
                const std::function<void(Position&, const std::string&)>& fn) {
    // fn runs before the moves are generated, so it must leave pos as it found it. From the
    // starting position, depth 2 makes 1 + 20 + 400 = 421 calls; transpositions are visited again.
    fn(pos, moves.empty() ? fen : fen + " after" + moves);
    if (depth == 0) return;
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        pos.DoSimpleMove(m);
        WalkNearby(pos, depth - 1, fen, moves + " " + MoveCoordinates(m), fn);
        pos.UndoSimpleMove(m);
    }
}

}  // namespace

void ForEachNearbyPosition(int depth, const std::function<void(Position&, const std::string&)>& fn) {
    const auto cases = ReadPerftFile(DataPath("perft.epd"));
    // Without this, an empty list would let the test pass with nothing visited.
    ASSERT_FALSE(cases.empty());
    for (const auto& pc : cases) {
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(pc.fen.c_str()), OK) << pc.fen;
        WalkNearby(pos, depth, pc.fen, "", fn);
    }
}

// Built by appending: gcc 12's link-time optimiser warns falsely about
// std::string's operator+ here.
std::string DataPath(const char* name) {
    std::string path = TOLVANE_TEST_DATA;
    path += '/';
    path += name;
    return path;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Stepping by one finds overlaps: "aa" occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}
