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

// All entries live in one block; the buckets point into it.
std::unique_ptr<BookEntry[]> bookBlock;
BookEntry* bookBuckets[BOOK_BUCKETS];
uint32_t bookEntries = 0;

// The file the book in memory came from (device and inode), so that the
// book maker never writes over it.
bool bookFileKnown = false;
dev_t bookDevice;
ino_t bookInode;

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
    for (const BookEntry* e = bookBuckets[key % BOOK_BUCKETS]; e != nullptr; e = e->Next)
        if (e->Key == key && e->PawnHash == pawnHash) return e->Frequency;
    return 0;
}

}  // namespace

// The placement key alone does not tell whose turn it is: Black's keys are
// complemented.
uint32_t bookKey(const Position& pos) {
    const uint32_t key = pos.HashValue();
    return pos.GetToMove() == BLACK ? ~key : key;
}

uint32_t bookEntryCount() { return bookEntries; }

bool isLoadedBookFile(const char* fileName) {
    struct stat info;
    if (!bookFileKnown || stat(fileName, &info) != 0) return false;
    return info.st_dev == bookDevice && info.st_ino == bookInode;
}

// Loads a book file. Entries are put at the head of their chain, so among
// equal positions the one stored last in the file (by the sort order, the one
// with the highest frequency) is found first.
uint32_t readBook(const char* fileName) {
    for (BookEntry*& head : bookBuckets) head = nullptr;
    bookEntries = 0;
    bookBlock.reset();
    bookFileKnown = false;

    std::unique_ptr<FILE, FileCloser> file(fopen(fileName, "rb"));
    if (!file) return 0;
    FILE* fp = file.get();

    char tag[4];
    if (!readString(fp, tag, 4) || memcmp(tag, "TBK", 4) != 0) {
        output("# Opening book file (%s) has a corrupt header.\n", fileName);
        return 0;
    }
    struct stat info;
    if (fstat(fileno(fp), &info) == 0) {
        bookFileKnown = true;
        bookDevice = info.st_dev;
        bookInode = info.st_ino;
    }

    uint32_t count = 0;
    bool complete = readFourBytes(fp, count);
    // A damaged count must not make us allocate more than the file can hold.
    uint64_t room = fileBytesLeft(fp) / MIN_ENTRY_BYTES;
    uint32_t capacity = uint64_t(count) < room ? count : uint32_t(room);
    if (capacity > 0) {
        bookBlock.reset(new (std::nothrow) BookEntry[capacity]);
        if (!bookBlock) {
            output("# Opening book file (%s) is too large to load.\n", fileName);
            return 0;
        }
    }

    uint32_t pawnHash = 0;
    for (uint32_t i = 0; complete && i < count; i++) {
        uint32_t diff, key, frequency;
        if (i >= capacity || !readCompactUint(fp, diff) || !readFourBytes(fp, key) || !readCompactUint(fp, frequency)) {
            complete = false;
            break;
        }
        pawnHash += diff;
        BookEntry& e = bookBlock[bookEntries++];
        e.Key = key;
        e.PawnHash = pawnHash;
        e.Frequency = frequency;
        BookEntry*& head = bookBuckets[key % BOOK_BUCKETS];
        e.Next = head;
        head = &e;
    }
    if (!complete) output("# Opening book file (%s) has corrupt data.\n", fileName);

    srand(unsigned(time(nullptr)));
    return bookEntries;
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
    if (bookEntries == 0 || pos.PlyNumber / 2 + 1 > 30) return 0;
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
