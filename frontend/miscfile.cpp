// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-level file routines of the opening book format.
#include "frontend/misc.h"

// Writes exactly length bytes of text (the book tag is three letters and a
// zero byte).
uint16_t writeString(FILE* fp, const char* text, uint32_t length) {
    int last = 0;
    for (uint32_t i = 0; i < length; i++) last = putc(text[i], fp);
    return last == EOF ? ERROR_FILE_WRITE : 0;
}

// Writes a 32-bit value as four bytes, most significant first, so that book
// files are the same on every machine.
uint16_t writeFourBytes(FILE* fp, uint32_t value) {
    int last = 0;
    for (int shift = 24; shift >= 0; shift -= 8) last = putc(int((value >> shift) & 255), fp);
    return last == EOF ? ERROR_FILE_WRITE : 0;
}

// Writes a value seven bits at a time, least significant group first: the
// pawn-hash differences and frequencies of a sorted book are mostly small,
// so most take one or two bytes.
uint16_t writeCompactUint(FILE* fp, uint32_t value) {
    while (value >= 128) {
        putc(int(value % 128 + 128), fp);
        value /= 128;
    }
    return putc(int(value), fp) == EOF ? ERROR_FILE_WRITE : 0;
}

bool readString(FILE* fp, char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; i++) {
        int c = getc(fp);
        if (c == EOF) return false;
        text[i] = char(c);
    }
    return true;
}

bool readFourBytes(FILE* fp, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; i++) {
        int c = getc(fp);
        if (c == EOF) return false;
        value = (value << 8) | uint32_t(c);
    }
    return true;
}

// Reads a compact unsigned integer. Bits beyond the 32 a value can hold (an
// over-long encoding in a damaged file) are dropped rather than shifted out
// of range.
bool readCompactUint(FILE* fp, uint32_t& value) {
    value = 0;
    uint32_t shift = 0;
    for (;;) {
        int c = getc(fp);
        if (c == EOF) return false;
        if (shift < 32) value += uint32_t(c & 127) << shift;
        if ((c & 128) == 0) return true;
        shift += 7;
    }
}

uint64_t fileBytesLeft(FILE* fp) {
    long here = ftell(fp);
    if (here < 0 || fseek(fp, 0, SEEK_END) != 0) return 0;
    long end = ftell(fp);
    if (fseek(fp, here, SEEK_SET) != 0 || end < here) return 0;
    return uint64_t(end - here);
}
