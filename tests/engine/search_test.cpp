// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The search: mates, draws inside the tree, the null move, futility
// pruning, the check test after a move, the principal variation and its
// thinking lines, and stopping on the clock or the callback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "engine/bench.h"
#include "engine/engine.h"
#include "engine/timer.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int32_t NO_LIMIT = 0x7FFFFFFF;

// A clock the tests drive: milliseconds derived from the node count of one
// engine (so that time-limited searches are reproducible), or a fixed value.
Engine* clockEngine = nullptr;
uint32_t nodesPerMilli = 1;
int64_t fixedMillis = 0;

void nodeClock(int32_t* seconds, int32_t* millis) {
    const int64_t ms = clockEngine == nullptr ? 0 : clockEngine->Worker().nodeCount / nodesPerMilli;
    *seconds = int32_t(ms / 1000);
    *millis = int32_t(ms % 1000);
}

void fixedClock(int32_t* seconds, int32_t* millis) {
    *seconds = int32_t(fixedMillis / 1000);
    *millis = int32_t(fixedMillis % 1000);
}

class SearchTest : public ::testing::Test {
protected:
    // Called again by the tests that loop over cases: a fresh engine.
    void SetUp() override {
        engine = std::make_unique<Engine>();
        request = SearchRequest{};
        request.limits = SearchLimits::Time(NO_LIMIT);
    }
    void TearDown() override {
        timer_Clock = savedClock;
        clockEngine = nullptr;
    }

    void SetFen(const char* fen) { SetEngineFEN(*engine, fen); }

    // The legal move given in coordinates ("e2e4", "e7e8q") of the search position.
    SimpleMove Move(const char* text) {
        SimpleMove m{};
        EXPECT_EQ(engine->Worker().searchPos.ReadCoordMove(m, text), OK) << text;
        return m;
    }

    // Plays moves in coordinates on the game.
    void Play(std::initializer_list<const char*> moves) {
        for (const char* text : moves) {
            SimpleMove m{};
            ASSERT_EQ(engine->GamePosition().ReadCoordMove(m, text), OK) << text;
            engine->PlayMove(m);
        }
    }

    static std::string Coord(const SimpleMove& m) {
        std::string s;
        s += char('a' + square_Fyle(m.From));
        s += char('1' + square_Rank(m.From));
        s += char('a' + square_Fyle(m.To));
        s += char('1' + square_Rank(m.To));
        if (m.Promotion != EMPTY) s += "?qrbn"[m.Promotion - 1];
        return s;
    }

    // Runs Think with the fixture's request on the legal moves of the
    // position; returns its score.
    int32_t Think(MoveList& list) {
        engine->Worker().searchPos.GenerateMoves(&list);
        return engine->Think(&list, request);
    }

    // A search node at the given ply, as the root search would call it,
    // with the engine's settings as a search starts with them.
    int32_t SearchAt(uint32_t ply, int32_t depth, int32_t alpha, int32_t beta, bool nullAllowed) {
        engine->Worker().options = engine->GetSearchOptions();
        engine->Worker().ply = ply;
        engine->Worker().nodeCount = 1;
        engine->Worker().isOutOfTime = false;
        engine->Worker().nullMoveCount = 0;
        engine->Worker().inCheck[ply] = engine->Worker().searchPos.IsKingInCheck();
        const int32_t v = engine->Worker().Search(depth, alpha, beta, nullAllowed);
        engine->Worker().ply = 0;
        return v;
    }

    std::unique_ptr<Engine> engine;

    SearchRequest request;  // what Think asks for
    // The clock the tests change, restored after each test.
    clockFunctionT savedClock = timer_Clock;
};

// A finished iteration, read from its ">>>" thinking line.
struct Iteration {
    unsigned depth;
    int32_t score;
    uint32_t nodes;
};

std::vector<Iteration> FinishedIterations(const std::string& out) {
    std::vector<Iteration> finished;
    std::istringstream lines(out);
    std::string text;
    while (std::getline(lines, text)) {
        unsigned depth, ms, nodes;
        char label[8];
        int score;
        if (sscanf(text.c_str(), "%u %7s %d %u %u", &depth, label, &score, &ms, &nodes) == 5 &&
            std::strcmp(label, ">>>") == 0) {
            finished.push_back({depth, score, nodes});
        }
    }
    return finished;
}

const char* const KIWIPETE_FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// ---- Mates and results without a move -----------------------------------------

TEST_F(SearchTest, ForcedMatesGiveTheMoveAndTheExactScore) {
    struct Case {
        const char* fen;
        const char* move;
        int moves;  // mate in this many moves
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8", 1},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "f3f7", 1},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", 2},
        {"r1b2k1r/ppppq3/5N1p/4P2Q/4PP2/1B6/PP5P/n2K2R1 w - - 1 1", "h5h6", 2},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "f6a6", 3},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "b1g6", 3},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "f8c5", 3},
        {"4qk1r/5p2/1ppp1P2/6Pp/3p1B2/3P3P/PPP1Q3/6K1 w - - 0 2", "f4d6", 4},
    };
    for (const Case& c : cases) {
        SetUp();
        SetFen(c.fen);
        request.limits.depth = 2 * c.moves + 2;
        MoveList list;
        const int32_t score = Think(list);
        EXPECT_EQ(score, 32000 - (2 * c.moves - 1)) << c.fen;
        EXPECT_EQ(Coord(list.Get(0)), c.move) << c.fen;
        ASSERT_GT(engine->GetPV()->length, 0u);
        EXPECT_EQ(Coord(engine->GetPV()->moves[0]), c.move) << c.fen;
        // The game position is untouched and the search position restored.
        EXPECT_TRUE(Snapshot(engine->Worker().searchPos) == Snapshot(engine->GamePosition()));
        EXPECT_EQ(engine->Worker().ply, 0u);
        EXPECT_EQ(engine->Worker().repStackSize, 0u);
    }
}

TEST_F(SearchTest, NoLegalMoveRootsReturnAtOnceAndPrintNothing) {
    struct Case {
        const char* fen;
        int32_t score;
    } cases[] = {
        {"R6k/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", -32000},  // checkmated
        {"7k/5Q2/6K1/p7/P7/1p6/1P6/8 b - - 0 1", 0},      // stalemated
    };
    for (const Case& c : cases) {
        SetUp();
        SetFen(c.fen);
        engine->SetPostMode(true);
        MoveList list;
        testing::internal::CaptureStdout();
        EXPECT_EQ(Think(list), c.score) << c.fen;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.fen;
        EXPECT_EQ(engine->Worker().nodeCount, 0u);
    }
}

TEST_F(SearchTest, SingleReplyRootStoresMarkedEntries) {
    SetFen("7k/8/8/8/8/8/7P/r6K w - - 0 1");  // Kg2 is the only move
    MoveList list;
    request.limits.depth = 3;
    Think(list);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(Coord(list.Get(0)), "h1g2");
    int32_t score;
    SimpleMove move{};
    bool single = false;
    EXPECT_EQ(engine->Worker().ProbeHash(1, &score, &move, &single), SearchWorker::PROBE_TOO_SHALLOW);
    EXPECT_TRUE(single);
    EXPECT_EQ(Coord(move), "h1g2");
}

TEST_F(SearchTest, MateInsideTheTreeScoresByPly) {
    SetFen("R6k/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
    EXPECT_EQ(SearchAt(5, 2, -32000, 32000, true), 5 - 32000);
    EXPECT_EQ(SearchAt(5, 2, -100, 100, true), 5 - 32000);  // not clamped to the window
    SetFen("7k/5Q2/6K1/p7/P7/1p6/1P6/8 b - - 0 1");
    EXPECT_EQ(SearchAt(5, 2, 10, 100, true), 0);
}

// ---- Draws inside the tree ------------------------------------------------------

TEST_F(SearchTest, RepetitionCountsFromThePlyOn) {
    // White mates in one (Ra8#); the position has occurred once before.
    SetFen("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    Play({"g1h1", "g8f8", "h1g1", "f8g8"});
    ASSERT_EQ(engine->RepeatedPosition(), 2u);
    struct Case {
        uint32_t ply;
        bool draw;
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {10, true}};
    for (const Case& c : cases) {
        const int32_t v = SearchAt(c.ply, 2, -32000, 32000, true);
        if (c.draw) {
            EXPECT_EQ(v, 0) << "ply " << c.ply;
            EXPECT_EQ(engine->Worker().nodeCount, 1u) << "ply " << c.ply;  // not counted
        } else {
            EXPECT_EQ(v, 32000 - int32_t(c.ply) - 1) << "ply " << c.ply;
        }
    }
    // A third occurrence is a draw at every ply.
    Play({"g1h1", "g8f8", "h1g1", "f8g8"});
    ASSERT_EQ(engine->RepeatedPosition(), 3u);
    EXPECT_EQ(SearchAt(1, 2, -32000, 32000, true), 0);
}

TEST_F(SearchTest, InsufficientMaterialIsADrawBeforeCounting) {
    struct Case {
        const char* fen;
        bool draw;
    } cases[] = {
        {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", true},  {"8/8/8/4k3/8/8/8/2n1K3 b - - 0 1", true},
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},    {"8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", false},
        {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        SetFen(c.fen);
        const int32_t v = SearchAt(3, 2, -32000, 32000, true);
        if (c.draw) {
            EXPECT_EQ(v, 0) << c.fen;
            EXPECT_EQ(engine->Worker().nodeCount, 1u) << c.fen;
        } else {
            EXPECT_GT(engine->Worker().nodeCount, 1u) << c.fen;
        }
    }
}

// The fifty-move window reads the repetition stack: 100 entries with the
// current piece total and pawn key.
TEST_F(SearchTest, FiftyMoveWindow) {
    struct Case {
        const char* name;
        uint32_t entries;
        int differentAt;  // entry from the top that had a capture or pawn move; -1 none
        bool draw;
    } cases[] = {
        {"100 quiet plies", 100, -1, true},
        {"120 quiet plies", 120, -1, true},
        // The mate comes at the 99th quiet ply, before the rule applies.
        {"98 quiet plies", 98, -1, false},
        {"a pawn move 99 plies back", 100, 98, false},
        {"a pawn move 101 plies back", 101, 100, true},
    };
    for (const Case& c : cases) {
        SetUp();
        SetFen("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");  // mate in one unless drawn
        const Position& pos = engine->Worker().searchPos;
        engine->Worker().repStack.resize(c.entries + MAX_PLY + 1);
        for (uint32_t i = 0; i < c.entries; i++) {
            RepeatEntry& e = engine->Worker().repStack[c.entries - 1 - i];  // i-th from the top
            e.hash = 0x1000 + i;                                            // all different: no repetition
            e.pawnHash = pos.PawnHashKey;
            e.pieceCount = pos.SideCount[WHITE] + pos.SideCount[BLACK];
            e.toMove = colorT(i % 2 == 0 ? BLACK : WHITE);
            if (int(i) == c.differentAt) e.pawnHash ^= 1;
        }
        engine->Worker().repStackSize = c.entries;
        const int32_t v = SearchAt(1, 2, -32000, 32000, true);
        EXPECT_EQ(v, c.draw ? 0 : 32000 - 2) << c.name;
    }
}

// ---- Null move, futility ------------------------------------------------------------

// The null move leaves an entry for the same placement with the other side
// to move, searched to depth - 1 - R (R = 2, or 3 above depth 6).
TEST_F(SearchTest, NullMoveDepthAndConditions) {
    struct Case {
        const char* name;
        const char* fen;
        int32_t depth;
        bool nullAllowed;
        int nullDepth;  // -1: no null move
    } cases[] = {
        {"depth 5", START_FEN, 5, true, 2},
        {"depth 6", START_FEN, 6, true, 3},
        {"depth 7", START_FEN, 7, true, 3},
        {"depth 1", START_FEN, 1, true, -1},
        {"not allowed", START_FEN, 5, false, -1},
        {"in check", "4k3/8/8/8/1b6/8/PPP5/RNB1K3 w - - 0 1", 4, true, -1},
        {"king, one piece and pawns", "4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", 4, true, -1},
        {"king and two pieces", "4k3/pppp4/8/8/8/8/PPPP4/R3KB2 w - - 0 1", 4, true, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        engine->SetSearchOptions({.useIID = false, .pruning = false});
        engine->SetHashTableKilobytes(16 * 1024);
        SetFen(c.fen);
        SearchAt(0, c.depth, -32000, 32000, c.nullAllowed);
        // Look the other side's position up.
        engine->Worker().searchPos.SideToMove = color_Flip(engine->Worker().searchPos.SideToMove);
        const uint32_t key = ~engine->Worker().searchPos.HashKey;  // black to move
        const uint32_t pair = (key % engine->NumHashTableEntries()) & ~1u;
        HashEntry e = engine->Worker().ReadHashEntry(pair);
        if (e.key != key) e = engine->Worker().ReadHashEntry(pair + 1);
        if (c.nullDepth < 0) {
            EXPECT_NE(e.key, key) << c.name;
        } else {
            ASSERT_EQ(e.key, key) << c.name;
            EXPECT_EQ(e.depth, c.nullDepth) << c.name;
        }
    }
}

// Near the horizon a move that leaves the mover far below alpha is skipped
// when pruning is on; when every move is skipped the node stores an upper
// bound and returns alpha without visiting a child.
TEST_F(SearchTest, FutilityPruning) {
    // White has a knight against queen and rook: every move stays far below 0.
    const char* fen = "r3k3/pppp4/8/3q4/8/8/PPPP4/1N2K3 w - - 0 1";
    for (bool on : {false, true}) {
        SetUp();
        SetFen(fen);
        engine->SetSearchOptions({.useIID = true, .pruning = on});
        const int32_t v = SearchAt(2, 1, 0, 50, false);
        EXPECT_EQ(v, 0);
        if (on) {
            EXPECT_EQ(engine->Worker().nodeCount, 2u);  // this node only
            engine->Worker().ply = 2;
            int32_t score = 1;
            SimpleMove move{};
            bool single;
            EXPECT_EQ(engine->Worker().ProbeHash(1, &score, &move, &single), SearchWorker::PROBE_UPPER);
            EXPECT_EQ(score, 0);
            EXPECT_EQ(move.From, NO_SQUARE);
            engine->Worker().ply = 0;
        } else {
            EXPECT_GT(engine->Worker().nodeCount, 2u);
        }
    }
    // Not at the first plies: the same node at ply 1 searches its moves.
    SetUp();
    SetFen(fen);
    engine->SetSearchOptions({.useIID = true, .pruning = true});
    SearchAt(1, 1, 0, 50, false);
    EXPECT_GT(engine->Worker().nodeCount, 2u);
}

TEST_F(SearchTest, WithoutATableMatesAreStillFound) {
    engine->SetHashTableKilobytes(0);
    SetFen("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");
    request.limits.depth = 6;
    MoveList list;
    EXPECT_EQ(Think(list), 32000 - 5);
    EXPECT_EQ(Coord(list.Get(0)), "f6a6");
}

// Mates in one to five moves (distances checked by an outside engine):
// the classic search reports the true distance, also where an aspiration
// window around a mate score failed low and then high (its bounds there
// once read as a mate in 19 for the mate in 2 of the first case). The
// search itself goes on from the bound, as it always did.
TEST_F(SearchTest, MatesAreReportedAtTheirTrueDistance) {
    const struct {
        const char* fen;
        int moves;
    } cases[] = {
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 2},
        {"r1bq1r1k/1pp1Np1p/p2p2pQ/4R3/n7/8/PPPP1PPP/R1B3K1 w - - 0 1", 2},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1},
        {"8/8/8/8/2Q5/8/1k6/3K4 w - - 0 1", 3},
        {"8/1k2K3/8/8/2Q5/8/8/8 w - - 0 1", 4},
        {"8/8/5K2/Q7/8/8/8/7k w - - 0 1", 5},
    };
    for (const auto& c : cases) {
        SetUp();
        engine->SetHashTableKilobytes(16 * 1024);
        SetFen(c.fen);
        engine->SetPostMode(true);
        MoveList list;
        testing::internal::CaptureStdout();
        const int32_t score = Think(list);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(score, MATE_SCORE - (2 * c.moves - 1)) << c.fen << "\n" << out;
        // The last line shows it too, and no line shows another distance.
        const std::vector<Iteration> finished = FinishedIterations(out);
        ASSERT_FALSE(finished.empty()) << out;
        EXPECT_EQ(finished.back().score, score) << c.fen;
        for (const Iteration& it : finished) {
            if (it.score > MATE_THRESHOLD) {
                EXPECT_GE(it.score, score) << c.fen << ": a longer mate shown\n" << out;
            }
        }
    }
}

// The strong search answers a check below the horizon with every evasion
// (so a quiet mate at depth 1 scores as mate, and a check that loses the
// checking piece is not a way out), and does not take a pawn the defending
// king cannot catch for a draw.
TEST_F(SearchTest, StrongSearchScoresChecksAndRunningPawns) {
    struct Case {
        const char* fen;
        uint32_t depth;
        int32_t lowest, highest;  // the score, from the side to move's view
        const char* move;         // the move it plays, or nullptr
        const char* avoided;      // a move it must not play, or nullptr
    } cases[] = {
        // Ra8 mates: no evasion at all.
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, 32000 - 1, 32000 - 1, "a1a8", nullptr},
        // Rxf7+ loses the rook to the king's recapture, and White queens.
        {"8/5RK1/1k4P1/8/8/8/5r2/8 b - - 0 1", 8, -2000, -100, nullptr, "f2f7"},
        // The h-pawn runs: the White king is outside its square.
        {"2k5/8/8/8/8/8/4K2p/8 w - - 0 3", 4, -15000, -400, nullptr, nullptr},
        {"2k5/8/8/8/7p/2K5/8/8 w - - 0 1", 8, -15000, -400, nullptr, nullptr},
        // Inside the square the king catches it: a draw.
        {"2k5/8/8/8/8/8/7p/5K2 w - - 0 1", 8, 0, 0, "f1g2", nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        engine->SetSearchOptions({.kind = SearchKind::STRONG});
        SetFen(c.fen);
        request.limits.depth = c.depth;
        MoveList list;
        const int32_t score = Think(list);
        EXPECT_GE(score, c.lowest) << c.fen;
        EXPECT_LE(score, c.highest) << c.fen;
        if (c.move != nullptr) {
            EXPECT_EQ(Coord(list.Get(0)), c.move) << c.fen;
        }
        if (c.avoided != nullptr) {
            EXPECT_NE(Coord(list.Get(0)), c.avoided) << c.fen;
        }
    }
}

// ---- The check test after a move ---------------------------------------------------

void WalkChecks(Engine& engine, int depth, int& checks, int& moves) {
    MoveList list;
    engine.Worker().searchPos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        engine.Worker().DoMove(m);
        const bool expected = engine.Worker().searchPos.IsKingInCheck();
        EXPECT_EQ(engine.Worker().MoveGivesCheck(&m), expected);
        EXPECT_EQ(engine.Worker().MoveGivesCheck(nullptr), expected);
        if (expected) checks++;
        moves++;
        if (depth > 1) WalkChecks(engine, depth - 1, checks, moves);
        engine.Worker().UndoMove(m);
    }
}

TEST_F(SearchTest, MoveGivesCheckAgreesWithTheAttackTest) {
    int checks = 0, moves = 0;
    // The Chess960 positions castle with the rook giving check, in both of
    // the board's castling forms.
    std::vector<PerftLine> positions = ReadPerftFile(DataPath("perft.epd"));
    for (const PerftLine& c : ReadPerftFile(DataPath("perft960.epd"))) positions.push_back(c);
    for (const PerftLine& c : positions) {
        SetFen(c.fen.c_str());
        WalkChecks(*engine, 3, checks, moves);
        if (HasFailure()) {
            ADD_FAILURE() << c.fen;
            break;
        }
    }
    EXPECT_GT(checks, 50000);
    EXPECT_GT(moves, 800000);
}

// ---- Principal variation and thinking lines ----------------------------------------

TEST_F(SearchTest, UpdatePVCopiesTheLineBelow) {
    SetFen(START_FEN);
    SimpleMove e4 = Move("e2e4"), d4 = Move("d2d4");
    engine->Worker().pv[3].length = 6;
    engine->Worker().pv[3].moves[3] = d4;
    engine->Worker().pv[3].moves[4] = e4;
    engine->Worker().pv[3].moves[5] = d4;
    engine->Worker().ply = 2;
    engine->Worker().UpdatePV(e4);
    EXPECT_EQ(engine->Worker().pv[2].length, 6u);
    EXPECT_EQ(Coord(engine->Worker().pv[2].moves[2]), "e2e4");
    EXPECT_EQ(Coord(engine->Worker().pv[2].moves[3]), "d2d4");
    EXPECT_EQ(Coord(engine->Worker().pv[2].moves[5]), "d2d4");

    // Nothing below a null move, nothing at the deepest ply.
    engine->Worker().pv[2].length = 2;
    engine->Worker().nullMoveCount = 1;
    engine->Worker().UpdatePV(d4);
    EXPECT_EQ(engine->Worker().pv[2].length, 2u);
    engine->Worker().nullMoveCount = 0;
    engine->Worker().ply = 39;
    engine->Worker().pv[39].length = 39;
    engine->Worker().UpdatePV(d4);
    EXPECT_EQ(engine->Worker().pv[39].length, 39u);
    engine->Worker().ply = 0;
}

// An exact table hit ends the node's line with the hash move: a line left
// at the next ply by an earlier, unrelated search must not be appended.
TEST_F(SearchTest, ExactTableHitEndsTheLineWithTheHashMove) {
    SetFen(START_FEN);
    SimpleMove e4 = Move("e2e4"), d4 = Move("d2d4");
    engine->Worker().ply = 1;
    engine->Worker().StoreHash(5, SCORE_EXACT, 17, &e4, false);
    engine->Worker().ply = 0;
    // A stale line at ply 2, as an earlier search leaves it.
    engine->Worker().pv[2].length = 4;
    engine->Worker().pv[2].moves[2] = d4;
    engine->Worker().pv[2].moves[3] = d4;
    EXPECT_EQ(SearchAt(1, 5, -100, 100, true), 17);
    EXPECT_EQ(engine->Worker().pv[1].length, 2u);
    EXPECT_EQ(Coord(engine->Worker().pv[1].moves[1]), "e2e4");
}

class PrintPVTest : public SearchTest {
protected:
    std::string Print(const char* fen, std::vector<const char*> line, bool xboard, int64_t elapsed,
                      const char* label = ">>>", uint64_t nodes = 1234) {
        SetFen(fen);
        timer_Clock = fixedClock;
        fixedMillis = 5000000;
        engine->Worker().startTime.setTimer();
        fixedMillis += elapsed;
        engine->SetPostMode(true);
        engine->SetXBoardMode(xboard);
        engine->Worker().nodeCount = nodes;
        engine->Worker().pv[0].length = uint32_t(line.size());
        // The moves of the line are read on the position they are played in.
        Position walk;
        walk.CopyFrom(engine->Worker().searchPos);
        for (size_t i = 0; i < line.size(); i++) {
            SimpleMove m{};
            if (walk.ReadCoordMove(m, line[i]) != OK) {
                // Not legal here: keep the squares so the printer meets it.
                m.From = Sq(std::string(line[i], 2).c_str());
                m.To = Sq(line[i] + 2);
                m.Piece = walk.PieceOn[m.From];
                m.Promotion = EMPTY;
                engine->Worker().pv[0].moves[i] = m;
                continue;
            }
            engine->Worker().pv[0].moves[i] = m;
            walk.DoSimpleMove(m);
        }
        const PositionSnapshot before = Snapshot(engine->Worker().searchPos);
        testing::internal::CaptureStdout();
        engine->Worker().PrintPV(3, 12, label);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Snapshot(engine->Worker().searchPos) == before);
        return out;
    }
};

TEST_F(PrintPVTest, Formats) {
    EXPECT_EQ(Print(START_FEN, {"e2e4", "e7e5", "g1f3"}, false, 40), "  3 >>>    +12    40      1234  1.e4 e5 2.Nf3\n");
    // The xboard format is silent for 50 ms; after them the same line prints.
    EXPECT_EQ(Print(START_FEN, {"e2e4", "e7e5", "g1f3"}, true, 40), "");
    EXPECT_EQ(Print(START_FEN, {"e2e4", "e7e5", "g1f3"}, true, 60), "  3     12     6      1234  1.e4 e5 2.Nf3\n");
    EXPECT_EQ(Print(START_FEN, {"e2e4"}, false, 7, ""), "  3        +12     7      1234  1.e4\n");
    EXPECT_EQ(Print(START_FEN, {}, false, 7, "--"), "  3 --     +12     7      1234  \n");
    // Black to move first: the move number with dots.
    EXPECT_EQ(Print("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {"e7e5", "g1f3"}, false, 1234),
              "  3 >>>    +12  1234      1234  1...e5 2.Nf3\n");
    // A move the position does not allow ends the line.
    EXPECT_EQ(Print(START_FEN, {"e2e4", "e2e4", "g1f3"}, false, 40),
              "  3 >>>    +12    40      1234  1.e4 <illegal>\n");
    EXPECT_EQ(Print(START_FEN, {"e2e5"}, false, 40), "  3 >>>    +12    40      1234   <illegal>\n");
    // Check and mate marks come from the move writer.
    EXPECT_EQ(Print(START_FEN, {"f2f3", "e7e5", "g2g4", "d8h4"}, false, 40),
              "  3 >>>    +12    40      1234  1.f3 e5 2.g4 Qh4#\n");
}

// Node counts past 2^32, of one thread and of all threads together, print
// whole in both formats.
TEST_F(PrintPVTest, NodeTotalsAboveThirtyTwoBits) {
    const uint64_t mainNodes = 3000000000u;
    EXPECT_EQ(Print(START_FEN, {"e2e4"}, false, 40, ">>>", 5000000000u), "  3 >>>    +12    40 5000000000  1.e4\n");
    engine->SetThreads(2);
    ASSERT_EQ(engine->NumWorkers(), 2u);
    engine->Worker(1).publishedNodes.store(2000000007u);
    EXPECT_EQ(Print(START_FEN, {"e2e4"}, false, 40, ">>>", mainNodes), "  3 >>>    +12    40 5000000007  1.e4\n");
    EXPECT_EQ(Print(START_FEN, {"e2e4"}, true, 60, ">>>", mainNodes), "  3     12     6 5000000007  1.e4\n");
    EXPECT_EQ(engine->TotalNodes(), mainNodes + 2000000007u);
}

TEST_F(PrintPVTest, XBoardModeIsSilentForFiftyMilliseconds) {
    EXPECT_EQ(Print(START_FEN, {"e2e4"}, true, 49), "");
    EXPECT_EQ(Print(START_FEN, {"e2e4"}, true, 50), "  3     12     5      1234  1.e4\n");
    // The plain format has no such pause; without post mode nothing prints.
    EXPECT_EQ(Print(START_FEN, {"e2e4"}, false, 0), "  3 >>>    +12     0      1234  1.e4\n");
    engine->SetPostMode(false);
    testing::internal::CaptureStdout();
    engine->Worker().PrintPV(3, 12, ">>>");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// One line per finished iteration, and every line's variation is legal.
TEST_F(SearchTest, ThinkingLinesOfASearch) {
    SetFen(START_FEN);
    engine->SetPostMode(true);
    request.limits.depth = 1;
    MoveList list;
    testing::internal::CaptureStdout();
    const int32_t score = Think(list);
    std::string out = testing::internal::GetCapturedStdout();
    int finished = 0;
    std::istringstream lines(out);
    std::string text;
    while (std::getline(lines, text)) {
        EXPECT_EQ(text.find("<illegal>"), std::string::npos) << text;
        if (text.find(">>>") != std::string::npos) {
            finished++;
            char label[8];
            int depth, printed;
            ASSERT_EQ(sscanf(text.c_str(), "%d %7s %d", &depth, label, &printed), 3) << text;
            EXPECT_EQ(depth, 1);
            EXPECT_EQ(printed, score);
        }
    }
    EXPECT_EQ(finished, 1) << out;
}

TEST_F(SearchTest, MateEndsTheSearchFromDepthFive) {
    SetFen("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    engine->SetPostMode(true);
    MoveList list;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Think(list), 31999);
    std::string out = testing::internal::GetCapturedStdout();
    int finished = 0;
    for (size_t at = out.find(">>>"); at != std::string::npos; at = out.find(">>>", at + 1)) finished++;
    EXPECT_EQ(finished, 5) << out;
}

// ---- Stopping --------------------------------------------------------------------------

TEST_F(SearchTest, TimeLimitsFollowEasyAndHardMoves) {
    timer_Clock = fixedClock;
    fixedMillis = 1000000;
    engine->Worker().startTime.setTimer();
    engine->Worker().limits.time = 500;
    engine->Worker().limits.minTime = 200;
    engine->Worker().limits.maxTime = 900;
    struct Case {
        bool easy, hard;
        int64_t elapsed;
        uint32_t nodes;
        bool out;
    } cases[] = {
        {false, false, 500, 1024, false}, {false, false, 501, 1024, true},   {true, false, 201, 1024, true},
        {true, false, 200, 1024, false},  {false, true, 900, 2048, false},   {false, true, 901, 2048, true},
        {true, true, 201, 1024, true},    {false, false, 5000, 1025, false},  // no clock reading
    };
    for (const Case& c : cases) {
        fixedMillis = 1000000 + c.elapsed;
        engine->Worker().isOutOfTime = false;
        engine->Worker().easyMove = c.easy;
        engine->Worker().hardMove = c.hard;
        engine->Worker().nodeCount = c.nodes;
        EXPECT_EQ(engine->Worker().OutOfTime(), c.out) << c.easy << c.hard << " " << c.elapsed;
        EXPECT_EQ(engine->Worker().isOutOfTime, c.out);
    }
    // Once set, the flag answers without a clock reading.
    engine->Worker().isOutOfTime = true;
    engine->Worker().nodeCount = 7;
    EXPECT_TRUE(engine->Worker().OutOfTime());
}

// With a clock that advances one millisecond per 1000 nodes, a search stops
// at the first clock reading past its limit and returns the score of the
// last iteration it finished.
TEST_F(SearchTest, TimeLimitedSearchStopsCloseToItsLimit) {
    SetFen(KIWIPETE_FEN);
    request.limits.depth = 6;
    engine->SetPostMode(true);
    MoveList list;
    testing::internal::CaptureStdout();
    Think(list);
    const std::vector<Iteration> finished = FinishedIterations(testing::internal::GetCapturedStdout());
    ASSERT_EQ(finished.size(), 6u);
    // A limit that falls inside an iteration started before 0.7 of it.
    size_t k = 3;
    while (k + 1 < finished.size() && finished[k + 1].nodes < finished[k].nodes * 16 / 10) k++;
    ASSERT_LT(k + 1, finished.size());
    const int32_t limit = int32_t((finished[k].nodes / 700 + finished[k + 1].nodes / 1000) / 2);

    SetUp();
    SetFen(KIWIPETE_FEN);
    clockEngine = engine.get();
    nodesPerMilli = 1000;
    timer_Clock = nodeClock;
    request.limits = SearchLimits::Time(limit, request.limits.depth);
    MoveList again;
    EXPECT_EQ(Think(again), finished[k].score);
    EXPECT_TRUE(engine->Worker().isOutOfTime);
    const uint32_t limitNodes = uint32_t(limit) * 1000;
    EXPECT_GT(engine->Worker().nodeCount, limitNodes);
    // One clock interval and the unwinding of the stopped layers.
    EXPECT_LE(engine->Worker().nodeCount, limitNodes + 1024 + 1000);
    EXPECT_GE(again.Find(engine->GetPV()->moves[0]), 0);
    EXPECT_TRUE(Snapshot(engine->Worker().searchPos) == Snapshot(engine->GamePosition()));
    EXPECT_EQ(engine->Worker().ply, 0u);
    EXPECT_EQ(engine->Worker().repStackSize, 0u);
}

// Iterations from depth 5 on start only while less than 0.7 of the time is used.
TEST_F(SearchTest, NoNewIterationAfterSevenTenthsOfTheTime) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    SetFen(fen);
    request.limits.depth = 4;
    MoveList list;
    Think(list);
    const uint32_t nodesToDepth4 = engine->Worker().nodeCount;

    for (double share : {0.8, 0.6}) {
        SetUp();
        SetFen(fen);
        clockEngine = engine.get();
        nodesPerMilli = 1;
        timer_Clock = nodeClock;
        request.limits = SearchLimits::Time(int32_t(nodesToDepth4 / share), request.limits.depth);
        request.limits.depth = 6;
        MoveList again;
        Think(again);
        if (share > 0.7) {
            EXPECT_EQ(engine->Worker().nodeCount, nodesToDepth4);
            EXPECT_FALSE(engine->Worker().isOutOfTime);
        } else {
            EXPECT_GT(engine->Worker().nodeCount, nodesToDepth4);
        }
    }
}

struct CallbackLog {
    int calls = 0;
    int stopAt = 0;
    std::vector<uint32_t> nodes;
};

bool countingCallback(Engine* engine, void* data) {
    CallbackLog* log = static_cast<CallbackLog*>(data);
    log->calls++;
    log->nodes.push_back(engine->Worker().nodeCount);
    return log->calls == log->stopAt;
}

TEST_F(SearchTest, CallbackEvery1024NodesAndItsStop) {
    const char* fen = KIWIPETE_FEN;
    SetFen(fen);
    CallbackLog log;
    request.callback = countingCallback;
    request.callbackData = &log;
    request.limits.depth = 5;
    engine->SetPostMode(true);
    MoveList list;
    testing::internal::CaptureStdout();
    const int32_t full = Think(list);
    const std::vector<Iteration> finished = FinishedIterations(testing::internal::GetCapturedStdout());
    ASSERT_GT(log.calls, 10);
    for (uint32_t n : log.nodes) EXPECT_EQ(n % 1024, 0u);
    EXPECT_FALSE(engine->Worker().isOutOfTime);
    ASSERT_EQ(finished.size(), 5u);
    EXPECT_EQ(finished.back().score, full);

    // Stopping at the first callback after depth 4 finished returns depth 4's score.
    int stopAt = 0;
    for (size_t i = 0; i < log.nodes.size(); i++) {
        if (log.nodes[i] > finished[3].nodes) {
            stopAt = int(i) + 1;
            break;
        }
    }
    ASSERT_GT(stopAt, 0);
    SetUp();
    SetFen(fen);
    CallbackLog stopping;
    stopping.stopAt = stopAt;
    request.callback = countingCallback;
    request.callbackData = &stopping;
    request.limits.depth = 5;
    MoveList again;
    EXPECT_EQ(Think(again), finished[3].score);
    EXPECT_TRUE(engine->Worker().isOutOfTime);
    EXPECT_EQ(stopping.calls, stopAt);  // no call after the stop

    // Stopped in the first iteration: -32000, with a legal move first.
    SetUp();
    SetFen(fen);
    CallbackLog first;
    first.stopAt = 1;
    request.callback = countingCallback;
    request.callbackData = &first;
    MoveList early;
    EXPECT_EQ(Think(early), -32000);
    EXPECT_EQ(first.calls, 1);
    ASSERT_GT(early.Size(), 0u);
    SimpleMove m = early.Get(0);
    EXPECT_TRUE(engine->Worker().searchPos.IsLegalMove(m));
}

}  // namespace

// ---- The deterministic benchmark set ----------------------------------------------------

namespace {

struct BenchPin {
    const char* name;
    uint32_t nodes;
    const char* move;  // in standard algebraic notation
};

// The node counts of the benchmark set (engine/bench.cpp; the "bench"
// command and bench/search_bench search it): each position searched to its
// depth in a fresh engine with a 16-megabyte table, no time limit and the
// default settings. Any change of search, ordering, evaluation or
// generation order changes them;
// update them only together with the reason for the change.
const BenchPin BENCH_PINS[] = {
    {"start", 365366, "e4"},       {"kiwipete", 134593, "Bxa6"},      {"rook ending", 850239, "Rxf4+"},
    {"promotions", 104489, "c5"},  {"pawn on d7", 130154, "dxc8=R"},  {"symmetrical", 297219, "Nd5"},
    {"sicilian", 412097, "Nxc6"},  {"queen's gambit", 312952, "Bb4"}, {"yugoslav", 223678, "Nxc6"},
    {"pawn ending", 653578, "c5"}, {"back-rank mate", 6698, "Ra8#"},  {"king and pawn", 5743, "Kd2"},
};
constexpr uint64_t BENCH_TOTAL_NODES = 3496806;

// The same set searched by the strong search: its own signature, which
// moves with every change of the strong search and only with one.
const BenchPin STRONG_BENCH_PINS[] = {
    {"start", 91582, "e4"},        {"kiwipete", 143816, "Bxa6"},     {"rook ending", 106448, "Rxf4+"},
    {"promotions", 48112, "c5"},   {"pawn on d7", 97947, "dxc8=Q"},  {"symmetrical", 117404, "Nd5"},
    {"sicilian", 76547, "Be2"},    {"queen's gambit", 106271, "c6"}, {"yugoslav", 66275, "O-O-O"},
    {"pawn ending", 261066, "c5"}, {"back-rank mate", 45, "Ra8#"},   {"king and pawn", 99006, "Kf2"},
};
constexpr uint64_t STRONG_BENCH_TOTAL_NODES = 1214519;

// Under the address sanitizer only the smaller searches run.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t BENCH_NODE_BUDGET = 250000;
#else
constexpr uint32_t BENCH_NODE_BUDGET = 0xFFFFFFFF;
#endif

struct BenchLine {
    std::string fen;
    int depth = 0;
    std::string name;
};

// The built-in benchmark set.
std::vector<BenchLine> ReadBenchFile() {
    std::vector<BenchLine> set;
    for (size_t i = 0; i < BenchSetSize; i++)
        set.push_back({BenchSet[i].fen, int(BenchSet[i].depth), BenchSet[i].name});
    return set;
}

// One benchmark search as the "bench" command and the benchmark program make it.
void BenchSearch(const BenchLine& b, uint32_t* nodes, std::string* move, SearchKind kind = SearchKind::CLASSIC) {
    const BenchPosition p{b.name.c_str(), b.fen.c_str(), uint32_t(b.depth)};
    const BenchResult r = RunBenchPosition(p, 0, false, 1, kind);
    ASSERT_TRUE(r.ok) << b.fen;
    *nodes = r.nodes;
    *move = r.move;
}

}  // namespace

TEST(SearchBench, NodeCountsAndMovesArePinned) {
    const std::vector<BenchLine> set = ReadBenchFile();
    ASSERT_EQ(set.size(), sizeof BENCH_PINS / sizeof BENCH_PINS[0]);
    uint64_t total = 0;
    int searched = 0;
    for (size_t i = 0; i < set.size(); i++) {
        const BenchPin& pin = BENCH_PINS[i];
        ASSERT_EQ(set[i].name, pin.name);
        total += pin.nodes;
        if (pin.nodes > BENCH_NODE_BUDGET) continue;
        uint32_t nodes = 0;
        std::string move;
        BenchSearch(set[i], &nodes, &move);
        EXPECT_EQ(nodes, pin.nodes) << pin.name;
        EXPECT_EQ(move, pin.move) << pin.name;
        searched++;
    }
    EXPECT_EQ(total, BENCH_TOTAL_NODES);
    EXPECT_GE(searched, 5);
}

TEST(SearchBench, StrongSearchHasItsOwnPinnedCounts) {
    const std::vector<BenchLine> set = ReadBenchFile();
    ASSERT_EQ(set.size(), sizeof STRONG_BENCH_PINS / sizeof STRONG_BENCH_PINS[0]);
    uint64_t total = 0;
    int searched = 0;
    for (size_t i = 0; i < set.size(); i++) {
        const BenchPin& pin = STRONG_BENCH_PINS[i];
        ASSERT_EQ(set[i].name, pin.name);
        total += pin.nodes;
        if (pin.nodes > BENCH_NODE_BUDGET) continue;
        uint32_t nodes = 0;
        std::string move;
        BenchSearch(set[i], &nodes, &move, SearchKind::STRONG);
        EXPECT_EQ(nodes, pin.nodes) << pin.name;
        EXPECT_EQ(move, pin.move) << pin.name;
        searched++;
    }
    EXPECT_EQ(total, STRONG_BENCH_TOTAL_NODES);
    EXPECT_GE(searched, 5);
}

// A fresh engine repeats a search exactly, also after other searches ran
// in the same program.
TEST(SearchBench, FreshEnginesRepeatTheirSearch) {
    const std::vector<BenchLine> set = ReadBenchFile();
    ASSERT_GE(set.size(), 2u);
    BenchLine b = set[1];
    b.depth = 5;
    uint32_t first = 0, second = 0;
    std::string move1, move2;
    BenchSearch(b, &first, &move1);
    BenchSearch(set[0].depth > 4 ? BenchLine{set[0].fen, 4, set[0].name} : set[0], &second, &move2);
    BenchSearch(b, &second, &move2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(move1, move2);
}

// The "bench" command of the program searches the same set and prints the
// pinned total, whatever the configuration of the run says (here: no
// internal iterative deepening, futility pruning on, a small table), and
// leaves the game as it was.
TEST(SearchBench, BenchCommandPrintsThePinnedTotal) {
    TolvaneSession s;
    s.WriteFile("tolvane.ini", "useIID=false\npruning=true\nhash=1\n");
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
    s.Send("xboard");
    s.Send("force");
    s.Send("e4");
    s.Send("bench");
    const std::string total = "Nodes: " + std::to_string(BENCH_TOTAL_NODES) + "  Time: ";
    // A generous ceiling: the whole set runs, under the sanitizers too.
    const auto line = s.WaitForPrefix("Nodes: ", 20 * WAIT_MS);
    ASSERT_TRUE(line.has_value()) << s.Output();
    EXPECT_EQ(s.Lines()[*line].rfind(total, 0), 0u) << s.Lines()[*line];
    EXPECT_NE(s.Lines()[*line].find(" s  NPS: "), std::string::npos) << s.Lines()[*line];
    // One comment line per position came before the total.
    size_t comments = 0;
    for (size_t i = 0; i < *line; i++)
        if (s.Lines()[i].rfind("# ", 0) == 0 && s.Lines()[i].find(" nodes") != std::string::npos) comments++;
    EXPECT_EQ(comments, BenchSetSize);
    // Black to move after 1.e4: twenty replies.
    EXPECT_NE(s.Ask("perft 1").find("Moves: 20  "), std::string::npos);
}

// "bench" names the search it runs: the one in force, or the one named
// after it; a name that is no search gets the usage line and runs nothing.
TEST(SearchBench, BenchCommandRunsEitherSearch) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"search=strong", "hash=1"}));
    ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
    s.Send("xboard");
    auto total = [&](const std::string& command, const char* search) -> std::string {
        s.SetMark();
        s.Send(command);
        const auto line = s.WaitForPrefix("Nodes: ", 20 * WAIT_MS);
        if (!line) return "no total\n" + s.Output();
        std::string named;
        for (size_t i = s.LineMark(); i < *line; i++)
            if (s.Lines()[i].rfind("# Search: ", 0) == 0) named = s.Lines()[i];
        EXPECT_EQ(named, std::string("# Search: ") + search + ".") << command;
        const std::string text = s.Lines()[*line];
        s.SetLineMark(*line + 1);
        return text.substr(0, text.find("  Time: "));
    };
    EXPECT_EQ(total("bench", "strong"), "Nodes: " + std::to_string(STRONG_BENCH_TOTAL_NODES));
    EXPECT_EQ(total("bench classic", "classic"), "Nodes: " + std::to_string(BENCH_TOTAL_NODES));
    EXPECT_EQ(total("bench STRONG", "strong"), "Nodes: " + std::to_string(STRONG_BENCH_TOTAL_NODES));
    EXPECT_EQ(s.Ask("bench fastest"),
              "Usage: bench [depth] [classic|strong], with a depth of 1 to 40 (classic) or 1 to 120 (strong)\n");
}
