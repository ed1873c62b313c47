// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The endgame recognizers: the dispatch, each recognizer's rules with both
// sides to move, the two draw tables, and colour symmetry.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "engine/classic/recog.h"
#include "engine/mirror.h"
#include "support/testutil.h"

namespace {

// Compares what Recognize answers for small endgames with hand-written expectations. Literal case
// tables run through one parameterized test, which also probes the colour-mirrored twin. The draw
// tables are first compared row by row with a readable copy and then probed through Recognize, so
// both the stored bits and the lookup that reads them are covered. Random and exhaustive walks
// then need no expected values, because a position and its twin must agree. The packing test at
// the end fixes the arithmetic on which the packed expectations rest.
struct RecogCase {
    const char* white;
    const char* black;
    colorT toMove;
    // A packed answer, kind and score together, as seen by the side to move. That is why the
    // weaker side's rows hold negative upper bounds, and why the mirrored twin needs no change of
    // sign.
    int32_t expected;
    const char* why;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RecogCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const RecogCase& c, std::ostream* os) {
    *os << "W: " << c.white << " / B: " << c.black << (c.toMove == WHITE ? " wtm" : " btm");
}

constexpr int32_t NONE = RECOG_NO_KNOWLEDGE;
constexpr int32_t DRAW = RECOG_DRAW;
// Expectations are compared in packed form, so a right score with the wrong kind of bound still
// fails. Lower(905) is 905 * 16 + 2 = 14482.
int32_t Lower(int32_t s) { return recogValue(RECOG_LOWER, s); }
// Upper(-905) is -905 * 16 + 3 = -14477. Unpacking that would give -904, one more reason to
// compare the packed numbers and not the scores.
int32_t Upper(int32_t s) { return recogValue(RECOG_UPPER, s); }

// Empty on purpose: TEST_P needs a fixture type that carries the parameter, and the case tables
// below all feed this one.
class RecognizeCases : public ::testing::TestWithParam<RecogCase> {};

// Each case is checked as given and as its colour-mirrored twin, which must
// give the same answer.
TEST_P(RecognizeCases, ValueAndMirror) {
    const RecogCase& c = GetParam();
    Position pos, twin;
    // Fatal on failure, since a position that was not set up would make both comparisons below
    // meaningless.
    ASSERT_TRUE(Place(pos, c.white, c.black, c.toMove));
    EXPECT_EQ(Recognize(pos), c.expected) << c.why;
    MirrorPosition(pos, twin);
    // The same expected value serves the twin: the colours and the side to move are exchanged
    // together, so the player to move still has the same prospects.
    EXPECT_EQ(Recognize(twin), c.expected) << "mirrored: " << c.why;
}

// Kings count towards the piece total: the seven-piece row is four white men and three black ones.
// The rows with NONE matter as much as the draws, because they show that an unknown balance of
// material falls through without an answer.
const RecogCase kTrivialCases[] = {
    {"Ke1", "Ke8", WHITE, DRAW, "bare kings"},
    {"Ke1", "Ke8", BLACK, DRAW, "bare kings"},
    {"Ke1 Bc1", "Ke8", WHITE, DRAW, "a lone bishop cannot mate"},
    {"Ke1", "Ke8 Nb8", BLACK, DRAW, "a lone knight cannot mate"},
    {"Ke1 Ra1", "Ke8", WHITE, NONE, "a rook is never recognised"},
    {"Ke1 Qd1", "Ke8", BLACK, NONE, "a queen is never recognised"},
    {"Ke1 Qd1", "Ke8 Ra8", WHITE, NONE, "queen against rook: no knowledge"},
    {"Ke1 Ra1 Rh1", "Ke8", WHITE, NONE, "two rooks against a bare king: no knowledge"},
    {"Ke1 Pe2", "Ke8 Pe7", WHITE, NONE, "a pawn each: no knowledge"},
    {"Ke1 Pe2 Nb1", "Ke8", WHITE, NONE, "knight and pawn: no knowledge"},
    {"Ke1 Pa2 Pb2 Pc2", "Ke8 Pa7 Pb7", WHITE, NONE, "seven pieces are never recognised"},
    {"Ke1 Pa2 Pb2", "Ke8 Pa7 Pb7", WHITE, NONE, "six pieces without a bishop"},
};
// The row's index becomes part of the test name, as in Trivial/RecognizeCases.ValueAndMirror/0, so
// inserting a row in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Trivial, RecognizeCases, ::testing::ValuesIn(kTrivialCases));

// Distances are king moves, the larger of the file and rank differences. First row: e8 to h8 is 3
// and e1 to e8 is 7, so 900 + 75 - 70 = 905. For the knight ending with Ke6 and Kh8 the kings are
// 3 apart; a light bishop gives 700 - 30 - 175 = 495, while a dark one owns h8 itself and gives
// 700 - 30 - 0 = 670.
const RecogCase kMinorCases[] = {
    // KBBK: 900 + 25 * (distance to the quadrant's corner) - 10 * (king distance).
    {"Ke1 Bc1 Bd1", "Ke8", WHITE, Lower(905), "dc 3 (h8), dk 7"},
    {"Ke1 Bc1 Bd1", "Ke8", BLACK, Upper(-905), "weak side to move, same numbers"},
    {"Ke1 Bc1 Be3", "Ke8", WHITE, DRAW, "bishops on the same colour"},
    {"Kg1 Bc1 Bd1", "Kd2", BLACK, NONE, "the weak king can take a bishop"},
    {"Kg1 Bc1 Bd1", "Kd2", WHITE, Lower(945), "dc 3 (a1), dk 3"},
    {"Kc6 Bf1 Bf2", "Ka8", BLACK, NONE, "weak king on the edge, kings 2 apart"},
    {"Kc6 Bf1 Bf2", "Ka8", WHITE, Lower(880), "dc 0, dk 2"},
    // KBNK: 700 - 10 * dk - 25 * (distance to the nearer corner of the bishop's colour).
    {"Ke6 Bc4 Na1", "Kh8", WHITE, Lower(495), "light bishop: a8 and h1 are 7 away"},
    {"Ke6 Bc4 Na1", "Kh8", BLACK, Upper(-495), "weak side to move"},
    {"Ke6 Bd4 Na1", "Kh8", WHITE, Lower(670), "dark bishop: h8 is the corner, dk 3"},
    {"Kf6 Bc4 Na1", "Kh8", BLACK, NONE, "weak king on the edge, kings 2 apart"},
    {"Kf6 Bc4 Na1", "Kh8", WHITE, Lower(505), "the edge rule is for the weak side only"},
    {"Ke6 Bg7 Na1", "Kh8", WHITE, NONE, "the bishop can be taken"},
    // The minor-piece rule: only a cornered king of the side not to move may be mated.
    {"Ke1 Nb1 Ng1", "Kh8", WHITE, NONE, "two knights, the black king in a corner"},
    {"Ke1 Nb1 Ng1", "Kg8", WHITE, DRAW, "two knights, no corner"},
    {"Ke1 Nb1 Ng1", "Kh8", BLACK, DRAW, "the white king is not in a corner"},
    {"Ka1 Bb1", "Kh8 Nb8", BLACK, NONE, "one minor each, the white king in a corner"},
    {"Ka1 Bb1", "Kg8 Nb8", WHITE, DRAW, "one minor each, no black king in a corner"},
};
INSTANTIATE_TEST_SUITE_P(MinorPieces, RecognizeCases, ::testing::ValuesIn(kMinorCases));

// Several rows differ from a drawn one in a single condition, so their NONE shows that this
// condition is really tested. From Ka1 Rh2 against Kd4 Ba8 with Black to move, changing only the
// side to move, moving the king to c2 (2 from d4 where a1 is 3), or putting the rook on d2 each
// removes the draw. Keep such pairs together when a rule changes.
const RecogCase kRookMinorCases[] = {
    {"Ka1 Rh2", "Kd4 Ba8", BLACK, DRAW, "KRKB: kings 3 apart, the defender in the open"},
    {"Ka1 Rh2", "Kd4 Ba8", WHITE, NONE, "KRKB strong to move: bishop not beside the king"},
    {"Kh1 Ra2", "Ke4 Bh8", BLACK, DRAW, "KRKB: the same reflected left to right"},
    {"Ka8 Rh7", "Kd5 Ba1", BLACK, DRAW, "KRKB: the same reflected top to bottom"},
    {"Kc2 Rh2", "Kd4 Ba8", BLACK, NONE, "KRKB: kings 2 apart"},
    {"Ka1 Rd2", "Kd4 Ba8", BLACK, NONE, "KRKB: rook on the defending king's file"},
    {"Kh8 Ra1", "Kc3 Bd3", WHITE, DRAW, "KRKB strong to move: bishop beside the king on c3"},
    {"Kh8 Ra1", "Kc3 Bd3", BLACK, DRAW, "KRKB weak to move: bishop beside the king"},
    {"Kh8 Ra1", "Kb3 Ba4", WHITE, DRAW, "KRKB: b3 reflects to c2 across the diagonal"},
    {"Kh8 Rh1", "Kb2 Bb3", WHITE, NONE, "KRKB strong to move: b2 is not a drawing square"},
    {"Kh8 Rh1", "Kb2 Bb3", BLACK, DRAW, "KRKB weak to move: bishop beside, king off a1 and b1"},
    {"Kh8 Rh2", "Ka1 Bb2", BLACK, NONE, "KRKB: bishop beside but king on a1, on the edge"},
    {"Kh8 Ra1", "Kd4 Ne4", WHITE, DRAW, "KRKN strong to move: knight beside, rook off"},
    {"Kh8 Rd1", "Kd4 Ne4", WHITE, NONE, "KRKN strong to move: rook on the king's file"},
    {"Kh8 Rd1", "Kd4 Ne4", BLACK, DRAW, "KRKN weak to move: knight beside, kings apart"},
    {"Kh8 Rd1", "Kb2 Nb3", WHITE, NONE, "KRKN strong to move: king on b2"},
    {"Kh8 Rh2", "Ka1 Nb1", BLACK, NONE, "KRKN weak to move: king on a1"},
    {"Kd3 Ra8", "Kd1 Ne1", BLACK, DRAW, "KRKN: edge king, knight beside, rook off"},
    {"Kd3 Rh1", "Kd1 Ne1", BLACK, NONE, "KRKN: edge king, rook on its rank"},
    {"Kd3 Ra8", "Kd1 Ne2", BLACK, NONE, "KRKN: the knight stands next to the strong king"},
};
INSTANTIATE_TEST_SUITE_P(RookAgainstMinor, RecognizeCases, ::testing::ValuesIn(kRookMinorCases));

// The rank index counts from zero, so a pawn on e4 gives 500 + 5 * 3 = 515 and one on e5 gives
// 520. In the bishop endings the colour of the promotion corner decides: h8 is dark, so Bd3 cannot
// cover it and Be3 can. Lower(0) packs to 2 and Upper(0) to 3, whereas an exact zero packs to 1,
// so "at least a draw" is not mistaken for a draw.
const RecogCase kPawnCases[] = {
    // KPK: a win is 500 + 5 * (pawn rank index).
    {"Ke1 Pe2", "Ke8", WHITE, NONE, "defender ahead, no rule applies"},
    {"Ke1 Pe2", "Ke8", BLACK, NONE, "defender ahead, no rule applies"},
    {"Kd1 Pe5", "Ka8", WHITE, NONE, "equal distances to the pawn"},
    {"Kd1 Pe5", "Ka1", WHITE, Lower(520), "the defending king is behind the pawn"},
    {"Kd2", "Kd5 Pd4", WHITE, DRAW, "black pawn: defender two ranks ahead on the file"},
    {"Kd2", "Kd5 Pd4", BLACK, DRAW, "black pawn: defender two ranks ahead on the file"},
    {"Ke1 Pe4", "Ke2", BLACK, Upper(-515), "defender two ranks behind, weak to move"},
    {"Ke1 Pe4", "Ke3", BLACK, NONE, "defender one rank behind, weak to move"},
    {"Ke1 Pe4", "Ke3", WHITE, Lower(515), "defender one rank behind, strong to move"},
    {"Kf6 Pe4", "Ka8", WHITE, Lower(515), "king two ranks ahead on the file towards h"},
    {"Kd6 Pe4", "Ka8", WHITE, NONE, "the file towards a does not count"},
    {"Ke5 Pe4", "Ke7", WHITE, DRAW, "opposition in front of a pawn below rank 5"},
    {"Ke5 Pe4", "Ke7", BLACK, Upper(-515), "the same with the defender to move"},
    {"Ke6 Pe5", "Ke8", WHITE, Lower(520), "the same a rank higher wins"},
    {"Kh1 Pd4", "Kc5", WHITE, NONE, "attacker 3 moves further, strong to move"},
    {"Kh1 Pd4", "Kc5", BLACK, DRAW, "attacker 3 moves further, weak to move"},
    {"Kb1 Pa4", "Ka6", WHITE, DRAW, "rook pawn with the defender on its file"},
    // KBPK: bishop and rook-file pawns with the wrong corner.
    {"Ke1 Bd3 Ph2 Ph5", "Kg8", WHITE, DRAW, "light bishop, h-pawns, king beside h8"},
    {"Ke1 Be3 Ph2 Ph5", "Kg8", WHITE, NONE, "dark bishop covers h8"},
    {"Ke1 Bd3 Ph2 Pg5", "Kg8", WHITE, NONE, "not every pawn on the rook file"},
    {"Ke1 Bd3 Ph2 Ph5", "Kf8", BLACK, NONE, "the defending king is not at the corner"},
    {"Kg1", "Ke8 Bc5 Ph3", WHITE, DRAW, "black dark bishop, h-pawn, king beside h1"},
    {"Kh1", "Ke8 Bc5 Ph3", BLACK, DRAW, "the king on the corner itself"},
    {"Ke1 Be3 Pa2 Pa3 Pa4", "Kb7", WHITE, DRAW, "dark bishop, three a-pawns"},
    {"Ke1 Bd4 Pa2", "Kb7", BLACK, DRAW, "dark bishop, one a-pawn"},
    // KMKP: the minor piece's side cannot win.
    {"Ke1 Pe2", "Ke8 Nb8", WHITE, Lower(0), "pawn side to move"},
    {"Ke1 Pe2", "Ke8 Nb8", BLACK, Upper(0), "minor side to move"},
    {"Ka1 Pa2", "Kc2 Bh7", BLACK, NONE, "cornered king beside its pawn, kings 2 apart"},
    {"Ka1 Pa2", "Kd2 Bh7", BLACK, Upper(0), "kings 3 apart"},
    {"Ka1 Pa2", "Kc2 Bh7", WHITE, Lower(0), "pawn side to move"},
    // KQKP: the draw table, pawn on its seventh rank.
    {"Ke5 Qh8", "Kb1 Pa2", WHITE, DRAW, "a2, b1, queen's king on e5"},
    {"Ke5 Qh8", "Kb1 Pa2", BLACK, DRAW, "side to move is not looked at"},
    {"Kd5 Qh8", "Kb1 Pa2", WHITE, NONE, "d5 is not listed"},
    {"Kd5 Qa8", "Kg1 Ph2", WHITE, DRAW, "h2 mirrors to a2, d5 to e5"},
    {"Ke5 Qh8", "Kb2 Pa3", WHITE, NONE, "the pawn is not one step from promotion"},
    {"Ke5 Qh8", "Kc1 Pa2", WHITE, NONE, "the pawn's king is not beside the pawn"},
    {"Kh5 Qh8", "Kb1 Pb2", WHITE, NONE, "knight pawns have no entries"},
    // KRKP: the draw table.
    {"Kd2 Rh8", "Kb2 Pa2", WHITE, DRAW, "a2, b2, rook's king on d2"},
    {"Kd2 Ra8", "Kb2 Pa2", BLACK, DRAW, "side to move and rook square are not looked at"},
    {"Ke2 Rh8", "Kb2 Pa2", WHITE, NONE, "e2 is not listed"},
    {"Ke2 Rh8", "Kg2 Ph2", WHITE, DRAW, "h2, g2 mirror to a2, b2 with the king on d2"},
    {"Kh8 Rh1", "Kd5 Pd4", WHITE, DRAW, "d4, d5: h8 is listed"},
};
INSTANTIATE_TEST_SUITE_P(Pawns, RecognizeCases, ::testing::ValuesIn(kPawnCases));

// ---- The draw tables ---------------------------------------------------------------

struct DrawRowText {
    // The pawn is Black's and heads for rank 1, so "a2" is one step from promotion. Rows are
    // written for files a to d only; the other half of the board is reached by mirroring.
    const char* pawn;
    // The square of the pawn's own king. The squares listed in runs belong to the other king, the
    // one that has the queen or rook.
    const char* king;
    // Counted separately from the text, so a slip in either the text or the table shows up as a
    // disagreement between the two.
    int count;         // number of squares the row lists
    const char* runs;  // the row as written: squares, ranges "f2-h2", "rank 7"
};

// Rows are compared by index, so their order must follow the engine's table. The first row's count
// adds up as 2 + 3 + 2 + 3 + 4 + 1 + 6 + 8 + 8 = 37.
const DrawRowText KQKPRows[] = {
    {"a2", "b1", 37, "g1, h1, f2-h2, g3, h3, f4-h4, e5-h5, a6, c6-h6, rank 7, rank 8"},
    {"a2", "b2", 37, "f1-h1, g2, h2, f3-h3, f4-h4, f5-h5, a6, c6-h6, rank 7, rank 8"},
    {"c2", "c1", 17, "h6, rank 7, rank 8"},
    {"c2", "d1", 19, "f6-h6, rank 7, rank 8"},
    {"c2", "d2", 19, "f6-h6, rank 7, rank 8"},
};
// The first row lists d2 but not e2, which is what the KRKP cases above rely on. A pawn on h2 with
// its king on g2 uses the same row after a left-to-right flip, and there e2 becomes d2 and draws.
const DrawRowText KRKPRows[] = {
    {"a2", "b2", 4, "d1, d2, d3, c4"},
    {"a2", "b3", 27, "e1-h1, d4-h4, rank 5, rank 6, a7, b7"},
    {"b2", "c1", 44, "f1-h1, f2-h2, e3-h3, a4, d4-h4, a5, c5-h5, a6, c6-h6, a7, c7-h7, a8, c8-h8"},
    {"b2", "a2", 48, "e1-h1, e2-h2, e3-h3, d4-h4, b5-h5, rank 6, rank 7, rank 8"},
    {"b2", "c2", 5, "e1, e2, e3, c4, d4"},
    {"b2", "a3", 35, "f2-h2, f3-h3, f4-h4, a5, e5, g5, h5, a6-f6, h6, a7-g7, rank 8"},
    {"b2", "b3", 38, "f2-h2, f3-h3, f4-h4, a5-e5, g5, h5, a6-f6, h6, a7-g7, rank 8"},
    {"b2", "c3", 16, "e3, a5-e5, a6-d6, a7-c7, a8-c8"},
    {"c2", "d1", 41,
     "g1, h1, g2, h2, f3-h3, a4, b4, e4-h4, a5, b5, d5-h5, a6, b6, d6-h6, a7, b7, d7-h7, a8, b8, d8-h8"},
    {"c2", "b2", 6, "a4, b4, b5, b6, b7, b8"},
    {"c2", "b3", 16, "a5-d5, a6-d6, b7-e7, b8-e8"},
    {"c2", "d3", 19, "f3, b5-f5, a6-e6, a7-d7, a8-d8"},
    {"d2", "c1", 37,
     "g1, h1, g2, h2, a3, g3, h3, a4, b4, e4-h4, a5, b5, e5-h5, a6, b6, e6-h6, a7, b7, e7-h7, a8, b8, e8-h8"},
    {"d2", "d1", 38, "h1, h2, h3, a4, g4, h4, rank 5, rank 6, rank 7, rank 8"},
    {"d2", "e1", 41,
     "a1, h1, a2, h2, a3, g3, h3, a4-c4, f4-h4, a5-c5, e5-h5, a6-c6, e6-h6, a7-c7, e7-h7, a8-c8, e8-h8"},
    {"d2", "c3", 18, "a3, a5-e5, b6-e6, c7-f7, c8-f8"},
    {"d2", "d3", 34, "h2, h3, h4, a5-g5, rank 6, rank 7, rank 8"},
    {"d2", "e3", 18, "g3, c5-g5, c6-f6, b7-e7, b8-e8"},
    {"a3", "b2", 47, "e1-h1, e2-h2, d3-h3, d4-h4, d5-h5, rank 6, rank 7, rank 8"},
    {"a3", "b3", 43, "f1-h1, f2-h2, f3-h3, d4-h4, d5-h5, rank 6, rank 7, rank 8"},
    {"a3", "b4", 37, "g1, h1, g2, h2, g3, h3, g4, h4, d5-h5, rank 6, rank 7, rank 8"},
    {"b3", "a2", 39, "f1-h1, f2-h2, f3-h3, f4-h4, e5-h5, b6-h6, rank 7, rank 8"},
    {"b3", "b2", 30, "g1, h1, g2, h2, g3, h3, g4, h4, f5-h5, f6-h6, rank 7, rank 8"},
    {"b3", "c2", 44, "f1-h1, g2, h2, e3-h3, e4-h4, a5, b5, d5-h5, rank 6, rank 7, rank 8"},
    {"b3", "a3", 29, "g1, h1, g2, h2, g3, h3, g4, h4, g5, h5, f6-h6, rank 7, rank 8"},
    {"b3", "c3", 40, "g1, h1, g2, h2, g3, h3, e4-h4, c5-h5, rank 6, rank 7, rank 8"},
    {"b3", "a4", 16, "h1, h2, h3, h4, h5, h6, g7, h7, rank 8"},
    {"b3", "b4", 35, "g1, h1, g2, h2, g3, h3, g4, h4, f5-h5, rank 6, rank 7, rank 8"},
    {"b3", "c4", 30, "h1, h2, h3, h4, e5-h5, c6-h6, rank 7, rank 8"},
    {"c3", "b2", 39, "g1, h1, g2, h2, g3, h3, g4, h4, a5, c5-h5, rank 6, rank 7, rank 8"},
    {"c3", "c2", 30, "h1, h2, h3, h4, g5, h5, rank 6, rank 7, rank 8"},
    {"c3", "d2", 40, "g1, h1, h2, f3-h3, f4-h4, a5-c5, e5-h5, rank 6, rank 7, rank 8"},
    {"c3", "b3", 31, "h1, h2, h3, h4, a5, b5, h5, rank 6, rank 7, rank 8"},
    {"c3", "d3", 35, "h1, h2, h3, f4-h4, d5-h5, rank 6, rank 7, rank 8"},
    {"c3", "b4", 18, "a6, b6, rank 7, rank 8"},
    {"c3", "c4", 30, "h1, h2, h3, h4, g5, h5, rank 6, rank 7, rank 8"},
    {"c3", "d4", 24, "f5-h5, d6-h6, rank 7, rank 8"},
    {"d3", "c2", 37, "h1, h2, a3, h3, a4, h4, a5, b5, d5-h5, rank 6, rank 7, rank 8"},
    {"d3", "d2", 25, "h5, rank 6, rank 7, rank 8"},
    {"d3", "e2", 37, "h1, h2, g3, h3, g4, h4, a5-d5, f5-h5, rank 6, rank 7, rank 8"},
    {"d3", "c3", 28, "a4, a5-c5, rank 6, rank 7, rank 8"},
    {"d3", "e3", 30, "g4, h4, e5-h5, rank 6, rank 7, rank 8"},
    {"d3", "c4", 20, "a5, a6-c6, rank 7, rank 8"},
    {"d3", "d4", 25, "h5, rank 6, rank 7, rank 8"},
    {"d3", "e4", 22, "g5, h5, e6-h6, rank 7, rank 8"},
    {"a4", "a3", 8, "h1, h2, h3, h4, h5, h6, h7, h8"},
    {"a4", "b3", 32, "g1, h1, g2, h2, g3, h3, g4, h4, e5-h5, e6-h6, rank 7, rank 8"},
    {"a4", "b4", 26, "h1, h2, h3, h4, h5, d6-h6, rank 7, rank 8"},
    {"a4", "a5", 9, "a7, rank 8"},
    {"a4", "b5", 16, "rank 7, rank 8"},
    {"b4", "a3", 16, "h1, h2, h3, h4, h5, h6, g7, h7, rank 8"},
    {"b4", "b3", 11, "h6, g7, h7, rank 8"},
    {"b4", "c3", 29, "h1, h2, h3, h4, e5-h5, d6-h6, rank 7, rank 8"},
    {"b4", "a4", 5, "g7, h7, f8-h8"},
    {"b4", "c4", 18, "d6-h6, d7-h7, rank 8"},
    {"b4", "a5", 1, "h8"},
    {"b4", "c5", 8, "e7-h7, e8-h8"},
    {"c4", "b3", 17, "a6, rank 7, rank 8"},
    {"c4", "c3", 11, "f7-h7, rank 8"},
    {"c4", "d3", 23, "f5-h5, e6-h6, rank 7, rank 8"},
    {"c4", "b4", 11, "a6, a7, h7, rank 8"},
    {"c4", "d4", 16, "e6-h6, e7-h7, rank 8"},
    {"c4", "d5", 6, "f7-h7, f8-h8"},
    {"d4", "c3", 19, "a5, a6, b6, rank 7, rank 8"},
    {"d4", "d3", 11, "a7, g7, h7, rank 8"},
    {"d4", "e3", 21, "g5, h5, f6-h6, rank 7, rank 8"},
    {"d4", "c4", 12, "a6, b6, a7, b7, rank 8"},
    {"d4", "e4", 14, "f6-h6, f7-h7, rank 8"},
    {"d4", "c5", 2, "a7, a8"},
    {"d4", "d5", 5, "a8, b8, f8-h8"},
    {"d4", "e5", 4, "g7, h7, g8, h8"},
    {"a5", "b4", 12, "e7-h7, rank 8"},
    {"a5", "b5", 8, "rank 8"},
    {"b5", "c4", 8, "e7-h7, e8-h8"},
    {"b5", "c5", 3, "f8-h8"},
};

// Expands a row's text into its squares.
std::vector<squareT> ExpandRuns(const std::string& text) {
    std::vector<squareT> out;
    std::istringstream in(text);
    std::string item;
    // Splitting on commas leaves a space in front of the later items. It has to go before the
    // tests below, which look at fixed character positions.
    while (std::getline(in, item, ',')) {
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        // For "rank 7" the character at index 5 is '7', which gives rank index 6, and the loop
        // adds its eight squares.
        if (item.rfind("rank ", 0) == 0) {
            int r = item[5] - '1';
            for (int f = 0; f < 8; f++) out.push_back(square_Make(fyleT(f), rankT(r)));
        } else if (item.size() == 5 && item[2] == '-') {
            // "f2-h2" splits into "f2" and "h2" and yields f2, g2 and h2, both ends included.
            squareT a = Sq(item.substr(0, 2).c_str()), b = Sq(item.substr(3, 2).c_str());
            // The loop below steps through consecutive square numbers, which stay on one rank only
            // if both ends do; a range across ranks would run over the board's edge into the next
            // one. The check is non-fatal because ASSERT macros cannot be used in a function that
            // returns a value.
            EXPECT_EQ(square_Rank(a), square_Rank(b)) << item;
            for (squareT s = a; s <= b; s++) out.push_back(s);
        } else {
            EXPECT_EQ(item.size(), 2u) << item;
            out.push_back(Sq(item.c_str()));
        }
    }
    return out;
}

// A wrong row count stops this function before the loop can index past the shorter side. The
// assertion returns from here only, so the calling test still goes on to its next table.
void CheckDrawTable(std::span<const DrawTableRow> table, const DrawRowText* rows, size_t n, const char* name) {
    ASSERT_EQ(table.size(), n) << name;
    for (size_t i = 0; i < n; i++) {
        // Attaches the table name and the pawn and king pair to any failure in this pass,
        // including those raised inside ExpandRuns.
        SCOPED_TRACE(std::string(name) + " " + rows[i].pawn + " " + rows[i].king);
        const DrawTableRow& row = table[i];
        EXPECT_EQ(row.pawn, Sq(rows[i].pawn));
        EXPECT_EQ(row.king, Sq(rows[i].king));
        std::vector<squareT> squares = ExpandRuns(rows[i].runs);
        // Together with the bit count below, this catches a square written twice: it would
        // lengthen the list but set no further bit.
        EXPECT_EQ(int(squares.size()), rows[i].count);
        EXPECT_EQ(std::popcount(row.squares), rows[i].count);
        uint64_t mask = 0;
        // Bit s stands for square s. The widening to 64 bits must come before the shift, since
        // shifting a 32-bit int that far is undefined for the upper half of the board.
        for (squareT s : squares) mask |= uint64_t(1) << s;
        EXPECT_EQ(row.squares, mask);
    }
}

TEST(DrawTables, RowsAsWritten) {
    CheckDrawTable(KQKPDrawTable(), KQKPRows, std::size(KQKPRows), "KQKP");
    CheckDrawTable(KRKPDrawTable(), KRKPRows, std::size(KRKPRows), "KRKP");
}

// Walks every square of the major piece's king for every row: a draw exactly
// on the listed squares, in the table's own orientation, mirrored left to
// right and with the colours exchanged (either side to move).
void CheckDrawLookups(std::span<const DrawTableRow> table, pieceT major) {
    for (const DrawTableRow& row : table) {
        // A pawn whose king is not beside it gets no knowledge, as the case Kc1 Pa2 shows, so a
        // row for such a pair would be dead data.
        ASSERT_TRUE(square_Adjacent(row.pawn, row.king)) << "row can never apply";
        for (int variant = 0; variant < 3; variant++) {
            for (squareT sq = 0; sq < 64; sq++) {
                // Only occupied squares are left out. Squares next to the black king are still
                // probed, although the kings would touch there, so the expected answer depends on
                // the row's bits alone.
                if (sq == row.pawn || sq == row.king) continue;
                // The probe works on copies. sq stays in the table's own orientation throughout,
                // because the bit test further down must read the unflipped row.
                squareT p = row.pawn, k = row.king, own = sq;
                if (variant == 1) {
                    p = square_FlipFyle(p);
                    k = square_FlipFyle(k);
                    own = square_FlipFyle(own);
                }
                // The major piece on the first square nobody stands on.
                squareT m = 0;
                while (m == p || m == k || m == own) m++;
                Position pos;
                pos.Clear();
                pos.AddPiece(WK, own);
                // At most three squares are taken, so the search above ends at square 3 at the
                // latest. The piece therefore lands on varying squares, which is harmless because
                // the tables do not look at it.
                pos.AddPiece(piece_Make(WHITE, major), m);
                pos.AddPiece(BK, k);
                pos.AddPiece(BP, p);
                // Alternating the side to move with the square number exercises both sides without
                // doubling the probes.
                pos.SetToMove(colorT(sq & 1));
                Position twin;
                MirrorPosition(pos, twin);
                // The flip is applied only in variant 1, so variant 2 is the plain row with the
                // colours exchanged, which puts a white pawn on the board.
                const Position& probe = variant == 2 ? twin : pos;
                bool listed = (row.squares >> sq) & 1;
                // Demanding exactly DRAW or NONE also rejects a bound or a score returned for a
                // listed pair.
                EXPECT_EQ(Recognize(probe), listed ? DRAW : NONE)
                    << "pawn " << int(row.pawn) << " king " << int(row.king) << " square " << int(sq) << " variant "
                    << variant;
            }
        }
    }
}

// For KQKP this makes 5 rows * 3 variants * 62 free squares = 930 probes.
TEST(DrawTables, LookupsFollowTheRows) {
    CheckDrawLookups(KQKPDrawTable(), QUEEN);
    CheckDrawLookups(KRKPDrawTable(), ROOK);
}

// A pawn and king pair without a row never draws.
TEST(DrawTables, UnlistedPairsGiveNoKnowledge) {
    Position pos;
    // In these three positions the king does stand beside its pawn, so the missing row, and not
    // the adjacency condition, is what leaves them without an answer.
    ASSERT_TRUE(Place(pos, "Kh8 Qa8", "Kc1 Pb2", WHITE));  // KQKP has no knight-pawn rows
    EXPECT_EQ(Recognize(pos), NONE);
    ASSERT_TRUE(Place(pos, "Kh8 Ra8", "Ka1 Pa2", WHITE));  // KRKP has no a2, a1 row
    EXPECT_EQ(Recognize(pos), NONE);
    ASSERT_TRUE(Place(pos, "Kh8 Ra8", "Kc6 Pb5", WHITE));  // nor a b5, c6 row
    EXPECT_EQ(Recognize(pos), NONE);
}

// ---- Colour symmetry over random endgames of every recognised signature ---------

struct Signature {
    // Used only to label failures. The pieces come from the two lists, kings included, so the name
    // and the lists must be kept in step by hand.
    const char* name;
    std::vector<pieceT> white;
    std::vector<pieceT> black;
    // False marks material for which a single answer among the samples is an error.
    bool answers;  // some positions must give a result
};

TEST(RecognizeSymmetry, RandomEndgamesOfEverySignature) {
    const std::vector<Signature> signatures = {
        {"KK", {WK}, {BK}, true},
        {"KBK", {WK, WB}, {BK}, true},
        {"KKN", {WK}, {BK, BN}, true},
        {"KPK", {WK, WP}, {BK}, true},
        {"KKP", {WK}, {BK, BP}, true},
        {"KQKP", {WK, WQ}, {BK, BP}, true},
        {"KPKQ", {WK, WP}, {BK, BQ}, true},
        {"KRKP", {WK, WR}, {BK, BP}, true},
        {"KPKR", {WK, WP}, {BK, BR}, true},
        {"KBKP", {WK, WB}, {BK, BP}, true},
        {"KPKN", {WK, WP}, {BK, BN}, true},
        {"KBPK", {WK, WB, WP}, {BK}, true},
        {"KKBP", {WK}, {BK, BP, BB}, true},
        {"KBPPK", {WK, WP, WB, WP}, {BK}, true},
        {"KKBPPP", {WK}, {BK, BP, BP, BB, BP}, true},
        {"KBBK", {WK, WB, WB}, {BK}, true},
        {"KKBN", {WK}, {BK, BN, BB}, true},
        {"KBNK", {WK, WB, WN}, {BK}, true},
        {"KRKB", {WK, WR}, {BK, BB}, true},
        {"KBKR", {WK, WB}, {BK, BR}, true},
        {"KRKN", {WK, WR}, {BK, BN}, true},
        {"KNKR", {WK, WN}, {BK, BR}, true},
        {"KNNK", {WK, WN, WN}, {BK}, true},
        {"KBKN", {WK, WB}, {BK, BN}, true},
        {"KNKN", {WK, WN}, {BK, BN}, true},
        {"KBKB", {WK, WB}, {BK, BB}, true},
        {"KQKR", {WK, WQ}, {BK, BR}, false},
        {"KPKP", {WK, WP}, {BK, BP}, false},
        {"KNPK", {WK, WN, WP}, {BK}, false},
    };
    // A fixed seed repeats the same generator sequence, so a reported sample can be reached again.
    // One generator serves all the signatures in turn, which means that adding or moving an entry
    // changes the samples of those after it.
    std::mt19937 rng(20240611);
    for (const Signature& sig : signatures) {
        int answered = 0;
        for (int i = 0; i < 20000; i++) {
            Position pos, twin;
            RandomPosition(rng, sig.white, sig.black, pos);
            MirrorPosition(pos, twin);
            int32_t v = Recognize(pos);
            // Fatal, so the first mismatch ends the test instead of flooding the log with up to
            // 20000 similar lines.
            ASSERT_EQ(Recognize(twin), v) << sig.name << " sample " << i;
            if (v != NONE) answered++;
        }
        // Symmetry alone would pass if Recognize answered NONE to everything, because both twins
        // would still agree. Requiring at least one answer shows that the signature reaches its
        // recognizer.
        if (sig.answers) EXPECT_GT(answered, 0) << sig.name;
        else EXPECT_EQ(answered, 0) << sig.name;
    }
}

// Every three-piece position with a pawn, both sides to move: KPK answers the
// same for a position and its twin.
TEST(RecognizeSymmetry, EveryKPKPosition) {
    int answered = 0;
    for (squareT wk = 0; wk < 64; wk++)
        for (squareT bk = 0; bk < 64; bk++) {
            if (square_Adjacent(wk, bk)) continue;
            // Squares 8 to 55 leave out the first and last ranks, where a pawn cannot stand.
            for (squareT p = 8; p < 56; p++) {
                if (p == wk || p == bk) continue;
                for (colorT stm = WHITE; stm <= BLACK; stm++) {
                    // Nothing here filters out positions in which the side not to move is in
                    // check. Only agreement between the twins is asserted, so such positions do no
                    // harm to the test.
                    Position pos, twin;
                    pos.Clear();
                    pos.AddPiece(WK, wk);
                    pos.AddPiece(BK, bk);
                    pos.AddPiece(WP, p);
                    pos.SetToMove(stm);
                    MirrorPosition(pos, twin);
                    int32_t v = Recognize(pos);
                    ASSERT_EQ(Recognize(twin), v) << int(wk) << " " << int(bk) << " " << int(p);
                    if (v != NONE) answered++;
                }
            }
        }
    // A floor and not an exact count: it guards against a pass in which nearly all answers are
    // NONE, while leaving room for a rule to be adjusted.
    EXPECT_GT(answered, 100000);
}

// The value packing: kind in the low four bits, score by truncating division,
// which reads a negative score with a kind one point towards zero.
TEST(RecogValue, PackingAndUnpacking) {
    EXPECT_EQ(recogValue(RECOG_NONE, 0), 0);
    EXPECT_EQ(recogValue(RECOG_EXACT, 0), 1);
    // That is 7922, and dividing by 16 gives back 495 because the fraction is dropped.
    EXPECT_EQ(recogValue(RECOG_LOWER, 495), 495 * 16 + 2);
    // That is -7917. Its low four bits are still 3, but -7917 / 16 truncates to -494, not -495.
    EXPECT_EQ(recogValue(RECOG_UPPER, -495), -495 * 16 + 3);
    for (int32_t s : {-905, -1, 0, 1, 520}) {
        for (int kind = 0; kind <= 3; kind++) {
            // Kind 0 is tried with a zero score only, as an answer without knowledge has no score
            // to carry.
            if (kind == 0 && s != 0) continue;
            int32_t v = recogValue(kind, s);
            EXPECT_EQ(recog_Kind(v), kind) << s;
            // Adding a kind moves a negative product towards zero, past the exact multiple of 16.
            // With s = -1 and kind 3 the value is -13, which divides to 0, that is s + 1. Zero and
            // positive scores come back unchanged: 520 * 16 + 3 = 8323 still divides to 520.
            EXPECT_EQ(recog_Score(v), s < 0 && kind > 0 ? s + 1 : s) << s << " kind " << kind;
        }
    }
}

}  // namespace
