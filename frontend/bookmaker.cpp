// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The book maker behind "makebook": replays text lines of moves from the
// starting position and writes the positions they reach, with their
// frequencies, as a "TBK" book file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/book.h"
#include "frontend/misc.h"
#include "frontend/tolvane.h"

namespace {

// Room reserved at once for the records; a larger input makes the block grow.
constexpr size_t BOOK_RECORD_BLOCK = 1048576;

struct FileCloser {
    void operator()(FILE* fp) const { fclose(fp); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The longest line read; a longer one is refused whole.
constexpr size_t MAX_LINE_LENGTH = INPUT_LINE_SIZE - 1;
// How much of a refused long line its error line shows.
constexpr size_t LONG_LINE_SHOWN = 40;

// True when the name's suffix (the text after its last '.') is "tbk" in any
// letter case: such a file is a book already, not a text of lines.
bool hasBookSuffix(const char* name) {
    const char* dot = strrchr(name, '.');
    return dot != nullptr && strCaseEqual(dot + 1, "tbk");
}

enum lineResultT { LINE_SKIPPED, LINE_REPLAYED, LINE_BAD, LINE_NO_FREQUENCY };

// Replays one line of text ("<frequency> <moves>") on pos and gives its
// frequency. A blank line, a comment and a line of frequency 0 are skipped
// silently; a line that does not start with a frequency, a negative or too
// large frequency, and moves that cannot be replayed make the line bad.
lineResultT replayLine(Position& pos, const std::string& line, uint32_t& frequency) {
    pos.StdStart();
    const char* rest = strTrimLeft(line.c_str());
    if (*rest == '\0' || *rest == '#') return LINE_SKIPPED;
    if (*rest == '-' && isdigit(static_cast<unsigned char>(rest[1]))) return LINE_BAD;
    if (*rest == '+') rest++;
    if (!isdigit(static_cast<unsigned char>(*rest))) return LINE_NO_FREQUENCY;
    int64_t value = 0;
    const char* digits = rest;
    while (isdigit(static_cast<unsigned char>(*rest))) rest++;
    const std::string number(digits, size_t(rest - digits));
    if (!strReadInteger(number.c_str(), 0, UINT32_MAX, value)) return LINE_BAD;
    if (value == 0) return LINE_SKIPPED;
    frequency = uint32_t(value);
    return pos.ReadLine(rest) == 0 ? LINE_REPLAYED : LINE_BAD;
}

// The line as an error line shows it: a NUL byte as "\0", without its line end.
std::string shown(const std::string& line) {
    std::string text;
    for (char ch : line) {
        if (ch == '\0') text += "\\0";
        else if (ch != '\n') text += ch;
    }
    return text;
}

// Writes the records, already sorted, in the book file format: the tag, the
// count, then for each record its pawn-hash difference to the previous
// record, its key and its frequency. False when any byte failed.
bool writeBookFile(FILE* fp, const std::vector<BookEntry>& records) {
    bool ok = writeString(fp, "TBK", 4) == 0;
    ok = writeFourBytes(fp, uint32_t(records.size())) == 0 && ok;
    uint32_t previous = 0;
    for (const BookEntry& e : records) {
        ok = writeCompactUint(fp, e.PawnHash - previous) == 0 && ok;
        ok = writeFourBytes(fp, e.Key) == 0 && ok;
        ok = writeCompactUint(fp, e.Frequency) == 0 && ok;
        previous = e.PawnHash;
    }
    return ok && ferror(fp) == 0;
}

// Creates a new file beside the book for the book to be written into; it
// takes the book's name only once it is complete. Its name is returned in
// tempName; nullptr when no such file could be created.
FILE* createTempFile(const std::string& outName, std::string& tempName) {
    for (int attempt = 0; attempt < 100; attempt++) {
        tempName = outName + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            FILE* fp = fdopen(fd, "wb");
            if (fp == nullptr) {
                close(fd);
                unlink(tempName.c_str());
            }
            return fp;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

}  // namespace

// The input name with its suffix replaced by ".tbk". A '.' in the directory
// part is no suffix: "../book" gives "../book.tbk".
std::string bookOutputName(const char* inputFile) {
    std::string name(inputFile);
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + ".tbk";
}

// Builds a book file from a text file of lines. Lines that cannot be replayed
// are reported with their line number and left out; the rest are written.
// A book is never destroyed: the new one is written beside the old and
// takes its name only when complete, and the book the engine has loaded is
// never written over.
void makeBook(const char* inputFile) {
    if (hasBookSuffix(inputFile)) {
        output("# The input file is already in \"tbk\" format.\n");
        return;
    }
    std::string outName = bookOutputName(inputFile);
    if (isLoadedBookFile(outName.c_str())) {
        output("# Error: %s is the opening book in use; it is not overwritten.\n", outName.c_str());
        return;
    }
    // A directory opens as a file and reads as nothing: it is no input.
    struct stat info;
    if (stat(inputFile, &info) == 0 && S_ISDIR(info.st_mode)) {
        output("# Error opening file: %s (a directory)\n", inputFile);
        return;
    }
    FilePtr in(fopen(inputFile, "r"));
    if (!in) {
        output("# Error opening file: %s\n", inputFile);
        return;
    }

    std::vector<BookEntry> records;
    records.reserve(BOOK_RECORD_BLOCK);
    Position pos;
    std::string line;
    uint32_t lineNumber = 0;
    bool tooLong = false;
    while (readTextLine(in.get(), line, MAX_LINE_LENGTH, tooLong)) {
        lineNumber++;
        // A line too long or holding a NUL byte is refused whole: no part
        // of it is read as a line of its own.
        if (tooLong) {
            output("# Error parsing line %u (longer than %zu characters): %s...\n", lineNumber, MAX_LINE_LENGTH,
                   shown(line.substr(0, LONG_LINE_SHOWN)).c_str());
            continue;
        }
        if (line.find('\0') != std::string::npos) {
            output("# Error parsing line %u (NUL byte): %s\n", lineNumber, shown(line).c_str());
            continue;
        }
        uint32_t frequency = 0;
        const lineResultT result = replayLine(pos, line, frequency);
        if (result == LINE_SKIPPED) continue;
        if (result == LINE_NO_FREQUENCY) {
            output("# Error parsing line %u (no frequency): %s\n", lineNumber, shown(line).c_str());
            continue;
        }
        if (result == LINE_BAD) {
            output("# Error parsing line %u: %s\n", lineNumber, shown(line).c_str());
            continue;
        }
        records.push_back(BookEntry{bookKey(pos), pos.PawnHashValue(), frequency, nullptr});
    }
    // A read that failed half way leaves the old book as it was.
    if (ferror(in.get())) {
        output("# Error reading file: %s\n", inputFile);
        return;
    }
    in.reset();
    output("# Read %u positions from %s\n", uint32_t(records.size()), inputFile);

    std::sort(records.begin(), records.end(),
              [](const BookEntry& a, const BookEntry& b) { return compareBookEntries(a, b) < 0; });

    std::string tempName;
    FilePtr out(createTempFile(outName, tempName));
    if (!out) {
        output("# Error opening file for writing: %s\n", outName.c_str());
        return;
    }
    bool ok = writeBookFile(out.get(), records);
    ok = fclose(out.release()) == 0 && ok;
    if (!ok) {
        unlink(tempName.c_str());
        output("# Error writing file: %s\n", outName.c_str());
        return;
    }
    if (rename(tempName.c_str(), outName.c_str()) != 0) {
        unlink(tempName.c_str());
        output("# Error writing file: %s\n", outName.c_str());
        return;
    }
    output("# Wrote %u positions to %s\n", uint32_t(records.size()), outName.c_str());
}
