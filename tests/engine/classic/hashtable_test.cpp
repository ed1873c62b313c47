// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition table: sizing, probe outcomes, mate scores by ply, the
// replacement rule and the packed move.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "support/testutil.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class HashTableTest : public ::testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<Engine>(); }

    void SetFen(const char* fen) { SetEngineFEN(*engine, fen); }

    // A move record as the generator would fill it.
    SimpleMove MakeMove(const char* from, const char* to, pieceT promotion = EMPTY) {
        SimpleMove m{};
        m.From = Sq(from);
        m.To = Sq(to);
        m.Piece = engine->Worker().searchPos.PieceOn[m.From];
        m.Captured = engine->Worker().searchPos.PieceOn[m.To];
        m.Promotion = promotion;
        return m;
    }

    // The index of the first entry of the pair the search position maps to.
    uint32_t PairIndex() {
        const Position& pos = engine->Worker().searchPos;
        uint32_t key = pos.SideToMove == BLACK ? ~pos.HashKey : pos.HashKey;
        uint32_t size = engine->Worker().hashTableSize;
        uint32_t index = size == 2097152 ? (key & 0x1FFFFF) : key % size;
        return index & ~1u;
    }
    // Entry i (0 or 1) of that pair, as the table holds it.
    HashEntry Entry(int i) { return engine->Worker().ReadHashEntry(PairIndex() + uint32_t(i)); }
    void SetEntry(int i, const HashEntry& e) { engine->Worker().WriteHashEntry(PairIndex() + uint32_t(i), e); }
    // The entry of the pair whose key is the given one (else the second).
    HashEntry EntryWithKey(uint32_t key) { return Entry(0).key == key ? Entry(0) : Entry(1); }

    SearchWorker::probeT Probe(int32_t depth, int32_t* score, SimpleMove* move, bool* single) {
        return engine->Worker().ProbeHash(depth, score, move, single);
    }

    std::unique_ptr<Engine> engine;
};

TEST(HashTableSizing, EntriesForKilobytes) {
    struct Case {
        uint32_t kb;
        uint32_t entries;
    } cases[] = {
        {0, 0},
        {1, 64},
        {3, 192},
        {32, 2048},
        {16 * 1024, 1048576},
        {32 * 1024, 2097152},
        // 4096 megabytes: 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
        {4096 * 1024, 268435456},
        {67108863, 0xFFFFFFC0u},  // the largest size that fits 32 bits
        {0xFFFFFFFFu, 0xFFFFFFC0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::HashEntriesForKilobytes(c.kb), c.entries) << c.kb << " kilobytes";
    }
}

TEST(HashTableSizing, AllocatesWholePairsAndZeroSwitchesOff) {
    Engine engine;
    EXPECT_EQ(engine.NumHashTableEntries(), 2048u);  // the constructor's 32 kilobytes
    engine.SetHashTableKilobytes(1);
    EXPECT_EQ(engine.NumHashTableEntries(), 64u);
    for (uint32_t i = 0; i < 64; i++) EXPECT_EQ(engine.Worker().ReadHashEntry(i).flags, 0);
    engine.SetHashTableKilobytes(16 * 1024);
    EXPECT_EQ(engine.NumHashTableEntries(), 1048576u);
    engine.SetHashTableKilobytes(0);
    EXPECT_EQ(engine.NumHashTableEntries(), 0u);
}

#if !defined(__SANITIZE_ADDRESS__)
// When the memory for the table cannot be had, a smaller working table is
// kept and a comment line says so; nothing crashes.
TEST(HashTableSizing, FallsBackToASmallerTableWhenMemoryIsShort) {
    Engine engine;
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // Room for the running test plus about 256 megabytes.
    unsigned long long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(fscanf(statm, "%llu", &pages), 1);
    fclose(statm);
    rlimit limited = saved;
    limited.rlim_cur = pages * 4096 + (256ull << 20);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limited.rlim_cur) {
        GTEST_SKIP() << "address-space limit already below the test's";
    }
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    testing::internal::CaptureStdout();
    engine.SetHashTableKilobytes(4096 * 1024);  // 4 gigabytes
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);

    const uint32_t n = engine.NumHashTableEntries();
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, 268435456u);
    EXPECT_EQ(n % 64, 0u);
    EXPECT_EQ(out.rfind("# ", 0), 0u) << out;
    EXPECT_NE(out.find(std::to_string(n)), std::string::npos) << out;

    // The smaller table works.
    Position pos;
    pos.StdStart();
    engine.SetPosition(&pos);
    engine.Worker().StoreHash(3, SCORE_EXACT, 25, nullptr, false);
    int32_t score = 0;
    SimpleMove move;
    bool single;
    EXPECT_EQ(engine.Worker().ProbeHash(3, &score, &move, &single), SearchWorker::PROBE_EXACT);
    EXPECT_EQ(score, 25);
}
#endif

TEST_F(HashTableTest, ProbeOutcomesByDepth) {
    SetFen(START_FEN);
    SimpleMove e4 = MakeMove("e2", "e4");
    engine->Worker().StoreHash(5, SCORE_LOWER, 40, &e4, false);

    struct Case {
        int32_t depth;
        SearchWorker::probeT outcome;
    } cases[] = {
        {1, SearchWorker::PROBE_LOWER},   {5, SearchWorker::PROBE_LOWER},       {6, SearchWorker::PROBE_SHALLOW},
        {7, SearchWorker::PROBE_SHALLOW}, {8, SearchWorker::PROBE_TOO_SHALLOW}, {20, SearchWorker::PROBE_TOO_SHALLOW},
    };
    for (const Case& c : cases) {
        int32_t score = -1;
        SimpleMove move{};
        bool single = true;
        EXPECT_EQ(Probe(c.depth, &score, &move, &single), c.outcome) << "depth " << c.depth;
        // The move and the single-reply mark come with every outcome of a hit.
        EXPECT_EQ(move.From, Sq("e2"));
        EXPECT_EQ(move.To, Sq("e4"));
        EXPECT_EQ(move.Promotion, EMPTY);
        EXPECT_EQ(move.Piece, WP);
        EXPECT_FALSE(single);
        if (c.outcome == SearchWorker::PROBE_LOWER) {
            EXPECT_EQ(score, 40);
        }
    }
}

TEST_F(HashTableTest, KindsAndSingleReplyMark) {
    struct Case {
        int kind;
        bool single;
        SearchWorker::probeT outcome;
    } cases[] = {
        {SCORE_EXACT, false, SearchWorker::PROBE_EXACT},
        {SCORE_LOWER, false, SearchWorker::PROBE_LOWER},
        {SCORE_UPPER, false, SearchWorker::PROBE_UPPER},
        // A single-reply entry deep enough gives its move but not its score.
        {SCORE_EXACT, true, SearchWorker::PROBE_TOO_SHALLOW},
        {SCORE_UPPER, true, SearchWorker::PROBE_TOO_SHALLOW},
    };
    for (const Case& c : cases) {
        SetUp();
        SetFen(START_FEN);
        engine->Worker().StoreHash(4, c.kind, -70, nullptr, c.single);
        int32_t score = 0;
        SimpleMove move{};
        bool single = !c.single;
        EXPECT_EQ(Probe(4, &score, &move, &single), c.outcome) << c.kind << " " << c.single;
        EXPECT_EQ(single, c.single);
        EXPECT_EQ(move.From, NO_SQUARE);  // stored without a move
        if (!c.single) {
            EXPECT_EQ(score, -70);
        }
    }
}

TEST_F(HashTableTest, EntryLayout) {
    SetFen("4k3/1P6/8/8/8/8/8/R3K2R w KQ - 0 1");
    SimpleMove promo = MakeMove("b7", "b8", KNIGHT);
    engine->Worker().StoreHash(9, SCORE_UPPER, 123, &promo, true);
    HashEntry e = EntryWithKey(engine->Worker().searchPos.HashKey);
    EXPECT_EQ(e.key, engine->Worker().searchPos.HashKey);
    EXPECT_EQ(e.lock, engine->Worker().searchPos.PawnHashKey);
    EXPECT_EQ(e.score, 123);
    EXPECT_EQ(e.move, Sq("b7") * 1024 + Sq("b8") * 16 + KNIGHT);
    EXPECT_EQ(e.depth, 9);
    EXPECT_EQ(e.flags, 3 * 16 + 0 * 8 + 4 + SCORE_UPPER);  // castling KQ, white, single reply
    EXPECT_EQ(e.age, engine->Worker().hashAge);
    EXPECT_EQ(e.enPassant, NO_SQUARE);

    int32_t score;
    SimpleMove move{};
    bool single;
    Probe(9, &score, &move, &single);
    EXPECT_EQ(move.From, Sq("b7"));
    EXPECT_EQ(move.To, Sq("b8"));
    EXPECT_EQ(move.Promotion, KNIGHT);
    EXPECT_EQ(move.Piece, WP);

    // Black to move: the key is complemented and the side bit set.
    SetFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    engine->Worker().StoreHash(2, SCORE_EXACT, 0, nullptr, false);
    e = EntryWithKey(~engine->Worker().searchPos.HashKey);
    EXPECT_EQ(e.key, ~engine->Worker().searchPos.HashKey);
    EXPECT_EQ(e.flags, 8 + SCORE_EXACT);
    EXPECT_EQ(e.move, 0);
}

// Mate scores are stored relative to the position and read relative to
// the root of the probing search.
TEST_F(HashTableTest, MateScoresFollowThePly) {
    struct Case {
        int32_t score;
        uint32_t storePly;
        int32_t stored;
        uint32_t probePly;
        int32_t read;
    } cases[] = {
        {32000 - 10, 4, 32000 - 6, 2, 32000 - 8},
        {-(32000 - 10), 4, -(32000 - 6), 2, -(32000 - 8)},
        {31961, 3, 31964, 0, 31964},
        {31960, 5, 31960, 1, 31960},  // not a mate score
        {-31960, 5, -31960, 1, -31960},
        {250, 7, 250, 1, 250},
    };
    for (const Case& c : cases) {
        SetUp();
        SetFen(START_FEN);
        engine->Worker().ply = c.storePly;
        engine->Worker().StoreHash(6, SCORE_EXACT, c.score, nullptr, false);
        EXPECT_EQ(EntryWithKey(engine->Worker().searchPos.HashKey).score, c.stored) << c.score;
        engine->Worker().ply = c.probePly;
        int32_t score = 0;
        SimpleMove move;
        bool single;
        ASSERT_EQ(Probe(6, &score, &move, &single), SearchWorker::PROBE_EXACT);
        EXPECT_EQ(score, c.read) << c.score;
    }
}

// Only the same placement with the same side to move, castling rights and
// en passant square hits.
TEST_F(HashTableTest, NoHitAcrossSideCastlingOrEnPassant) {
    const char* stored = "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3";
    const char* others[] = {
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3",  // other side
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQk e3 0 3",  // castling
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b - e3 0 3",    // castling
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3",  // en passant
    };
    for (const char* other : others) {
        SetUp();
        SetFen(stored);
        engine->Worker().StoreHash(3, SCORE_EXACT, 10, nullptr, false);
        int32_t score;
        SimpleMove move;
        bool single;
        ASSERT_EQ(Probe(3, &score, &move, &single), SearchWorker::PROBE_EXACT);
        SetFen(other);
        EXPECT_EQ(Probe(3, &score, &move, &single), SearchWorker::PROBE_NONE) << other;
        EXPECT_EQ(move.From, NO_SQUARE);
    }
}

TEST_F(HashTableTest, SamePositionUpdates) {
    SetFen(START_FEN);
    SimpleMove e4 = MakeMove("e2", "e4");
    SimpleMove d4 = MakeMove("d2", "d4");
    int32_t score;
    SimpleMove move{};
    bool single;

    // An upper bound of the same depth does not overwrite an exact entry.
    engine->Worker().StoreHash(5, SCORE_EXACT, 30, &e4, false);
    engine->Worker().StoreHash(5, SCORE_UPPER, -20, nullptr, false);
    EXPECT_EQ(Probe(5, &score, &move, &single), SearchWorker::PROBE_EXACT);
    EXPECT_EQ(score, 30);
    // Nor does a lower bound; an exact result of the same depth does.
    engine->Worker().StoreHash(5, SCORE_LOWER, 60, &d4, false);
    EXPECT_EQ(Probe(5, &score, &move, &single), SearchWorker::PROBE_EXACT);
    engine->Worker().StoreHash(5, SCORE_EXACT, 15, &d4, false);
    EXPECT_EQ(Probe(5, &score, &move, &single), SearchWorker::PROBE_EXACT);
    EXPECT_EQ(score, 15);
    EXPECT_EQ(move.From, Sq("d2"));
    // A deeper store of any kind overwrites.
    engine->Worker().StoreHash(6, SCORE_UPPER, -5, nullptr, false);
    EXPECT_EQ(Probe(6, &score, &move, &single), SearchWorker::PROBE_UPPER);
    EXPECT_EQ(score, -5);
    EXPECT_EQ(move.From, NO_SQUARE);

    // A shallower search adds its move to an entry that has none, without
    // touching score or depth; a second shallower move changes nothing.
    engine->Worker().StoreHash(2, SCORE_EXACT, 99, &e4, false);
    EXPECT_EQ(Probe(6, &score, &move, &single), SearchWorker::PROBE_UPPER);
    EXPECT_EQ(score, -5);
    EXPECT_EQ(move.From, Sq("e2"));
    engine->Worker().StoreHash(3, SCORE_LOWER, 99, &d4, false);
    EXPECT_EQ(Probe(6, &score, &move, &single), SearchWorker::PROBE_UPPER);
    EXPECT_EQ(move.From, Sq("e2"));
    EXPECT_EQ(score, -5);
}

// The replacement rule between two occupied entries of other positions:
// entries of earlier game positions go first, then the shallower one (the
// second on equal depth).
TEST_F(HashTableTest, ReplacementChoosesAgeThenDepth) {
    struct Case {
        const char* name;
        int depth0;
        bool old0;
        int depth1;
        bool old1;
        int replaced;  // 0, 1
    } cases[] = {
        {"shallower first, both current", 3, false, 5, false, 0},
        {"shallower second, both current", 7, false, 5, false, 1},
        {"equal depth, both current", 4, false, 4, false, 1},
        {"shallower old", 3, true, 5, false, 0},
        {"deeper old, shallower current", 3, false, 5, true, 1},
        {"both old", 8, true, 5, true, 1},
        {"first empty", -1, false, 5, false, 0},
        {"second empty", 9, false, -1, false, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        SetFen(START_FEN);
        const int depths[2] = {c.depth0, c.depth1};
        const bool olds[2] = {c.old0, c.old1};
        for (int i = 0; i < 2; i++) {
            HashEntry e{};
            if (depths[i] >= 0) {    // else empty
                e.key = 0x1234 + i;  // some other position
                e.lock = 0x5678;
                e.depth = uint8_t(depths[i]);
                e.flags = SCORE_EXACT;
                e.age = uint8_t(engine->Worker().hashAge + (olds[i] ? 1 : 0));
            }
            SetEntry(i, e);
        }
        engine->Worker().StoreHash(2, SCORE_LOWER, 11, nullptr, false);
        const int other = 1 - c.replaced;
        EXPECT_EQ(Entry(c.replaced).key, engine->Worker().searchPos.HashKey) << c.name;
        EXPECT_EQ(Entry(c.replaced).depth, 2) << c.name;
        if (depths[other] >= 0) {
            EXPECT_EQ(Entry(other).key, uint32_t(0x1234 + other)) << c.name;
        } else {
            EXPECT_EQ(Entry(other).flags, 0) << c.name;
        }
    }
}

// A position is found in either entry of its pair; an entry with the same
// key but another pawn key is another position.
TEST_F(HashTableTest, EitherEntryOfThePair) {
    SetFen(START_FEN);
    HashEntry first{};
    first.key = 0xABCD;
    first.flags = SCORE_EXACT;
    first.age = engine->Worker().hashAge;
    first.depth = 1;
    SetEntry(0, first);
    engine->Worker().StoreHash(4, SCORE_EXACT, 7, nullptr, false);
    EXPECT_EQ(Entry(1).key, engine->Worker().searchPos.HashKey);
    int32_t score;
    SimpleMove move;
    bool single;
    EXPECT_EQ(Probe(4, &score, &move, &single), SearchWorker::PROBE_EXACT);
    EXPECT_EQ(score, 7);

    // Same key in the first entry but a different lock: the probe takes that
    // entry and misses; the store does not treat it as the same position.
    first.key = engine->Worker().searchPos.HashKey;
    first.lock = ~engine->Worker().searchPos.PawnHashKey;
    SetEntry(0, first);
    EXPECT_EQ(Probe(4, &score, &move, &single), SearchWorker::PROBE_NONE);
    engine->Worker().StoreHash(9, SCORE_UPPER, 1, nullptr, false);
    EXPECT_EQ(Entry(0).lock, ~engine->Worker().searchPos.PawnHashKey);
    EXPECT_EQ(Entry(1).depth, 9);
}

TEST_F(HashTableTest, IndexMaskAndModulo) {
    SetFen(START_FEN);
    const uint32_t key = engine->Worker().searchPos.HashKey;
    for (uint32_t kb : {3u, 32u * 1024u}) {
        engine->SetHashTableKilobytes(kb);
        const uint32_t size = engine->NumHashTableEntries();
        const uint32_t expected = (size == 2097152 ? (key & 0x1FFFFF) : key % size) & ~1u;
        engine->Worker().StoreHash(1, SCORE_EXACT, 3, nullptr, false);
        const bool atPair = engine->Worker().ReadHashEntry(expected).key == key ||
                            engine->Worker().ReadHashEntry(expected + 1).key == key;
        EXPECT_TRUE(atPair) << kb;
    }
}

TEST_F(HashTableTest, SwitchedOffTableNeverHits) {
    SetFen(START_FEN);
    engine->SetHashTableKilobytes(0);
    SimpleMove e4 = MakeMove("e2", "e4");
    engine->Worker().StoreHash(5, SCORE_EXACT, 30, &e4, false);
    int32_t score;
    SimpleMove move{};
    bool single = true;
    EXPECT_EQ(Probe(1, &score, &move, &single), SearchWorker::PROBE_NONE);
    EXPECT_EQ(move.From, NO_SQUARE);
    EXPECT_FALSE(single);
}

}  // namespace

namespace {

// A stopped search unwinds with window bounds, and the window edges are no
// scores: neither may reach the table, or a later search reads scores past a
// mate (an upper bound of -32001 stored at ply 24 reads back as -32025).
TEST_F(HashTableTest, StoppedSearchesAndWindowEdgesAreNotStored) {
    SetFen(START_FEN);
    SimpleMove e4 = MakeMove("e2", "e4");
    int32_t score;
    SimpleMove move{};
    bool single;
    engine->Worker().ply = 24;
    engine->Worker().StoreHash(5, SCORE_UPPER, -32001, nullptr, false);
    engine->Worker().StoreHash(5, SCORE_LOWER, 32001, &e4, false);
    engine->Worker().isOutOfTime = true;
    engine->Worker().StoreHash(5, SCORE_EXACT, 40, &e4, false);
    engine->Worker().isOutOfTime = false;
    engine->Worker().ply = 0;
    EXPECT_EQ(Probe(1, &score, &move, &single), SearchWorker::PROBE_NONE);
    EXPECT_EQ(Entry(0).flags & 7, 0);
    EXPECT_EQ(Entry(1).flags & 7, 0);

    // Real mate scores are kept.
    engine->Worker().ply = 24;
    engine->Worker().StoreHash(5, SCORE_UPPER, 24 - 32000, nullptr, false);
    engine->Worker().ply = 0;
    EXPECT_EQ(Probe(1, &score, &move, &single), SearchWorker::PROBE_UPPER);
    EXPECT_EQ(score, -32000);
}

// The same position searched again after a search stopped by input gives
// a score within the mate range (the stored window edges once surfaced as
// -32029 here).
TEST(HashTableStop, SearchAfterAStoppedSearchStaysWithinMateScores) {
    static uint32_t calls, limit;
    Engine engine;
    Position pos;
    ASSERT_EQ(SetFEN(pos, "k6r/8/8/8/8/2q5/8/K7 w - - 0 1"), OK);
    engine.SetPosition(&pos);
    SearchRequest request;
    request.callback = [](Engine*, void*) { return ++calls >= limit; };
    MoveList list;
    for (uint32_t stopAt : {50u, 100u}) {
        calls = 0;
        limit = stopAt;
        engine.Worker().searchPos.GenerateMoves(&list);
        int32_t score = engine.Think(&list, request);
        EXPECT_GE(score, -32000) << stopAt;
        EXPECT_LE(score, 32000) << stopAt;
    }
}

}  // namespace
