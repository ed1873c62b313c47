// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The static evaluation: worked positions, the lazy exits, the material
// adjustments, outposts, the opposite-bishop rule, and colour symmetry over
// the perft positions, their successors and random endgames.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/classic/recog.h"
#include "engine/engine.h"
#include "engine/mirror.h"
#include "support/testutil.h"

namespace {

constexpr int32_t FULL_ALPHA = -INFINITE_SCORE;
constexpr int32_t FULL_BETA = INFINITE_SCORE;

class Eval : public ::testing::Test {
protected:
    int32_t Score(const Position& pos, int32_t alpha = FULL_ALPHA, int32_t beta = FULL_BETA) {
        engine->SetPosition(&pos);
        return engine->Worker().Score(alpha, beta);
    }
    int32_t ScoreFEN(const char* fen, int32_t alpha = FULL_ALPHA, int32_t beta = FULL_BETA) {
        Position pos;
        EXPECT_EQ(SetFEN(pos, fen), OK) << fen;
        return Score(pos, alpha, beta);
    }
    // The first lazy exit's value: the adjusted material balance for the
    // side to move (every realistic balance lies above beta + margin).
    int32_t MaterialFEN(const char* fen) { return ScoreFEN(fen, FULL_ALPHA, -31999); }
    bool PawnTableEmpty() const {
        for (uint32_t i = 0; i < engine->NumPawnTableEntries(); i++)
            if (engine->Worker().pawnTable[i].key != 0) return false;
        return true;
    }
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

// ---- Worked positions, each term counted by hand --------------------------------

struct ScoreCase {
    const char* fen;
    int32_t expected;
    const char* why;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.fen; }

class ScoreCases : public Eval, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(ScoreCases, HandCounted) { EXPECT_EQ(ScoreFEN(GetParam().fen), GetParam().expected) << GetParam().why; }

const ScoreCase kScoreCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, "start, White to move"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0, "start, Black to move"},
    // Full material: the middlegame score. e2-e4: pawn square -4 -> 8 (+12);
    // the f1 bishop's mobility 0 -> 5 squares (-20 -> 0).
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -32, "1.e4"},
    // Knight b1 -8 -> c3 5, tropism to e8 at distance 5: 2, development 8.
    {"rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR b KQkq - 1 1", -23, "1.Nc3"},
    // Knight g1 -6 -> f3 5, tropism 2, development 8.
    {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", -21, "1.Nf3"},
    // Nf3 21; g3: pawn square +2, h2 backward -10; Bg2: square 8 (+10),
    // mobility 2 (-10, was -20), development 8; Kg1: table 20 (+15), shelter
    // f2 g2 h2 +36; Rf1: file bonus 4; castling rights lost -20.
    {"rnbqkbnr/pppppppp/8/8/8/5NP1/PPPPPPBP/RNBQ1RK1 b kq - 0 1", -76, "fianchetto and castling"},
    // Bare kings: 5 * endgame table - 150 each: e4 gives -50, a8 gives -200.
    {"k7/8/8/8/4K3/8/8/8 w - - 0 1", 150, "bare kings, White to move"},
    {"k7/8/8/8/4K3/8/8/8 b - - 0 1", -150, "bare kings, Black to move"},
    // Endgame. Ra7 on the seventh with the king on the eighth +50, mobility
    // 14 (8), open file 20; Rh8 mobility 9 (6), open file 20; kings 5 each.
    {"4k2r/R7/8/8/8/8/8/4K3 w - - 0 1", 52, "rook on the seventh, king on the eighth"},
    {"4k2r/R7/8/8/8/8/8/4K3 b - - 0 1", -52, "the same, Black to move"},
    // The black king on e7: only +25, its endgame value 10; Rh8 mobility 14.
    {"7r/R3k3/8/8/8/8/8/4K3 b - - 0 1", -20, "rook on the seventh, king not on the eighth"},
    // Doubled rooks on the open d-file with the king on it: 20 + 20 + 12;
    // file bonus 8 each; mobility 3 (-10) and 13 (8); trading bonus 20;
    // the bare king on d8 gets 5 * 5 - 150.
    {"3k4/8/8/8/8/8/3R4/3RK3 b - - 0 1", -1216, "doubled rooks and a bare king"},
    // Half-open file +8; pawns both isolated (-24 each); Black loses 80 for
    // the missing major; trading bonus 20; rook mobility 11 (8); kings -5.
    {"6k1/1p6/8/8/8/8/P7/1R4K1 w - - 0 1", 616, "rook on a half-open file"},
    // Rook behind a passed pawn: +25 for the file; pawn 2 - 24 + 18 = -4,
    // counted 5/4 (truncated) in the endgame; bare king g8: -175.
    {"6k1/8/8/8/P7/8/8/R5K1 w - - 0 1", 812, "rook on a passed pawn's file"},
    // Endgame, bishops on the same colour (b2, d8): mat 400 + 15 (trading)
    // against 300; Bb2 8 + mobility 9 (12); Bd8 -2 + mobility 7 (6); a2
    // isolated -24, passed 7: -17, counted (5 * -17) / 4 = -21.
    {"3bk3/8/8/8/8/8/PB6/4K3 w - - 0 1", 110, "bishops on the same colour"},
    {"3bk3/8/8/8/8/8/PB6/4K3 b - - 0 1", -110, "the same, Black to move"},
    // The same with the bishop on g2 (a light square, same terms): 5/8 of 110.
    {"3bk3/8/8/8/8/8/P5B1/4K3 w - - 0 1", 68, "bishops on opposite colours"},
    {"3bk3/8/8/8/8/8/P5B1/4K3 b - - 0 1", -68, "the same, Black to move"},
    // A rook shut in beside the castled king: as the fianchetto case but with
    // the rook left on h1: file bonus 0 and -35.
    {"rnbqkbnr/pppppppp/8/8/8/5NP1/PPPPPPBP/RNBQ2KR b kq - 0 1", -37, "rook shut in by its king"},
    // Rook mobility 5 (table 2; its king on a5 stops it, the bishop on d1):
    // 820 + Bd1 (-2 + 6) + open file 20 + 200 for the bare king on h8, plus
    // endgame 5 (king) + 2.
    {"7k/8/8/K7/8/8/8/R2B4 w - - 0 1", 1051, "rook mobility 5"},
    // The king on a6: mobility 6 is worth 0, the king's table 0.
    {"7k/8/K7/8/8/8/8/R2B4 w - - 0 1", 1044, "rook mobility 6"},
    // The bare king on e8 stands on the file next to the rook's: +12.
    {"4k3/8/8/8/8/8/8/3R3K w - - 0 1", 683, "open file towards the king's file"},
    // On c8 (the file on the other side) no bonus; the king's table 0.
    {"2k5/8/8/8/8/8/8/3R3K w - - 0 1", 696, "the file on the a-side does not count"},
    // A knight against pawns on both wings (a7, f7): -30 in the endgame.
    // 320 + Nd4 8 against 200; kings 5 each; pawns 5 * 34 / 4.
    {"4k3/p4p2/8/8/3N4/8/8/4K3 w - - 0 1", 140, "knight against pawns on both wings"},
    {"4k3/p1p5/8/8/3N4/8/8/4K3 w - - 0 1", 170, "pawns on one wing only"},
};
INSTANTIATE_TEST_SUITE_P(Worked, ScoreCases, ::testing::ValuesIn(kScoreCases));

// The bare king's term applies in every phase: moving the lone black king
// from h8 (table -10) to g8 (-5) gains it 25 whatever White has; the white
// queens stay at distance 6 or more from both squares.
TEST_F(Eval, BareKingInEveryPhase) {
    const char* pairs[][2] = {
        {"7k/8/8/8/8/8/8/Q3K3 b - - 0 1", "6k1/8/8/8/8/8/8/Q3K3 b - - 0 1"},        // endgame
        {"7k/8/8/8/8/8/8/QQQ1K3 b - - 0 1", "6k1/8/8/8/8/8/8/QQQ1K3 b - - 0 1"},    // middlegame
        {"7k/8/8/8/8/8/Q7/QQQQK3 b - - 0 1", "6k1/8/8/8/8/8/Q7/QQQQK3 b - - 0 1"},  // full
    };
    for (auto& p : pairs) EXPECT_EQ(ScoreFEN(p[1]) - ScoreFEN(p[0]), 25) << p[0];
}

// A knight outpost is worth 15 in the middlegame: moving the black pawn from
// f6 to f5 frees e5 (+15) and costs the pawn structure 10 (f6: 3 - 24 + 11;
// f5: 6 - 24 + 18); nothing else sees the pawn. Full material: the
// middlegame score alone.
TEST_F(Eval, KnightOutpostInTheMiddlegame) {
    int32_t guarded = ScoreFEN("rn1q2kr/8/5p2/4N3/8/8/8/R1BQ2KR w - - 0 1");
    int32_t outpost = ScoreFEN("rn1q2kr/8/8/4Np2/8/8/8/R1BQ2KR w - - 0 1");
    EXPECT_EQ(outpost - guarded, 15 - 10);
}

// ---- Material adjustments, read through the first lazy exit ----------------------

TEST_F(Eval, MaterialAdjustments) {
    struct {
        const char* fen;
        int32_t material;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", 625, "two bishops: 600 + 25, no division"},
        {"2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", -625, "Black's bishop pair"},
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", 600, "two knights: difference 600, no division"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", 75, "a lone knight: difference 300, 300 / 4"},
        {"4k3/8/8/3b4/8/8/8/2BNK3 w - - 0 1", 75, "bishop and knight against bishop: 150 - 75"},
        {"4k3/8/8/3b4/8/8/8/2BNK3 b - - 0 1", -75, "the same from Black's side"},
        {"4k3/8/8/3b4/8/8/8/2BBK3 w - - 0 1", 81, "the pair's 25 comes before the division"},
        {"4k3/7p/8/3b4/8/8/7P/2BNK3 w - - 0 1", 380, "pawns: no division; Black -80 (minors)"},
        {"r3k3/p7/8/8/8/8/P7/RN2K3 w - - 0 1", 380, "majors equal: fewer minors -80"},
        {"r3k3/p7/8/8/8/8/P7/Q3K3 w - - 0 1", 480, "minors equal: fewer majors -80"},
        {"1nn1k3/p7/8/8/8/8/P7/R3K3 w - - 0 1", -100, "neither equal: no adjustment"},
        {"r3k3/p7/8/8/8/8/8/RN2K3 w - - 0 1", 200, "only one side has pawns: no adjustment"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 500, "a rook up"},
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", 80, "bishop trapped on a7: -120"},
        {"1B2k3/8/1p6/8/8/8/8/4K3 w - - 0 1", 200, "the same bishop free on b8"},
        {"4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1", 80, "bishop trapped on h7"},
        {"4k3/8/8/8/8/1P6/b7/4K3 w - - 0 1", -80, "black bishop trapped on a2"},
        {"4k3/8/8/8/8/6P1/7b/4K3 b - - 0 1", 80, "black bishop trapped on h2, Black to move"},
    };
    for (auto& c : cases) EXPECT_EQ(MaterialFEN(c.fen), c.material) << c.why << ": " << c.fen;
}

// ---- The lazy exits --------------------------------------------------------------

// White a rook up, Black to move: the adjusted balance is 3925 - 3345 (Black
// lacks a major with minors level: -80; both bishop pairs +25).
constexpr const char* kRookUp = "1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQk - 0 1";

TEST_F(Eval, FirstLazyExitSkipsThePawnStructure) {
    engine->SetPawnTableKilobytes(1);
    EXPECT_EQ(ScoreFEN(kRookUp, -50, 50), -580);
    EXPECT_TRUE(PawnTableEmpty());
}

// Past the first exit, the second adds the trading term (25 - 5 * 7 for
// White) and the pawn structure (0 here) and stops 200 outside the window.
TEST_F(Eval, SecondLazyExit) {
    engine->SetPawnTableKilobytes(1);
    EXPECT_EQ(ScoreFEN(kRookUp, -830, -830), -570);
    EXPECT_FALSE(PawnTableEmpty());
}

// The first exit's margin: 800 in a pawn ending, 400 in the endgame, 250
// otherwise. One point inside the margin the evaluation goes on to the
// second exit, whose value differs.
TEST_F(Eval, LazyMarginsByPhase) {
    struct {
        const char* fen;
        int32_t edge;    // alpha = beta = edge just stays inside the margin
        int32_t first;   // the first exit's value
        int32_t second;  // the second exit's value
    } cases[] = {
        // Pawn e2: square -4, isolated -24, passed 7; trading +20.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 900, 100, 99},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 900, 500, 520},
        {kRookUp, -330, -580, -570},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ScoreFEN(c.fen, c.edge + 1, c.edge + 1), c.first) << c.fen;
        EXPECT_EQ(ScoreFEN(c.fen, c.edge, c.edge), c.second) << c.fen;
    }
}

// ---- Outposts -----------------------------------------------------------------------

TEST_F(Eval, Outposts) {
    struct {
        const char* white;
        const char* black;
        const char* knight;
        colorT color;
        bool outpost;
    } cases[] = {
        {"Ke1 Ne5", "Ke8", "e5", WHITE, true},
        {"Ke1 Ne5", "Ke8 Pd7", "e5", WHITE, false},
        {"Ke1 Ne5", "Ke8 Pf7", "e5", WHITE, false},
        {"Ke1 Ne5", "Ke8 Pd6", "e5", WHITE, false},
        {"Ke1 Ne5", "Ke8 Pf6", "e5", WHITE, false},
        {"Ke1 Ne5", "Ke8 Pe7 Pc7 Pg6 Pd4", "e5", WHITE, true},
        {"Ke1 Ne4", "Ke8 Pd7", "e4", WHITE, false},
        {"Ke1 Ne4", "Ke8 Pf7", "e4", WHITE, false},
        {"Ke1 Ne4", "Ke8 Pd5 Pf5 Pd6 Pf6", "e4", WHITE, true},
        {"Ke1 Ne6", "Ke8 Pd7", "e6", WHITE, false},
        {"Ke1 Ne6", "Ke8 Pf6", "e6", WHITE, true},
        {"Ke1 Na5", "Ke8 Pb7", "a5", WHITE, false},
        {"Ke1 Nh5", "Ke8 Pg6", "h5", WHITE, false},
        {"Ke1 Nh5", "Ke8 Pa7", "h5", WHITE, true},
        {"Ke1 Ne3", "Ke8", "e3", WHITE, false},
        {"Ke1 Ne7", "Ke8", "e7", WHITE, false},
        {"Ke1 Pc2", "Ke8 Nd5", "d5", BLACK, false},
        {"Ke1 Pc3 Pe3", "Ke8 Nd5", "d5", BLACK, true},
        {"Ke1", "Ke8 Ne4", "e4", BLACK, true},
        {"Ke1 Pd2", "Ke8 Ne4", "e4", BLACK, false},
        {"Ke1 Pf3", "Ke8 Ne4", "e4", BLACK, false},
        {"Ke1 Pd3", "Ke8 Ne5", "e5", BLACK, true},
        {"Ke1 Pd2", "Ke8 Ne3", "e3", BLACK, false},
        {"Ke1", "Ke8 Ne6", "e6", BLACK, false},
        {"Ke1", "Ke8 Ne2", "e2", BLACK, false},
    };
    for (auto& c : cases) {
        Position pos;
        ASSERT_TRUE(Place(pos, c.white, c.black, WHITE));
        engine->SetPosition(&pos);
        EXPECT_EQ(engine->Worker().isOutpost(Sq(c.knight), c.color), c.outpost)
            << c.white << " / " << c.black << " knight " << c.knight;
    }
}

// ---- Colour symmetry ---------------------------------------------------------------

const int32_t kWindows[][2] = {
    {FULL_ALPHA, FULL_BETA}, {-50, 50}, {0, 1}, {-400, -300}, {300, 400}, {-1000, -900},
};

// Scores a position and its twin under every window; returns false (with a
// failure recorded) on the first difference.
bool SymmetricScores(Engine& engine, const Position& pos, const std::string& where) {
    Position twin;
    MirrorPosition(pos, twin);
    for (auto& w : kWindows) {
        engine.SetPosition(&pos);
        int32_t a = engine.Worker().Score(w[0], w[1]);
        engine.SetPosition(&twin);
        int32_t b = engine.Worker().Score(w[0], w[1]);
        if (a != b) {
            ADD_FAILURE() << where << ": window (" << w[0] << ", " << w[1] << ") scores " << a << " but its twin " << b;
            return false;
        }
    }
    return true;
}

TEST_F(Eval, MirroredFENScoresTheSame) {
    for (const PerftLine& pc : ReadPerftFile(DataPath("perft.epd"))) {
        Position pos, fromText, twin;
        ASSERT_EQ(SetFEN(pos, pc.fen.c_str()), OK) << pc.fen;
        std::string mirrored = MirrorFEN(pc.fen);
        ASSERT_EQ(SetFEN(fromText, mirrored.c_str()), OK) << mirrored;
        MirrorPosition(pos, twin);
        EXPECT_EQ(fromText.HashKey, twin.HashKey) << mirrored;
        EXPECT_EQ(fromText.CastlingRights, twin.CastlingRights) << mirrored;
        EXPECT_EQ(Score(fromText), Score(pos)) << pc.fen;
        EXPECT_EQ(Recognize(fromText), Recognize(pos)) << pc.fen;
    }
}

// Every perft position and every position two plies from it.
TEST_F(Eval, SymmetricOverPerftPositionsAndSuccessors) {
    auto cases = ReadPerftFile(DataPath("perft.epd"));
    ASSERT_GT(cases.size(), 100u);
    unsigned long long total = 0;
    for (const PerftLine& pc : cases) {
        Position pos;
        ASSERT_EQ(SetFEN(pos, pc.fen.c_str()), OK) << pc.fen;
        if (!SymmetricScores(*engine, pos, pc.fen)) return;
        unsigned long long seen = 0;
        for (auto& child : Successors(pos)) {
            if (!SymmetricScores(*engine, *child, pc.fen + " +1")) return;
            for (auto& grandchild : Successors(*child)) {
                if (!SymmetricScores(*engine, *grandchild, pc.fen + " +2")) return;
                Position twin;
                MirrorPosition(*grandchild, twin);
                ASSERT_EQ(Recognize(*grandchild), Recognize(twin)) << pc.fen << " +2";
                seen++;
            }
        }
        total += seen;
    }
    EXPECT_GT(total, 30000u);  // the file's positions have about 34000 at two plies
}

// Random endgames of every signature the recognizers know, and a few more.
TEST_F(Eval, SymmetricOverRandomEndgames) {
    const std::vector<std::pair<std::vector<pieceT>, std::vector<pieceT>>> signatures = {
        {{WK}, {BK}},
        {{WK, WP}, {BK}},
        {{WK, WB}, {BK, BP}},
        {{WK, WN}, {BK, BP}},
        {{WK, WQ}, {BK, BP}},
        {{WK, WR}, {BK, BP}},
        {{WK, WB, WP}, {BK}},
        {{WK, WB, WP, WP, WP}, {BK}},
        {{WK, WB, WB}, {BK}},
        {{WK, WB, WN}, {BK}},
        {{WK, WR}, {BK, BB}},
        {{WK, WR}, {BK, BN}},
        {{WK, WN, WN}, {BK}},
        {{WK, WB}, {BK, BB}},
        {{WK, WB, WP, WP}, {BK, BN, BP, BP}},
        {{WK, WR, WP, WP, WP}, {BK, BR, BP, BP}},
        {{WK, WQ, WR, WP, WP, WP}, {BK, BQ, BN, BB, BP, BP, BP}},
        {{WK, WQ, WR, WR, WB, WN, WP, WP, WP, WP}, {BK, BQ, BR, BB, BB, BN, BP, BP, BP, BP, BP}},
    };
    std::mt19937 rng(7);
    for (size_t s = 0; s < signatures.size(); s++) {
        for (int i = 0; i < 3000; i++) {
            Position pos;
            RandomPosition(rng, signatures[s].first, signatures[s].second, pos);
            pos.CastlingRights = uint8_t(rng() % 16);
            if (!SymmetricScores(*engine, pos, "signature " + std::to_string(s))) return;
        }
    }
}

}  // namespace
