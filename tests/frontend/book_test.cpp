// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The book file format, loading with its corruption reports, and the
// weighted choice of book moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "board/movelist.h"
#include "board/position.h"
#include "frontend/book.h"
#include "frontend/book_fixture.h"
#include "frontend/misc.h"
#include "support/testutil.h"

namespace {

// Everything a stream holds, from its start.
Bytes StreamBytes(FILE* fp) {
    Bytes b;
    rewind(fp);
    for (int c; (c = getc(fp)) != EOF;) b.push_back(uint8_t(c));
    return b;
}

// A stream holding the given bytes, positioned at its start.
FILE* StreamOf(const Bytes& bytes) {
    FILE* fp = tmpfile();
    for (uint8_t b : bytes) putc(b, fp);
    rewind(fp);
    return fp;
}

// ---- Byte routines

TEST(BookFileRoutines, CompactIntegersHaveTheDocumentedBytes) {
    const struct {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {4000000000u, {0x80, 0xD0, 0xAC, 0xF3, 0x0E}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& c : cases) {
        FILE* fp = tmpfile();
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(writeCompactUint(fp, c.value), 0);
        EXPECT_EQ(StreamBytes(fp), c.bytes) << c.value;
        rewind(fp);
        uint32_t back = 12345;
        EXPECT_TRUE(readCompactUint(fp, back));
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(getc(fp), EOF) << "reader took the wrong number of bytes for " << c.value;
        fclose(fp);
    }
}

TEST(BookFileRoutines, FourByteValuesAreBigEndianAndTheTagKeepsItsZero) {
    FILE* fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(writeString(fp, "TBK", 4), 0);
    EXPECT_EQ(writeFourBytes(fp, 0x01020304u), 0);
    EXPECT_EQ(writeFourBytes(fp, 0xFEDCBA98u), 0);
    EXPECT_EQ(StreamBytes(fp), (Bytes{'T', 'B', 'K', 0, 1, 2, 3, 4, 0xFE, 0xDC, 0xBA, 0x98}));
    rewind(fp);
    char tag[4];
    uint32_t a = 0, b = 0;
    EXPECT_TRUE(readString(fp, tag, 4));
    EXPECT_TRUE(readFourBytes(fp, a));
    EXPECT_TRUE(readFourBytes(fp, b));
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(b, 0xFEDCBA98u);
    EXPECT_FALSE(readFourBytes(fp, a));
    fclose(fp);
}

TEST(BookFileRoutines, ReadersReportAValueCutShortByTheEnd) {
    uint32_t v;
    char text[4];
    const struct {
        Bytes bytes;
        int reader;  // 0 four bytes, 1 compact, 2 string of 4
    } cases[] = {
        {{}, 0}, {{1, 2, 3}, 0}, {{}, 1}, {{0x80}, 1}, {{0xFF, 0xFF, 0xFF, 0xFF}, 1}, {{'T', 'B', 'K'}, 2},
    };
    for (const auto& c : cases) {
        FILE* fp = StreamOf(c.bytes);
        bool ok = c.reader == 0   ? readFourBytes(fp, v)
                  : c.reader == 1 ? readCompactUint(fp, v)
                                  : readString(fp, text, 4);
        EXPECT_FALSE(ok) << "reader " << c.reader << " on " << c.bytes.size() << " bytes";
        fclose(fp);
    }
}

// A damaged file may hold a compact integer of more than five bytes; the
// bits beyond 32 are dropped instead of being shifted out of range.
TEST(BookFileRoutines, OverlongCompactIntegerKeepsItsLowBits) {
    FILE* fp = StreamOf({0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F, 0x09});
    uint32_t v = 0;
    EXPECT_TRUE(readCompactUint(fp, v));
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(getc(fp), 0x09);
    fclose(fp);
}

TEST(BookFileRoutines, WritersReportAFailedWrite) {
    FILE* fp = fopen("/dev/full", "wb");
    if (fp == nullptr) GTEST_SKIP() << "no /dev/full";
    setvbuf(fp, nullptr, _IONBF, 0);
    EXPECT_EQ(writeString(fp, "TBK", 4), ERROR_FILE_WRITE);
    EXPECT_EQ(writeFourBytes(fp, 7), ERROR_FILE_WRITE);
    EXPECT_EQ(writeCompactUint(fp, 300), ERROR_FILE_WRITE);
    fclose(fp);
}

// ---- Sort order

TEST(BookEntryOrder, PawnHashThenKeyThenFrequencyAllUnsigned) {
    const struct {
        BookEntry a, b;
        int sign;
    } cases[] = {
        {{5, 1, 1, nullptr}, {5, 2, 1, nullptr}, -1},
        {{5, 0x80000000u, 1, nullptr}, {5, 1, 1, nullptr}, 1},  // unsigned pawn hash
        {{1, 7, 1, nullptr}, {0xFFFFFFFFu, 6, 1, nullptr}, 1},  // pawn hash decides first
        {{1, 7, 1, nullptr}, {2, 7, 1, nullptr}, -1},
        {{0xFFFFFFFFu, 7, 1, nullptr}, {2, 7, 1, nullptr}, 1},  // unsigned key
        {{3, 7, 10, nullptr}, {3, 7, 20, nullptr}, -1},
        {{3, 7, 20, nullptr}, {3, 7, 10, nullptr}, 1},
        {{3, 7, 0, nullptr}, {3, 7, 0xF0000000u, nullptr}, -1},  // large frequencies
        {{3, 7, 0xF0000000u, nullptr}, {3, 7, 1, nullptr}, 1},
        {{3, 7, 9, nullptr}, {3, 7, 9, nullptr}, 0},
    };
    for (const auto& c : cases) {
        int32_t r = compareBookEntries(c.a, c.b);
        int sign = r < 0 ? -1 : r > 0 ? 1 : 0;
        EXPECT_EQ(sign, c.sign) << c.a.PawnHash << "/" << c.a.Key << "/" << c.a.Frequency << " vs " << c.b.PawnHash
                                << "/" << c.b.Key << "/" << c.b.Frequency;
    }
}

// ---- Loading and lookup

class BookLoadTest : public BookTest {
protected:
    // A book file of the entries, in the given order, announcing `count`
    // entries (the real number by default).
    Bytes BookBytes(const std::vector<BookEntry>& entries, int64_t count = -1) {
        FILE* fp = tmpfile();
        writeString(fp, "TBK", 4);
        writeFourBytes(fp, count < 0 ? uint32_t(entries.size()) : uint32_t(count));
        uint32_t previous = 0;
        for (const BookEntry& e : entries) {
            writeCompactUint(fp, e.PawnHash - previous);
            writeFourBytes(fp, e.Key);
            writeCompactUint(fp, e.Frequency);
            previous = e.PawnHash;
        }
        Bytes b = StreamBytes(fp);
        fclose(fp);
        return b;
    }
    // The entry of the position after the moves.
    static BookEntry Entry(const char* moves, uint32_t frequency) {
        BookPosition p = PositionAfter(moves);
        return {p.key, p.pawnHash, frequency, nullptr};
    }
    static std::vector<BookEntry> Sorted(std::vector<BookEntry> v) {
        std::sort(v.begin(), v.end(),
                  [](const BookEntry& a, const BookEntry& b) { return compareBookEntries(a, b) < 0; });
        return v;
    }
    uint32_t Load(const Bytes& bytes, std::string& printed) {
        WriteBytes("book.tbk", bytes);
        testing::internal::CaptureStdout();
        uint32_t n = readBook(Path("book.tbk").c_str());
        printed = testing::internal::GetCapturedStdout();
        return n;
    }
    std::string CorruptHeader() const {
        return "# Opening book file (" + Path("book.tbk") + ") has a corrupt header.\n";
    }
    std::string CorruptData() const { return "# Opening book file (" + Path("book.tbk") + ") has corrupt data.\n"; }

    // How often each move is chosen from the start position in n draws.
    std::map<std::string, int> Draws(int n, unsigned seed) {
        srand(seed);
        std::map<std::string, int> seen;
        Position pos;
        pos.StdStart();
        for (int i = 0; i < n; i++) seen[BookMove(pos)]++;
        return seen;
    }
};

TEST_F(BookLoadTest, MissingFileGivesAnEmptyBookSilently) {
    std::string printed;
    Load(BookBytes({Entry("e4", 5)}), printed);
    ASSERT_EQ(bookEntryCount(), 1u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(readBook(Path("absent.tbk").c_str()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bookEntryCount(), 0u);
    Position pos;
    pos.StdStart();
    EXPECT_EQ(BookMove(pos), "");
}

TEST_F(BookLoadTest, BadTagsAreReportedAsACorruptHeader) {
    const Bytes good = BookBytes({Entry("e4", 5)});
    std::vector<Bytes> bad;
    for (size_t i = 0; i < 4; i++) {  // each tag byte replaced, the zero byte included
        Bytes b = good;
        b[i] = uint8_t(b[i] + 1);
        bad.push_back(b);
    }
    Bytes lower = good;
    lower[0] = 't', lower[1] = 'b', lower[2] = 'k';
    bad.push_back(lower);
    bad.push_back({});
    bad.push_back({'T', 'B'});
    for (const Bytes& b : bad) {
        std::string printed;
        Load(good, printed);
        EXPECT_EQ(Load(b, printed), 0u);
        EXPECT_EQ(printed, CorruptHeader()) << b.size() << " bytes";
        EXPECT_EQ(bookEntryCount(), 0u) << "the old book must be gone";
    }
}

TEST_F(BookLoadTest, AnEmptyBookIsValid) {
    std::string printed;
    EXPECT_EQ(Load({'T', 'B', 'K', 0, 0, 0, 0, 0}, printed), 0u);
    EXPECT_EQ(printed, "");
}

TEST_F(BookLoadTest, ATagWithoutCountIsCorruptData) {
    std::string printed;
    EXPECT_EQ(Load({'T', 'B', 'K', 0}, printed), 0u);
    EXPECT_EQ(printed, CorruptData());
    EXPECT_EQ(Load({'T', 'B', 'K', 0, 0, 0}, printed), 0u);
    EXPECT_EQ(printed, CorruptData());
}

// A count far beyond what the file holds must not make the loader allocate
// for it; the file does not read whole, so it gives no book at all, not the
// entries before the damage.
TEST_F(BookLoadTest, ACountLargerThanTheFileGivesNoBook) {
    for (uint32_t count : {3u, 1000000u, 0xFFFFFFFFu}) {
        std::string printed;
        EXPECT_EQ(Load(BookBytes(Sorted({Entry("e4", 3), Entry("d4", 1)}), count), printed), 0u) << count;
        EXPECT_EQ(printed, CorruptData()) << count;
        EXPECT_EQ(bookEntryCount(), 0u) << count;
    }
}

TEST_F(BookLoadTest, ATruncatedLastEntryGivesNoBook) {
    const std::vector<BookEntry> entries = Sorted({Entry("e4", 3), Entry("d4", 300), Entry("c4", 200)});
    const Bytes full = BookBytes(entries);
    const Bytes twoOnly = BookBytes({entries[0], entries[1]});
    // Every cut inside the third entry, from its first byte to its last.
    for (size_t cut = twoOnly.size(); cut < full.size(); cut++) {
        Bytes b(full.begin(), full.begin() + long(cut));
        std::string printed;
        EXPECT_EQ(Load(b, printed), 0u) << "cut at " << cut;
        EXPECT_EQ(printed, CorruptData());
    }
    std::string printed;
    EXPECT_EQ(Load(full, printed), 3u);
    EXPECT_EQ(printed, "");
}

TEST_F(BookLoadTest, ASinglePositionInTheBookIsAlwaysChosen) {
    std::string printed;
    ASSERT_EQ(Load(BookBytes({Entry("e4", 10)}), printed), 1u);
    Position pos;
    pos.StdStart();
    PositionSnapshot before = Snapshot(pos);
    for (unsigned seed = 1; seed <= 200; seed++) {
        srand(seed);
        ASSERT_EQ(BookMove(pos), "e4") << "seed " << seed;
    }
    EXPECT_EQ(Snapshot(pos), before) << "lookupBook must restore the position";
    EXPECT_EQ(CheckConsistency(pos), "");
}

TEST_F(BookLoadTest, ChoicesFollowTheFrequencies) {
    std::string printed;
    ASSERT_EQ(Load(BookBytes(Sorted({Entry("e4", 600), Entry("d4", 300), Entry("c4", 100)})), printed), 3u);
    const int n = 20000;
    std::map<std::string, int> seen = Draws(n, 12345);
    EXPECT_EQ(seen.size(), 3u) << "only book moves are chosen";
    EXPECT_NEAR(seen["e4"] / double(n), 0.6, 0.02);
    EXPECT_NEAR(seen["d4"] / double(n), 0.3, 0.02);
    EXPECT_NEAR(seen["c4"] / double(n), 0.1, 0.02);
}

// Equal positions are kept as separate entries; the one found is the last in
// the file, which by the sort order has the highest frequency.
TEST_F(BookLoadTest, OfEqualEntriesTheLastInTheFileCounts) {
    std::string printed;
    ASSERT_EQ(Load(BookBytes(Sorted({Entry("e4", 5), Entry("e4", 50), Entry("d4", 50)})), printed), 3u);
    const int n = 10000;
    std::map<std::string, int> seen = Draws(n, 99);
    EXPECT_NEAR(seen["e4"] / double(n), 0.5, 0.03) << "the weight 5 entry was used";
}

TEST_F(BookLoadTest, TheBookIsSilentFromMoveThirtyOne) {
    std::string printed;
    ASSERT_EQ(Load(BookBytes(Sorted({Entry("e4", 10), Entry("e4 e5", 10)})), printed), 2u);
    const struct {
        const char* fen;
        const char* move;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 30", "e4"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 30", "e5"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 31", ""},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 31", ""},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 200", ""},
    };
    for (const auto& c : cases) {
        Position pos;
        ASSERT_EQ(SetFEN(pos, c.fen), 0) << c.fen;
        EXPECT_EQ(BookMove(pos), c.move) << c.fen;
    }
}

// A position counts only when key and pawn hash both match, and the key of a
// position with Black to move is complemented.
TEST_F(BookLoadTest, OnlyTheFullIdentityOfAPositionIsAHit) {
    BookPosition e4 = PositionAfter("e4");
    const struct {
        BookEntry entry;
        const char* what;
    } misses[] = {
        {{e4.key, e4.pawnHash + 1, 10, nullptr}, "same key, other pawn hash"},
        {{e4.key, e4.pawnHash ^ 0x80000000u, 10, nullptr}, "same key, other pawn hash"},
        {{~e4.key, e4.pawnHash, 10, nullptr}, "key not complemented for Black to move"},
        {{e4.key ^ 0x10000u, e4.pawnHash, 10, nullptr}, "same bucket, other key"},
    };
    for (const auto& m : misses) {
        std::string printed;
        ASSERT_EQ(Load(BookBytes({m.entry}), printed), 1u);
        Position pos;
        pos.StdStart();
        EXPECT_EQ(BookMove(pos), "") << m.what;
    }
}

// Many entries sharing a bucket with the real one: the chain is walked to it.
TEST_F(BookLoadTest, ChainsOfOneBucketAreSearchedToTheMatch) {
    BookEntry real = Entry("Nf3", 10);
    std::vector<BookEntry> entries;
    for (uint32_t i = 1; i <= 50; i++) entries.push_back({real.Key ^ (i << 16), real.PawnHash + i, 1000, nullptr});
    entries.push_back(real);
    for (uint32_t i = 51; i <= 100; i++) entries.push_back({real.Key ^ (i << 16), real.PawnHash - i, 1000, nullptr});
    std::string printed;
    ASSERT_EQ(Load(BookBytes(Sorted(entries)), printed), 101u);
    Position pos;
    pos.StdStart();
    srand(3);
    for (int i = 0; i < 50; i++) ASSERT_EQ(BookMove(pos), "Nf3");
}

// A position with 218 legal moves: the book move near the end of the list is
// still found and returned by its index.
TEST_F(BookLoadTest, LongMoveListsAreWeighedWhole) {
    Position pos;
    ASSERT_EQ(SetFEN(pos, "3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1"), 0);
    MoveList list;
    pos.GenerateMoves(&list);
    ASSERT_EQ(list.Size(), 218u);
    for (uint32_t target : {150u, 217u}) {
        SimpleMove m = list.Get(target);
        pos.DoSimpleMove(m);
        BookEntry e = {~pos.HashValue(), pos.PawnHashValue(), 5, nullptr};
        pos.UndoSimpleMove(m);
        std::string printed;
        ASSERT_EQ(Load(BookBytes({e}), printed), 1u);
        EXPECT_EQ(lookupBook(pos, list), int32_t(target));
    }
}

}  // namespace

namespace {

// Frequencies whose total passes 32 bits: the book stays on, and both
// moves are drawn (the sum is kept in 64 bits, so it neither wraps to 0
// nor to a small number that would favour one move).
TEST_F(BookLoadTest, FrequencyTotalsBeyondThirtyTwoBitsKeepTheBook) {
    std::string printed;
    for (uint32_t second : {0x80000000u, 0xFFFFFFFFu}) {
        ASSERT_EQ(Load(BookBytes(Sorted({Entry("e4", 0x80000000u), Entry("d4", second)})), printed), 2u);
        std::map<std::string, int> seen = Draws(400, 7);
        EXPECT_EQ(seen.count(""), 0u) << "the book was switched off";
        EXPECT_GT(seen["e4"], 100) << second;
        EXPECT_GT(seen["d4"], 100) << second;
    }
}

}  // namespace
