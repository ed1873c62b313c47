// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Attacks, checks and pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

namespace {

// Tests how a position finds attackers, checks and pinned pieces. Each question is put twice: on
// small hand-set boards with known answers, and on positions reached from the perft data, where a
// slower and plainer method works out the answer again. ReferenceAttackers is that second method
// for attackers and the number of checks, while the pin and single-direction sweeps walk
// SquareStep outwards from the king. Attackers are compared first as a set and then by order,
// ScanRank giving each one its place in the scan. CalcPins has to run before PinDirection is read,
// and that array follows the piece list of the side to move, king first.
std::vector<std::string> Names(const SquareList& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.Size(); i++) out.push_back(SquareName(list.Get(i)));
    return out;
}

// Brute-force attackers of target by colour c: each piece is tried on its own
// by plain geometry, without the line counts the engine uses as filters.
std::vector<squareT> ReferenceAttackers(const Position& pos, colorT c, squareT target) {
    std::vector<squareT> out;
    for (int sq = 0; sq < 64; sq++) {
        const pieceT p = pos.PieceOn[sq];
        if (p == EMPTY || piece_Color(p) != c) continue;
        // Both differences run from the piece to the target, so their signs give the direction of
        // the attack. A pawn on a2 and the target b3 give dr = 1 and df = 1.
        const int dr = int(square_Rank(target)) - int(square_Rank(squareT(sq)));
        const int df = int(square_Fyle(target)) - int(square_Fyle(squareT(sq)));
        bool hit = false;
        // A king matches none of the branches below, so it is never reported. This is the rule the
        // "king is no attacker" case sets for CalcAttacks.
        const pieceT t = piece_Type(p);
        if (t == PAWN) {
            hit = (df == 1 || df == -1) && dr == (c == WHITE ? 1 : -1);
        } else if (t == KNIGHT) {
            // With whole numbers, 5 arises only as 1 + 4, so this is exactly one step along one
            // axis and two along the other.
            hit = (dr * dr + df * df) == 5;
        } else if (t == QUEEN || t == ROOK || t == BISHOP) {
            // A piece standing on the target has dr = df = 0 and is neither straight nor diagonal.
            // That keeps it from attacking its own square, and keeps the walk below from running
            // with a step of zero.
            const bool straight = (dr == 0) != (df == 0);
            const bool diagonal = dr != 0 && (dr == df || dr == -df);
            if ((straight && t != BISHOP) || (diagonal && t != ROOK)) {
                const int stepR = (dr > 0) - (dr < 0), stepF = (df > 0) - (df < 0);
                int r = square_Rank(squareT(sq)) + stepR, f = square_Fyle(squareT(sq)) + stepF;
                // The line counts as open until a piece is found on it. The walk goes on to the
                // target even after a blocker, and it must arrive there because the two squares
                // share a rank, file or diagonal. The target itself is not examined, so a piece of
                // either colour on it does not matter.
                hit = true;
                while (r * 8 + f != target) {
                    if (pos.PieceOn[r * 8 + f] != EMPTY) hit = false;
                    r += stepR;
                    f += stepF;
                }
            }
        }
        // Squares are visited from 0 to 63, so the result is in ascending order, and the sweep can
        // compare it directly with a sorted copy of the engine's list.
        if (hit) out.push_back(squareT(sq));
    }
    return out;
}

// The place of an attacker in the scan order: files, ranks, left diagonal,
// right diagonal, knights in hop order, pawns from the lower file.
int ScanRank(const Position& pos, squareT target, squareT attacker) {
    const pieceT t = piece_Type(pos.PieceOn[attacker]);
    if (t == KNIGHT) {
        // Knights take the places 8 to 15, after the eight line directions and before the pawns.
        // For target d4 the hop list starts c2, e2, so a knight on e2 gets 8 + 1 = 9, and one on
        // c6, at index 6, gets 14.
        for (int i = 0; KnightHops[target][i] != NO_SQUARE; i++)
            if (KnightHops[target][i] == attacker) return 8 + i;
        // No real attacker has the place 100. It puts a piece that cannot belong in the list
        // behind all the valid places.
        return 100;
    }
    if (t == PAWN) return square_Fyle(attacker) < square_Fyle(target) ? 20 : 21;
    // The direction is read from the target out to the attacker: a rook on d8 attacking d4 lies UP
    // and comes first. Two sliders cannot share a place, since the nearer one would block the
    // other.
    switch (SquareDirection[target][attacker]) {
    case UP: return 0;
    case DOWN: return 1;
    case LEFT: return 2;
    case RIGHT: return 3;
    case UP_LEFT: return 4;
    case DOWN_RIGHT: return 5;
    case UP_RIGHT: return 6;
    case DOWN_LEFT: return 7;
    default: return 100;
    }
}

// One hand-set board and the exact list CalcAttacks must return for it, order included. The order
// matters as much as the squares, because the names are compared as a sequence.
struct AttackCase {
    const char* name;
    Pieces pieces;
    colorT color;
    const char* target;
    std::vector<std::string> attackers;  // in scan order
};

TEST(CalcAttacks, TableOfCases) {
    // Only the nearest piece on a line counts: with the rook on e6 and the queen on e7, e2 is
    // attacked by e6 alone. The wrap cases guard against plain square arithmetic: h2 is 15, and 15
    // + 9 = 24 is a4, on the far side of the board; likewise a7 is 48, and 48 - 9 = 39 is h5.
    const AttackCase table[] = {
        {"queen behind own rook on a file", {{WK, "a1"}, {BK, "h8"}, {BR, "e6"}, {BQ, "e7"}}, BLACK, "e2", {"e6"}},
        {"rook blocked by own piece", {{WK, "a1"}, {BK, "h8"}, {BR, "e7"}, {BN, "e6"}}, BLACK, "e2", {}},
        {"rook blocked by enemy piece", {{WK, "a1"}, {BK, "h8"}, {BR, "e7"}, {WN, "e5"}}, BLACK, "e2", {}},
        {"bishop blocked", {{WK, "a1"}, {BK, "h8"}, {BB, "b7"}, {WP, "d5"}}, BLACK, "f3", {}},
        {"king is no attacker", {{WK, "a1"}, {BK, "e4"}}, BLACK, "e3", {}},
        {"king beside the target with a rook behind", {{WK, "a1"}, {BK, "e4"}, {BR, "e8"}}, BLACK, "e3", {}},
        {"white a-pawn attacks b3 only", {{WK, "e1"}, {BK, "e8"}, {WP, "a2"}, {WP, "h2"}}, WHITE, "b3", {"a2"}},
        {"white h-pawn does not wrap to a4", {{WK, "e1"}, {BK, "e8"}, {WP, "h2"}}, WHITE, "a4", {}},
        {"black a-pawn does not wrap to h5", {{WK, "e1"}, {BK, "e8"}, {BP, "a7"}}, BLACK, "h5", {}},
        {"black h-pawn attacks g6", {{WK, "e1"}, {BK, "e8"}, {BP, "h7"}}, BLACK, "g6", {"h7"}},
        {"no white pawn attack on rank 1", {{WK, "h3"}, {BK, "e8"}, {WP, "c2"}, {WP, "a1"}}, WHITE, "b1", {}},
        {"no black pawn attack on rank 8", {{WK, "e1"}, {BK, "h6"}, {BP, "c7"}, {BP, "a8"}}, BLACK, "b8", {}},
        {"pawns do not attack backwards", {{WK, "e1"}, {BK, "e8"}, {WP, "d5"}, {BP, "f3"}}, WHITE, "e4", {}},
        {"knights: only hops count",
         {{WK, "a1"}, {BK, "h8"}, {BN, "g6"}, {BN, "c3"}, {BN, "d3"}},
         BLACK,
         "e5",
         {"d3", "g6"}},
        {"every kind of slider and knight, in scan order",
         {{WK, "h1"},
          {BK, "h8"},
          {BR, "d8"},
          {BQ, "d1"},
          {BR, "a4"},
          {BQ, "h4"},
          {BB, "a7"},
          {BB, "g1"},
          {BQ, "g7"},
          {BB, "b2"},
          {BN, "e2"},
          {BN, "c6"}},
         BLACK,
         "d4",
         {"d8", "d1", "a4", "h4", "a7", "g1", "g7", "b2", "e2", "c6"}},
        {"black pawns last, up-left first",
         {{WK, "h1"}, {BK, "h8"}, {BP, "e5"}, {BP, "c5"}, {BB, "g1"}, {BB, "b2"}, {BN, "e2"}},
         BLACK,
         "d4",
         {"g1", "b2", "e2", "c5", "e5"}},
        {"white attackers, pawns down-left first",
         {{WK, "a8"}, {BK, "h8"}, {WN, "f5"}, {WN, "c2"}, {WP, "c3"}, {WP, "e3"}, {WR, "d1"}, {WQ, "d7"}},
         WHITE,
         "d4",
         {"d7", "d1", "c2", "f5", "c3", "e3"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        BuildPosition(pos, c.pieces);
        SquareList list;
        list.Add(A1);  // stale content must be dropped
        const uint32_t n = pos.CalcAttacks(c.color, Sq(c.target), &list);
        EXPECT_EQ(Names(list), c.attackers);
        EXPECT_EQ(n, c.attackers.size());
        // The list is optional, and the returned count must be the same without one, as CheckSound
        // in the FEN tests relies on when it passes nullptr.
        EXPECT_EQ(pos.CalcAttacks(c.color, Sq(c.target), nullptr), n);
        EXPECT_EQ(CheckConsistency(pos), "");  // nothing changed on the board
    }
}

// Every square, both colours, against the brute-force count, in positions of
// the perft file and one move after them; the list is in scan order.
TEST(CalcAttacks, AgreesWithBruteForce) {
    ForEachNearbyPosition(1, [](const Position& pos, const std::string& where) {
        for (colorT c = WHITE; c <= BLACK; c++) {
            // Targets are taken whether empty or occupied, even by a piece of the attacking
            // colour, so a guarded piece counts as attacked by its own side.
            for (int t = 0; t < 64; t++) {
                SquareList list;
                const uint32_t n = pos.CalcAttacks(c, squareT(t), &list);
                std::vector<squareT> got;
                for (uint32_t i = 0; i < list.Size(); i++) got.push_back(list.Get(i));
                std::vector<squareT> want = ReferenceAttackers(pos, c, squareT(t));
                ASSERT_EQ(n, list.Size()) << where;
                // The set is compared on a sorted copy, so that got keeps the engine's order for
                // the check that follows.
                std::vector<squareT> sorted = got;
                std::sort(sorted.begin(), sorted.end());
                ASSERT_EQ(sorted, want) << where << " target " << SquareName(squareT(t)) << " colour " << int(c);
                // Comparing neighbours is enough to prove the whole order. The comparison is
                // strict, so two attackers with the same place would fail too.
                for (size_t i = 1; i < got.size(); i++)
                    ASSERT_LT(ScanRank(pos, squareT(t), got[i - 1]), ScanRank(pos, squareT(t), got[i])) << where;
            }
        }
        // The check wrappers look at the side to move's king.
        const colorT enemy = color_Flip(pos.GetToMove());
        // Called without a colour, GetKingSquare gives the king of the side to move, so the
        // attackers of the other colour on that square are the checks.
        const size_t checks = ReferenceAttackers(pos, enemy, pos.GetKingSquare()).size();
        ASSERT_EQ(pos.IsKingInCheck(), checks > 0) << where;
        ASSERT_EQ(pos.CalcNumChecks(pos.GetKingSquare()), checks) << where;
    });
}

// A board, the side whose pieces are examined, and the pins expected. Each pin names the pinned
// piece's square and the direction from the king out to it: for a king on a1 and a bishop on c3
// that is UP_RIGHT, the line along which the piece may still move.
struct PinCase {
    const char* name;
    Pieces pieces;
    colorT toMove;
    std::vector<std::pair<const char*, directionT>> pinned;  // every other piece is free
};

TEST(CalcPins, TableOfCases) {
    // A pin needs exactly one own piece between the king and an enemy slider of the fitting kind.
    // With the king on e1, own pieces on e2 and e3 and a rook on e8, either piece may leave
    // without exposing the king, so neither is pinned. An enemy piece met first also ends the
    // search along that line.
    const PinCase table[] = {
        {"bishop pinned by bishop", {{WK, "a1"}, {BK, "h7"}, {WB, "c3"}, {BB, "e5"}}, WHITE, {{"c3", UP_RIGHT}}},
        {"a rook does not pin on a diagonal", {{WK, "a1"}, {BK, "h7"}, {WB, "c3"}, {BR, "e5"}}, WHITE, {}},
        {"two own pieces shield each other", {{WK, "e1"}, {BK, "a8"}, {WN, "e2"}, {WB, "e3"}, {BR, "e8"}}, WHITE, {}},
        {"own piece behind an enemy piece", {{WK, "e1"}, {BK, "a8"}, {BN, "e3"}, {WB, "e5"}, {BR, "e8"}}, WHITE, {}},
        {"queen pins on a file", {{WK, "e1"}, {BK, "a8"}, {WN, "e4"}, {BQ, "e8"}}, WHITE, {{"e4", UP}}},
        {"a bishop does not pin on a file", {{WK, "e1"}, {BK, "a8"}, {WN, "e4"}, {BB, "e8"}}, WHITE, {}},
        {"pawn pinned on a rank", {{WK, "a4"}, {BK, "a8"}, {WP, "d4"}, {BR, "h4"}}, WHITE, {{"d4", RIGHT}}},
        {"black piece pinned towards a1", {{WK, "a8"}, {BK, "h8"}, {BP, "g7"}, {WB, "a1"}}, BLACK, {{"g7", DOWN_LEFT}}},
        {"an enemy piece first is a check, not a pin",
         {{WK, "e1"}, {BK, "a8"}, {BR, "e4"}, {WN, "e6"}, {BQ, "e8"}},
         WHITE,
         {}},
        {"several pins at once",
         {{WK, "d4"},
          {BK, "h1"},
          {WR, "d6"},
          {BR, "d8"},
          {WN, "b4"},
          {BQ, "a4"},
          {WB, "f2"},
          {BB, "g1"},
          {WQ, "c3"},
          {BQ, "a1"},
          {WP, "e5"},
          {BB, "f6"},
          {WP, "d2"}},
         WHITE,
         {{"d6", UP}, {"b4", LEFT}, {"f2", DOWN_RIGHT}, {"c3", DOWN_LEFT}, {"e5", UP_RIGHT}}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        BuildPosition(pos, c.pieces, c.toMove);
        for (int i = 0; i < 16; i++) pos.PinDirection[i] = 77;  // stale scratch must be overwritten
        pos.CalcPins();
        // Entry 0 belongs to the king, which stands first in its piece list and cannot be pinned.
        EXPECT_EQ(pos.PinDirection[0], NO_DIRECTION);
        // PinDirection is indexed by place in the piece list and not by square, so the square has
        // to be fetched from the list before it can be matched with the expected pins.
        for (uint32_t i = 0; i < pos.GetCount(c.toMove); i++) {
            const squareT sq = pos.GetList(c.toMove)[i];
            directionT want = NO_DIRECTION;
            for (auto& [name, d] : c.pinned)
                if (Sq(name) == sq) want = d;
            EXPECT_EQ(pos.PinDirection[i], want) << SquareName(sq);
        }
        // Entries beyond the last piece must be reset as well. Otherwise the value planted above
        // would still be there.
        for (uint32_t i = pos.GetCount(c.toMove); i < 16; i++) EXPECT_EQ(pos.PinDirection[i], NO_DIRECTION);
    }
}

// Pins against a direct definition: the only piece between king and an
// enemy slider that moves along that line.
TEST(CalcPins, AgreesWithDefinition) {
    ForEachNearbyPosition(1, [](Position& pos, const std::string& where) {
        const colorT us = pos.GetToMove();
        const squareT k = pos.GetKingSquare();
        pos.CalcPins();
        for (uint32_t i = 0; i < pos.GetCount(us); i++) {
            const squareT sq = pos.GetList(us)[i];
            directionT want = NO_DIRECTION;
            // NO_DIRECTION here means that the piece shares no line with the king, as with e1 and
            // f3, so it cannot be pinned.
            const directionT d = SquareDirection[k][sq];
            if (i > 0 && d != NO_DIRECTION) {
                bool clear = true;
                // The walk starts one step beyond the king and is sure to reach sq, because d is
                // the direction from the king to that square. Any piece met on the way shields the
                // king already.
                squareT s = SquareStep[k][d];
                for (; s != sq; s = SquareStep[s][d])
                    if (pos.PieceOn[s] != EMPTY) clear = false;
                // From the far side of the piece, the walk stops at the first occupied square or
                // becomes NO_SQUARE at the edge of the board.
                s = SquareStep[sq][d];
                while (s != NO_SQUARE && pos.PieceOn[s] == EMPTY) s = SquareStep[s][d];
                if (clear && s != NO_SQUARE && piece_Color(pos.PieceOn[s]) != us) {
                    const pieceT t = piece_Type(pos.PieceOn[s]);
                    // A queen pins on any line, a bishop only on a diagonal and a rook only on a
                    // rank or file. For a king on e1, a knight on e4 and a bishop on e8, d is UP,
                    // so a ROOK is wanted and there is no pin.
                    if (t == QUEEN || t == (direction_IsDiagonal(d) ? BISHOP : ROOK)) want = d;
                }
            }
            ASSERT_EQ(pos.PinDirection[i], want) << where << " piece on " << SquareName(sq);
        }
    });
}

// The question is limited to one direction, seen from the king of the side to move. A check
// arriving from elsewhere must not make check true.
struct CheckDirCase {
    const char* name;
    Pieces pieces;
    colorT toMove;
    directionT dir;
    bool check;
};

TEST(IsKingInCheckDir, TableOfCases) {
    // In "king on the edge" the rook on a1 and the queen on h1 both give check, yet the answer for
    // DOWN is false, because there is no square below e1.
    const CheckDirCase table[] = {
        {"bishop in front of a rook on the file", {{WK, "e1"}, {BK, "a8"}, {BB, "e4"}, {BR, "e8"}}, WHITE, UP, false},
        {"rook on the file", {{WK, "e1"}, {BK, "a8"}, {BR, "e8"}}, WHITE, UP, true},
        {"rook on the file, other directions", {{WK, "e1"}, {BK, "a8"}, {BR, "e8"}}, WHITE, LEFT, false},
        {"own pawn blocks", {{WK, "e1"}, {BK, "a8"}, {WP, "e2"}, {BR, "e8"}}, WHITE, UP, false},
        {"queen on a diagonal", {{WK, "e1"}, {BK, "a8"}, {BQ, "h4"}}, WHITE, UP_RIGHT, true},
        {"bishop on a diagonal", {{WK, "e1"}, {BK, "a8"}, {BB, "h4"}}, WHITE, UP_RIGHT, true},
        {"rook on a diagonal", {{WK, "e1"}, {BK, "a8"}, {BR, "h4"}}, WHITE, UP_RIGHT, false},
        {"king on the edge", {{WK, "e1"}, {BK, "a8"}, {BR, "a1"}, {BQ, "h1"}}, WHITE, DOWN, false},
        {"rank attack from the left", {{WK, "e1"}, {BK, "a8"}, {BR, "a1"}}, WHITE, LEFT, true},
        {"black king, white rook below", {{WK, "a1"}, {BK, "e8"}, {WR, "e1"}}, BLACK, DOWN, true},
        {"own-colour slider does not check", {{WK, "a1"}, {BK, "e8"}, {BR, "e1"}}, BLACK, DOWN, false},
        {"down-left diagonal", {{WK, "h1"}, {BK, "e5"}, {WB, "b2"}}, BLACK, DOWN_LEFT, true},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Position pos;
        BuildPosition(pos, c.pieces, c.toMove);
        EXPECT_EQ(pos.IsKingInCheckDir(c.dir), c.check);
    }
}

// Along each of the eight lines, against a scan of the board.
TEST(IsKingInCheckDir, AgreesWithScan) {
    const directionT dirs[8] = {UP, DOWN, LEFT, RIGHT, UP_LEFT, DOWN_LEFT, UP_RIGHT, DOWN_RIGHT};
    ForEachNearbyPosition(1, [&](const Position& pos, const std::string& where) {
        const colorT us = pos.GetToMove();
        for (directionT d : dirs) {
            // Finds the first piece in direction d, or NO_SQUARE if the line is empty. A king at
            // the edge gets NO_SQUARE at once and the loop does not run.
            squareT s = SquareStep[pos.GetKingSquare()][d];
            while (s != NO_SQUARE && pos.PieceOn[s] == EMPTY) s = SquareStep[s][d];
            bool want = false;
            // NO_SQUARE is ruled out before it could serve as an index into PieceOn. An own piece
            // found first blocks the line, whatever stands behind it.
            if (s != NO_SQUARE && piece_Color(pos.PieceOn[s]) != us) {
                const pieceT t = piece_Type(pos.PieceOn[s]);
                want = t == QUEEN || t == (direction_IsDiagonal(d) ? BISHOP : ROOK);
            }
            ASSERT_EQ(pos.IsKingInCheckDir(d), want) << where << " direction " << int(d);
        }
    });
}

}  // namespace
