// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book: a table of book positions (keyed by the position hash
// values) with frequencies, loaded from a "TBK" file, and the book maker that
// writes such files from text lines of moves.
#pragma once

#include <cstdint>
#include <string>

#include "board/movelist.h"
#include "board/position.h"

// One book position in memory, linked into the chain of its bucket.
struct BookEntry {
    uint32_t Key;        // HashValue, complemented when Black is to move
    uint32_t PawnHash;   // PawnHashValue
    uint32_t Frequency;  // how often the position occurred in the source
    BookEntry* Next;     // next entry of the same bucket
};

// The key of a position in the book, on file and in memory: its hash value,
// complemented when Black is to move. The book maker and the lookup share it.
uint32_t bookKey(const Position& pos);

// Number of hash buckets of the in-memory book: a bucket is a key's low 16 bits.
constexpr uint32_t BOOK_BUCKETS = 65536;

// Loads the named book file, replacing any book in memory. Returns the number
// of entries loaded (0 for a missing or bad file: a file that does not read
// whole gives no book). Seeds rand() when a file was read.
uint32_t readBook(const char* fileName);

// Loads the named book file in place of the book in memory only when the
// whole file reads as a book: true with its number of entries, or false with
// the reason, the book in memory left as it was.
bool replaceBook(const char* fileName, uint32_t& positions, std::string& why);

// The number of entries of the book in memory (0: no book).
uint32_t bookEntryCount();

// True when the named file is the very file the book in memory was loaded
// from (the same file under any name).
bool isLoadedBookFile(const char* fileName);

// Picks a book move among the legal moves of pos: the index into list of the
// chosen move, or -1 when the book has none. pos is changed and restored.
int32_t lookupBook(Position& pos, MoveList& list);

// The book frequency of the position each legal move of pos leads to, into
// weights (one per move of the list, 0 for a move out of book), and their
// total; 0 when the book has no move here, as lookupBook sees it (no book,
// past move 30, or a Chess960 game). pos is changed and restored.
uint64_t bookMoveWeights(Position& pos, MoveList& list, uint32_t* weights);

// Sort order of book entries: by pawn hash, then key (both unsigned), then
// frequency. Negative, zero or positive like strcmp.
int32_t compareBookEntries(const BookEntry& a, const BookEntry& b);

// The "makebook" command: turns a text file of "<frequency> <moves>" lines
// into a book file named after it with the suffix ".tbk". Reports through
// output(); does not touch the book in memory.
void makeBook(const char* inputFile);

// The name of the book file the book maker writes for an input file name:
// the suffix (from the name's last '.') replaced by ".tbk".
std::string bookOutputName(const char* inputFile);
