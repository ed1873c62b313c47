// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book in memory: loading a "TBK" file into 65536 hash chains and
// choosing a book move at random, weighted by the frequencies of the
// positions the legal moves lead to.
#include "frontend/book.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "frontend/misc.h"
#include "frontend/tolvane.h"

namespace {

// A book read from its file: all entries in one block, the buckets pointing
// into it, and the file it came from (device and inode), so that the book
// maker never writes over it.
struct LoadedBook {
    std::unique_ptr<BookEntry[]> block;
    BookEntry* buckets[BOOK_BUCKETS] = {};
    uint32_t entries = 0;
    bool fileKnown = false;
    dev_t device = 0;
    ino_t inode = 0;
};

enum bookReadT { BOOK_READ, BOOK_MISSING, BOOK_BAD_HEADER, BOOK_BAD_DATA, BOOK_TOO_LARGE };

// The book in use; never null.
std::unique_ptr<LoadedBook> book = std::make_unique<LoadedBook>();

// The smallest an entry can be on file: a one-byte pawn-hash difference, the
// four-byte key and a one-byte frequency.
constexpr uint64_t MIN_ENTRY_BYTES = 6;

// Closes the file when the reader leaves.
struct FileCloser {
    void operator()(FILE* fp) const { fclose(fp); }
};

// The frequency of the first entry of the key's chain whose key and pawn hash
// both match, or 0 when the position is not in the book.
uint32_t bookFrequency(uint32_t key, uint32_t pawnHash) {
    for (const BookEntry* e = book->buckets[key % BOOK_BUCKETS]; e != nullptr; e = e->Next)
        if (e->Key == key && e->PawnHash == pawnHash) return e->Frequency;
    return 0;
}

// Reads a book file into `into`, as far as it can be read. Entries are put
// at the head of their chain, so among equal positions the one stored last
// in the file (by the sort order, the one with the highest frequency) is
// found first.
bookReadT loadBookFile(const char* fileName, LoadedBook& into) {
    std::unique_ptr<FILE, FileCloser> file(fopen(fileName, "rb"));
    if (!file) return BOOK_MISSING;
    FILE* fp = file.get();

    char tag[4];
    if (!readString(fp, tag, 4) || memcmp(tag, "TBK", 4) != 0) return BOOK_BAD_HEADER;
    struct stat info;
    if (fstat(fileno(fp), &info) == 0) {
        into.fileKnown = true;
        into.device = info.st_dev;
        into.inode = info.st_ino;
    }

    uint32_t count = 0;
    bool complete = readFourBytes(fp, count);
    // A damaged count must not make us allocate more than the file can hold.
    uint64_t room = fileBytesLeft(fp) / MIN_ENTRY_BYTES;
    uint32_t capacity = uint64_t(count) < room ? count : uint32_t(room);
    if (capacity > 0) {
        into.block.reset(new (std::nothrow) BookEntry[capacity]);
        if (!into.block) return BOOK_TOO_LARGE;
    }

    uint32_t pawnHash = 0;
    for (uint32_t i = 0; complete && i < count; i++) {
        uint32_t diff, key, frequency;
        if (i >= capacity || !readCompactUint(fp, diff) || !readFourBytes(fp, key) || !readCompactUint(fp, frequency)) {
            complete = false;
            break;
        }
        pawnHash += diff;
        BookEntry& e = into.block[into.entries++];
        e.Key = key;
        e.PawnHash = pawnHash;
        e.Frequency = frequency;
        BookEntry*& head = into.buckets[key % BOOK_BUCKETS];
        e.Next = head;
        head = &e;
    }
    return complete ? BOOK_READ : BOOK_BAD_DATA;
}

}  // namespace

// The placement key alone does not tell whose turn it is: Black's keys are
// complemented.
uint32_t bookKey(const Position& pos) {
    const uint32_t key = pos.HashValue();
    return pos.GetToMove() == BLACK ? ~key : key;
}

uint32_t bookEntryCount() { return book->entries; }

bool isLoadedBookFile(const char* fileName) {
    struct stat info;
    if (!book->fileKnown || stat(fileName, &info) != 0) return false;
    return info.st_dev == book->device && info.st_ino == book->inode;
}

// At start-up as later: only a file that reads whole is the book; a damaged
// one gives no book at all, rather than the part before the damage.
uint32_t readBook(const char* fileName) {
    auto loaded = std::make_unique<LoadedBook>();
    const bookReadT result = loadBookFile(fileName, *loaded);
    if (result == BOOK_BAD_HEADER) output("# Opening book file (%s) has a corrupt header.\n", fileName);
    if (result == BOOK_TOO_LARGE) output("# Opening book file (%s) is too large to load.\n", fileName);
    if (result == BOOK_BAD_DATA) output("# Opening book file (%s) has corrupt data.\n", fileName);
    if (result != BOOK_READ) loaded = std::make_unique<LoadedBook>();
    book = std::move(loaded);
    if (result != BOOK_MISSING) srand(unsigned(time(nullptr)));
    return book->entries;
}

// While the engine runs: the new file is read whole and checked first, and
// only a sound book replaces the one in use.
bool replaceBook(const char* fileName, uint32_t& positions, std::string& why) {
    auto loaded = std::make_unique<LoadedBook>();
    switch (loadBookFile(fileName, *loaded)) {
    case BOOK_READ: break;
    case BOOK_MISSING: why = "the file cannot be opened"; return false;
    case BOOK_BAD_HEADER: why = "the file has a corrupt header"; return false;
    case BOOK_BAD_DATA: why = "the file has corrupt data"; return false;
    case BOOK_TOO_LARGE: why = "the file is too large to load"; return false;
    }
    book = std::move(loaded);
    srand(unsigned(time(nullptr)));
    positions = book->entries;
    return true;
}

// Makes every legal move, weighs it by the book frequency of the position it
// leads to, and draws one move with probability proportional to its weight.
// The total is summed in 64 bits: frequencies are 32-bit each, and their sum
// must not wrap to a small number or to 0, which would switch the book off.
int32_t lookupBook(Position& pos, MoveList& list) {
    uint32_t weights[MAX_LEGAL_MOVES];
    const uint64_t total = bookMoveWeights(pos, list, weights);
    const uint32_t n = list.Size();
    if (total == 0) return -1;

    // rand() may give only 15 bits; three draws spread the number over 32.
    uint32_t a = uint32_t(rand()), b = uint32_t(rand()), c = uint32_t(rand());
    uint64_t r = uint32_t(a ^ (b << 16) ^ (c >> 16));
    if (total > UINT32_MAX) {
        // Beyond 32 bits: three more draws give the high half.
        uint32_t d = uint32_t(rand()), e = uint32_t(rand()), f = uint32_t(rand());
        r |= uint64_t(uint32_t(d ^ (e << 16) ^ (f >> 16))) << 32;
    }
    r %= total;

    uint64_t sum = 0;
    for (uint32_t i = 0; i < n; i++) {
        sum += weights[i];
        if (sum > r) return int32_t(i);
    }
    return -1;
}

uint64_t bookMoveWeights(Position& pos, MoveList& list, uint32_t* weights) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < list.Size(); i++) weights[i] = 0;
    // The book is of standard chess: a Chess960 game never uses it.
    if (book->entries == 0 || pos.PlyNumber / 2 + 1 > 30 || config.chess960) return 0;
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove& m = list.Get(i);
        pos.DoSimpleMove(m);
        uint32_t key = bookKey(pos);
        uint32_t pawnHash = pos.PawnHashValue();
        pos.UndoSimpleMove(m);
        weights[i] = bookFrequency(key, pawnHash);
        total += weights[i];
    }
    return total;
}

int32_t compareBookEntries(const BookEntry& a, const BookEntry& b) {
    if (a.PawnHash != b.PawnHash) return a.PawnHash < b.PawnHash ? -1 : 1;
    if (a.Key != b.Key) return a.Key < b.Key ? -1 : 1;
    // Compared rather than subtracted: a difference of two large frequencies
    // would overflow and give the sort an inconsistent order.
    if (a.Frequency != b.Frequency) return a.Frequency < b.Frequency ? -1 : 1;
    return 0;
}
