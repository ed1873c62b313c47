// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// String and file routines shared by the front end and the book.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// ---- String routines (misc.cpp)
// White space, for these routines: space, tab, carriage return, line feed.
bool strIsWhiteSpace(char c);
// The text after its leading white space.
const char* strTrimLeft(const char* text);
// Cuts trailing white space off, in place.
void strTrimRight(char* text);
// True when the two texts are equal ignoring letter case.
bool strCaseEqual(const char* a, const char* b);
// True when one text is a prefix of the other, ignoring letter case.
bool strCasePrefixMatch(const char* a, const char* b);
// A boolean setting word: true when the text matches a true word ("true",
// "yes", "on", "1", "ja", "si", "oui") and no false word ("false", "no",
// "off", "0"); a text matches a word when either is a prefix of the other.
bool strGetBoolean(const char* text);
// The unsigned decimal number at the start of the text (0 without digits);
// values beyond 32 bits give the largest 32-bit value.
uint32_t strGetUnsigned(const char* text);
// Reads a signed decimal integer after optional white space, clamped to the
// 32-bit range; false when the text holds no digits there. `end`, when not
// null, receives the position after the number.
bool strGetInteger(const char* text, int32_t& value, const char** end = nullptr);

// Reads a whole text as one decimal integer: optional white space, an
// optional sign, digits, optional white space, nothing else. False for any
// other text, and for a number outside min to max. Digits beyond the 64-bit
// range read as its end.
bool strReadInteger(const char* text, int64_t min, int64_t max, int64_t& value);

// The text as an error line may show it: each NUL byte as "\0".
std::string strPrintable(const std::string& text);

// Reads one line of a text file, its line end kept, into `line`: false at
// the end of the file. A line of more than `limit` characters (its line end
// not counted) sets `tooLong`, and only its first `limit` characters are
// kept; the rest of it is read and dropped.
bool readTextLine(FILE* fp, std::string& line, size_t limit, bool& tooLong);

// ---- File routines of the book format (miscfile.cpp)
// Multi-byte values are stored most significant byte first; a compact
// unsigned integer takes 1 to 5 bytes of seven bits each, least significant
// group first, every byte but the last with its top bit set.
// The writers return 0, or 102 when the last byte written failed.
constexpr uint16_t ERROR_FILE_WRITE = 102;
uint16_t writeString(FILE* fp, const char* text, uint32_t length);
uint16_t writeFourBytes(FILE* fp, uint32_t value);
uint16_t writeCompactUint(FILE* fp, uint32_t value);
// The readers return false when the end of the file cuts the value short.
bool readString(FILE* fp, char* text, uint32_t length);
bool readFourBytes(FILE* fp, uint32_t& value);
bool readCompactUint(FILE* fp, uint32_t& value);
// The number of bytes from the current read position to the end of the file
// (the read position is kept); 0 when it cannot be told.
uint64_t fileBytesLeft(FILE* fp);
