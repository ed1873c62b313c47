// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The book maker: text lines of moves in, a byte-exact book file out, with
// its per-line error reports and summary lines.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/position.h"
#include "frontend/book.h"
#include "frontend/book_fixture.h"
#include "frontend/misc.h"
#include "support/testutil.h"

namespace {

class BookMakerTest : public BookTest {
protected:
    // Runs the book maker on a text file in the scratch directory and
    // returns what it printed.
    std::string Make(const std::string& name, const std::string& text) {
        WriteText(name, text);
        return MakeFrom(Path(name));
    }
    std::string MakeFrom(const std::string& path) {
        testing::internal::CaptureStdout();
        makeBook(path.c_str());
        return testing::internal::GetCapturedStdout();
    }
    std::string Summary(const std::string& in, uint32_t n) const {
        return "# Read " + std::to_string(n) + " positions from " + Path(in) + "\n# Wrote " + std::to_string(n) +
               " positions to " + bookOutputName(Path(in).c_str()) + "\n";
    }

    // The records of a book file, decoded with the book's own readers.
    std::vector<BookEntry> Decode(const std::string& name) {
        std::vector<BookEntry> v;
        FILE* fp = fopen(Path(name).c_str(), "rb");
        EXPECT_NE(fp, nullptr);
        if (fp == nullptr) return v;
        char tag[4];
        uint32_t count = 0, pawn = 0;
        EXPECT_TRUE(readString(fp, tag, 4));
        EXPECT_TRUE(readFourBytes(fp, count));
        for (uint32_t i = 0; i < count; i++) {
            uint32_t diff = 0, key = 0, freq = 0;
            const bool read = readCompactUint(fp, diff) && readFourBytes(fp, key) && readCompactUint(fp, freq);
            EXPECT_TRUE(read) << "record " << i << " of " << count;
            if (!read) break;  // a short file: no made-up records after it
            pawn += diff;
            v.push_back({key, pawn, freq, nullptr});
        }
        EXPECT_EQ(getc(fp), EOF) << "bytes after the last record";
        fclose(fp);
        return v;
    }
};

TEST(BookOutputName, TheSuffixIsReplacedByTbk) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"games.txt", "games.tbk"},
        {"book", "book.tbk"},
        {"lines.v2.txt", "lines.v2.tbk"},
        {"dir/book.txt", "dir/book.tbk"},
        {"/tmp/a b/my book.pgn", "/tmp/a b/my book.tbk"},
        // A '.' in the directory part is not a suffix.
        {"../book", "../book.tbk"},
        {"./book", "./book.tbk"},
        {"a.dir/book", "a.dir/book.tbk"},
        {"book.", "book.tbk"},
    };
    for (const auto& c : cases) EXPECT_EQ(bookOutputName(c.in), c.out) << c.in;
}

// The bytes of a four-record book, checked against the hand-computed
// encodings of the pawn-hash differences and frequencies. All four positions
// keep the starting pawns, so after the first record the differences are 0.
TEST_F(BookMakerTest, BytesOfASmallBookAreExact) {
    std::string printed = Make("small.txt",
                               "127 1.Nf3\n"
                               "128 1.Nc3\n"
                               "300 1.Nf3 Nf6\n"
                               "4000000000 1.Nc3 Nc6\n");
    EXPECT_EQ(printed, Summary("small.txt", 4));

    struct Rec {
        uint32_t key;
        Bytes freq;
    };
    std::vector<Rec> recs = {
        {PositionAfter("Nf3").key, {0x7F}},
        {PositionAfter("Nc3").key, {0x80, 0x01}},
        {PositionAfter("Nf3 Nf6").key, {0xAC, 0x02}},
        {PositionAfter("Nc3 Nc6").key, {0x80, 0xD0, 0xAC, 0xF3, 0x0E}},
    };
    std::sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
    const uint32_t pawn = PositionAfter("Nf3").pawnHash;
    ASSERT_EQ(pawn, StartPawnHashKey);

    // The first pawn-hash difference is the pawn hash itself: seven bits a byte.
    Bytes firstDiff;
    for (uint32_t v = pawn; v >= 128; v >>= 7) firstDiff.push_back(uint8_t(0x80 | (v & 0x7F)));
    firstDiff.push_back(uint8_t(pawn >> (7 * firstDiff.size())));

    Bytes expected = {'T', 'B', 'K', 0, 0, 0, 0, 4};
    for (size_t i = 0; i < recs.size(); i++) {
        Append(expected, i == 0 ? firstDiff : Bytes{0x00});
        Append(expected, BigEndian(recs[i].key));
        Append(expected, recs[i].freq);
    }
    EXPECT_EQ(ReadBytes("small.tbk"), expected);
}

TEST_F(BookMakerTest, OneLineBookAlwaysPlaysItsMove) {
    ASSERT_EQ(Make("one.txt", "10 1.e4\n"), Summary("one.txt", 1));
    std::vector<BookEntry> recs = Decode("one.tbk");
    ASSERT_EQ(recs.size(), 1u);
    BookPosition e4 = PositionAfter("e4");
    EXPECT_EQ(recs[0].Key, e4.key);
    EXPECT_EQ(recs[0].Key, ~PositionAfter("").key ^ HashKeys[WP][Sq("e2")] ^ HashKeys[WP][Sq("e4")])
        << "Black to move after 1.e4: the key is complemented";
    EXPECT_EQ(recs[0].PawnHash, e4.pawnHash);
    EXPECT_EQ(recs[0].Frequency, 10u);

    ASSERT_EQ(readBook(Path("one.tbk").c_str()), 1u);
    Position pos;
    pos.StdStart();
    for (unsigned seed = 0; seed < 50; seed++) {
        srand(seed);
        EXPECT_EQ(BookMove(pos), "e4");
    }
}

TEST_F(BookMakerTest, TheBookInMemoryIsLeftAlone) {
    ASSERT_EQ(Make("d4.txt", "10 1.d4\n"), Summary("d4.txt", 1));
    ASSERT_EQ(readBook(Path("d4.tbk").c_str()), 1u);
    ASSERT_EQ(Make("many.txt", "10 1.e4\n10 1.c4\n10 1.Nf3\n"), Summary("many.txt", 3));
    EXPECT_EQ(bookEntryCount(), 1u);
    Position pos;
    pos.StdStart();
    EXPECT_EQ(BookMove(pos), "d4");
}

TEST_F(BookMakerTest, AnEmptyInputWritesAnEightByteBook) {
    EXPECT_EQ(Make("empty.txt", ""), Summary("empty.txt", 0));
    EXPECT_EQ(ReadBytes("empty.tbk"), (Bytes{'T', 'B', 'K', 0, 0, 0, 0, 0}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(readBook(Path("empty.tbk").c_str()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// What the maker writes, the loader reads back entry for entry, in the sort
// order: pawn hash, then key, then frequency.
TEST_F(BookMakerTest, RecordsAreSortedAndReadBack) {
    std::string text =
        "50 1.e4\n40 1.d4\n30 1.e4 e5\n20 1.e4 c5\n10 1.d4 d5\n5 1.e4 e5 2.Nf3\n"
        "7 1.Nf3 d5 2.d4\n3 1.d4 d5 2.Nf3\n";  // the last two reach the same position
    ASSERT_EQ(Make("sorted.txt", text), Summary("sorted.txt", 8));
    std::vector<BookEntry> recs = Decode("sorted.tbk");
    ASSERT_EQ(recs.size(), 8u);
    for (size_t i = 1; i < recs.size(); i++) EXPECT_LE(compareBookEntries(recs[i - 1], recs[i]), 0) << "record " << i;
    BookPosition same = PositionAfter("d4 d5 Nf3");
    auto at = std::find_if(recs.begin(), recs.end(), [&](const BookEntry& e) { return e.Key == same.key; });
    ASSERT_NE(at, recs.end());
    ASSERT_NE(at + 1, recs.end());
    EXPECT_EQ(at->Frequency, 3u) << "equal positions are not merged, lower frequency first";
    EXPECT_EQ((at + 1)->Key, same.key);
    EXPECT_EQ((at + 1)->Frequency, 7u);

    ASSERT_EQ(readBook(Path("sorted.tbk").c_str()), 8u);
    Position pos;
    pos.StdStart();
    srand(5);
    for (int i = 0; i < 100; i++) {
        std::string m = BookMove(pos);
        EXPECT_TRUE(m == "e4" || m == "d4" || m == "Nf3") << m;
    }
}

// Blank lines, comments and lines without a frequency give no record and no
// message; every line read counts for the line numbers of the errors.
TEST_F(BookMakerTest, SkippedLinesAndParseErrors) {
    std::string text =
        "\n"                                                              // 1 blank
        "   \t \r\n"                                                      // 2 white space only
        "# a comment 10 1.e4\n"                                           // 3
        "  # indented comment\n"                                          // 4
        "0 1.e4\n"                                                        // 5 frequency 0
        "e4 e5\n"                                                         // 6 error, no frequency
        "10 1.e4 e5 2.Nf9\n"                                              // 7 no such square
        "10 1.e4 e5 2.bc4\n"                                              // 8 lower-case bishop
        "12 1.e4 e5 2.Ke3\n"                                              // 9 illegal
        "  20 1.e4 e5 2.Nf3 Nc6\r\n"                                      // 10 fine, CRLF and indented
        "+3 1.d4\n"                                                       // 11 fine: the sign is read with the number
        "30 1.d4 d5 2.c4 dxc4 3.e4 e5 4.Nf3 exd4 5.Bxc4 Nc6 6.O-O Be6\n"  // 12 fine
        "5 1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 O-O 8.c3 d5 9.exd5 Nxd5 "
        "10.Nxe5 Nxe5 11.Rxe5 c6 12.d4 Bd6 13.Re1 Qh4 14.g3 Qh3 15.Be3 Bg4 16.Qd3 Rae8 17.Nd2 Re6 "
        "18.a4 Qh5 19.axb5 axb5 20.Qf1 Bh3\n"                                                // 13 fine, long
        "9 1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6 4.Qxf7#\n"                                            // 14 fine, mate
        "4 1.d4 Nf6 2.c4 e6 3.Nc3 Bb4 4.e3 O-O 5.Bd3 d5 6.a3 Bxc3+ 7.bxc3 dxc4 8.Bxc4 c5\n"  // 15
        "7 1.e4 e5 2.Nf9";                                                                   // 16 error, no line end
    std::string printed = Make("mixed.txt", text);
    const std::string expected =
        "# Error parsing line 6 (no frequency): e4 e5\n"
        "# Error parsing line 7: 10 1.e4 e5 2.Nf9\n"
        "# Error parsing line 8: 10 1.e4 e5 2.bc4\n"
        "# Error parsing line 9: 12 1.e4 e5 2.Ke3\n"
        "# Error parsing line 16: 7 1.e4 e5 2.Nf9\n" +
        Summary("mixed.txt", 6);
    EXPECT_EQ(printed, expected);

    std::vector<BookEntry> recs = Decode("mixed.tbk");
    ASSERT_EQ(recs.size(), 6u);
    BookPosition mate = PositionAfter("e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7");
    EXPECT_TRUE(std::any_of(recs.begin(), recs.end(), [&](const BookEntry& e) {
        return e.Key == mate.key && e.PawnHash == mate.pawnHash && e.Frequency == 9;
    }));
    BookPosition d4 = PositionAfter("d4");
    EXPECT_TRUE(
        std::any_of(recs.begin(), recs.end(), [&](const BookEntry& e) { return e.Key == d4.key && e.Frequency == 3; }));
}

// Lines no book text holds are refused whole, each with its error line, and
// the lines after them are read as they stand: a line longer than a book
// line can usefully be (no part of it is read as a line of its own), a NUL
// byte (which must not glue the next line on), a negative frequency and one
// beyond 32 bits (neither read as the largest).
TEST_F(BookMakerTest, HostileLinesAreRefusedWhole) {
    std::string dance;
    for (int i = 0; i < 40; i++)
        dance += std::to_string(2 * i + 1) + ".Nf3 Nf6 " + std::to_string(2 * i + 2) + ".Ng1 Ng8 ";
    ASSERT_GT(dance.size(), 800u);
    const std::string text = "1 " + dance + "1.e4\n" + "10 1.e4" + std::string(1, '\0') + " e5\n" + "5 1.d4\n" +
                             "-5 1.c4\n" + "99999999999 1.Nf3\n" + "7 1.e4 e5\n";
    const std::string printed = Make("hostile.txt", text);
    EXPECT_EQ(printed, "# Error parsing line 1 (longer than 511 characters): 1 " + dance.substr(0, 38) +
                           "...\n"
                           "# Error parsing line 2 (NUL byte): 10 1.e4\\0 e5\n"
                           "# Error parsing line 4: -5 1.c4\n"
                           "# Error parsing line 5: 99999999999 1.Nf3\n" +
                           Summary("hostile.txt", 2));
    std::vector<BookEntry> recs = Decode("hostile.tbk");
    ASSERT_EQ(recs.size(), 2u);
    const BookPosition d4 = PositionAfter("d4"), e5 = PositionAfter("e4 e5");
    // A pair, not a structured binding: clang before 16 cannot capture bindings in a lambda.
    for (const auto& want : {std::pair{d4, 5u}, std::pair{e5, 7u}})
        EXPECT_TRUE(std::any_of(recs.begin(), recs.end(), [&](const BookEntry& e) {
            return e.Key == want.first.key && e.PawnHash == want.first.pawnHash && e.Frequency == want.second;
        })) << want.second;
}

TEST_F(BookMakerTest, BookFilesAreRefusedAsInput) {
    for (const char* name : {"games.TBK", "games.tbk", "x.Tbk"}) {
        std::string printed = Make(name, "10 1.e4\n");
        EXPECT_EQ(printed, "# The input file is already in \"tbk\" format.\n") << name;
        EXPECT_EQ(ReadBytes(name), (Bytes{'1', '0', ' ', '1', '.', 'e', '4', '\n'})) << "input untouched";
    }
    // Only the suffix counts: "tbk" elsewhere in the name is fine.
    EXPECT_EQ(Make("tbk.txt", "10 1.e4\n"), Summary("tbk.txt", 1));
    EXPECT_EQ(Make("gamestbk", "10 1.e4\n"), Summary("gamestbk", 1));
}

TEST_F(BookMakerTest, FileErrorsAreReported) {
    EXPECT_EQ(MakeFrom(Path("absent.txt")), "# Error opening file: " + Path("absent.txt") + "\n");
    // A directory opens as a file but is no text: no book is written beside it.
    ASSERT_EQ(mkdir(Path("lines").c_str(), 0755), 0);
    EXPECT_EQ(MakeFrom(Path("lines")), "# Error opening file: " + Path("lines") + " (a directory)\n");
    EXPECT_FALSE(std::filesystem::exists(Path("lines.tbk")));

    // The book would go into a directory where no file can be created. The
    // file's one line is no book line.
    if (access("/proc/version", R_OK) != 0) GTEST_SKIP() << "no /proc/version";
    std::ifstream version("/proc/version");
    std::string line;
    std::getline(version, line);
    EXPECT_EQ(MakeFrom("/proc/version"), "# Error parsing line 1 (no frequency): " + line +
                                             "\n# Read 0 positions from /proc/version\n# Error opening file for "
                                             "writing: /proc/version.tbk\n");
}

// The names of the files in the scratch directory.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A write that fails (a full disk, here a file size limit) is reported
// instead of the summary, and the book already there stays as it was: the
// new book is written beside it and takes its name only when complete.
TEST_F(BookMakerTest, AFailedWriteLeavesTheOldBookWhole) {
    std::string oldBook = "TBK";
    oldBook += std::string(1, '\0') + std::string(4, '\0');
    WriteText("full.tbk", oldBook);
    std::string text;
    for (const char* first : {"a3", "a4", "b3", "b4", "c3", "c4", "d3", "d4", "e3", "e4"})
        for (const char* second : {"a6", "a5", "b6", "b5", "c6", "c5", "d6", "d5", "e6", "e5", "f6", "f5"})
            text += "7 1." + std::string(first) + " " + second + "\n";
    WriteText("full.txt", text);

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {200, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string printed = MakeFrom(Path("full.txt"));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(printed,
              "# Read 120 positions from " + Path("full.txt") + "\n# Error writing file: " + Path("full.tbk") + "\n");
    EXPECT_EQ(ReadBytes("full.tbk"), Bytes(oldBook.begin(), oldBook.end()));
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"full.tbk", "full.txt"})) << "no temporary file left";

    // Without the limit the same text replaces the old book.
    EXPECT_EQ(MakeFrom(Path("full.txt")), Summary("full.txt", 120));
    EXPECT_EQ(Decode("full.tbk").size(), 120u);
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"full.tbk", "full.txt"}));
}

// The book the engine has loaded is never written over, under any name;
// another book file is.
TEST_F(BookMakerTest, TheLoadedBookIsNotOverwritten) {
    EXPECT_EQ(Make("inuse.txt", "10 1.e4\n"), Summary("inuse.txt", 1));
    Bytes before = ReadBytes("inuse.tbk");
    ASSERT_EQ(readBook(Path("inuse.tbk").c_str()), 1u);
    ASSERT_EQ(symlink(Path("inuse.tbk").c_str(), Path("alias.tbk").c_str()), 0);
    for (const char* name : {"inuse.txt", "alias.txt", "inuse"}) {
        EXPECT_EQ(Make(name, "20 1.d4\n"), "# Error: " + bookOutputName(Path(name).c_str()) +
                                               " is the opening book in use; it is not overwritten.\n")
            << name;
        EXPECT_EQ(ReadBytes("inuse.tbk"), before) << name;
    }
    EXPECT_EQ(Make("other.txt", "20 1.d4\n"), Summary("other.txt", 1));
    readBook(Path("absent.tbk").c_str());
    EXPECT_EQ(Make("inuse.txt", "20 1.d4\n"), Summary("inuse.txt", 1));
}

// More positions than the record block's first allocation: the block grows.
TEST_F(BookMakerTest, MoreThanAMillionPositionsAreAllWritten) {
    const uint32_t n = 1048576 + 3;
    {
        std::string text;
        text.reserve(n * 8);
        for (uint32_t i = 0; i < n; i++) text += (i % 2 ? "2 1.d4\n" : "1 1.e4\n");
        WriteText("big.txt", text);
    }
    std::string printed = MakeFrom(Path("big.txt"));
    EXPECT_EQ(printed, Summary("big.txt", n));
    std::vector<BookEntry> recs = Decode("big.tbk");
    EXPECT_EQ(recs.size(), size_t(n));
    testing::internal::CaptureStdout();
    EXPECT_EQ(readBook(Path("big.tbk").c_str()), n);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Castling written with zeros, as many PGN files have it, is castling, for
// either side and after any move number; a move that cannot be read ends its
// line with the error message, so that no later move is played for the
// wrong side.
TEST_F(BookMakerTest, CastlingWithZerosAndUnreadableMoves) {
    const std::string italian = "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 ";
    const std::string text = "10 " + italian +
                             "4.0-0 Nd4\n"
                             "10 " +
                             italian +
                             "4.O-O Nd4\n"
                             "5 " +
                             italian +
                             "4.d3 d6 5.Nc3 Nf6 6.Bg5 Be6 7.Qd2 Qd7 8.0-0-0 0-0-0\n"
                             "5 " +
                             italian +
                             "4.d3 d6 5.Nc3 Nf6 6.Bg5 Be6 7.Qd2 Qd7 8.O-O-O O-O-O\n"
                             "3 " +
                             italian +
                             "4. 0-0+ Nd4\n"
                             "3 " +
                             italian +
                             "4.Zz9 Nd4\n"
                             "3 " +
                             italian + "4.0-0-1 Nd4\n";
    EXPECT_EQ(Make("zeros.txt", text), "# Error parsing line 6: 3 " + italian + "4.Zz9 Nd4\n" +
                                           "# Error parsing line 7: 3 " + italian + "4.0-0-1 Nd4\n" +
                                           "# Read 5 positions from " + Path("zeros.txt") + "\n" +
                                           "# Wrote 5 positions to " + Path("zeros.tbk") + "\n");
    std::vector<BookEntry> records = Decode("zeros.tbk");
    ASSERT_EQ(records.size(), 5u);
    BookPosition castled = PositionAfter((italian + "4.O-O Nd4").c_str());
    BookPosition bothLong = PositionAfter((italian + "4.d3 d6 5.Nc3 Nf6 6.Bg5 Be6 7.Qd2 Qd7 8.O-O-O O-O-O").c_str());
    BookPosition skipped = PositionAfter((italian + "4.Nd4").c_str());
    size_t castledCount = 0, longCount = 0;
    for (const BookEntry& e : records) {
        castledCount += e.Key == castled.key && e.PawnHash == castled.pawnHash;
        longCount += e.Key == bothLong.key && e.PawnHash == bothLong.pawnHash;
        EXPECT_FALSE(e.Key == skipped.key && e.PawnHash == skipped.pawnHash) << "Nd4 played for White";
    }
    // "4. 0-0+" is castling too.
    EXPECT_EQ(castledCount, 3u);
    EXPECT_EQ(longCount, 2u);
}

}  // namespace
