// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The string and file routines.
#include "frontend/misc.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board/common.h"

// ---- String routines

bool strIsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* strTrimLeft(const char* text) {
    while (strIsWhiteSpace(*text)) text++;
    return text;
}

void strTrimRight(char* text) {
    size_t n = strlen(text);
    while (n > 0 && strIsWhiteSpace(text[n - 1])) text[--n] = '\0';
}

bool strCaseEqual(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    // The loop stops at the first terminator, so this holds only when both texts ended together:
    // "on" against "one" compares '\0' with 'e' and fails.
    return *a == *b;
}

bool strCasePrefixMatch(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    // Reaching the end of either text is a match, so an empty text matches every word.
    return true;
}

// Setting words in several languages, so that "ja", "si" and "oui" work.
bool strGetBoolean(const char* text) {
    static const char* const trueWords[] = {"true", "yes", "on", "1", "ja", "si", "oui"};
    static const char* const falseWords[] = {"false", "no", "off", "0"};
    if (*text == '\0') return false;
    bool isTrue = false;
    for (const char* w : trueWords)
        if (strCasePrefixMatch(text, w)) isTrue = true;
    // A false word overrides a true one: "o" is a prefix of "on" and "oui" but also of "off", so
    // it reads as false.
    for (const char* w : falseWords)
        if (strCasePrefixMatch(text, w)) return false;
    return isTrue;
}

uint32_t strGetUnsigned(const char* text) {
    // strtoull never clears errno, so an ERANGE left by an earlier call would turn a good number
    // into UINT32_MAX below.
    errno = 0;
    unsigned long long v = strtoull(text, nullptr, 10);
    if (errno == ERANGE || v > UINT32_MAX) return UINT32_MAX;
    return uint32_t(v);
}

bool strGetInteger(const char* text, int32_t& value, const char** end) {
    char* stop = nullptr;
    errno = 0;
    long long v = strtoll(text, &stop, 10);
    // No digits were consumed; `value` and `*end` stay as the caller had them.
    if (stop == text) return false;
    if (end != nullptr) *end = stop;
    value = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

bool strReadInteger(const char* text, int64_t min, int64_t max, int64_t& value) {
    text = strTrimLeft(text);
    const char* digits = (*text == '+' || *text == '-') ? text + 1 : text;
    // Requires a digit right after the sign, so "", "-" and "+ 5" fail before strtoll runs.
    if (*digits < '0' || *digits > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    // Only white space may follow the number: "12 " passes, "12x" does not. `value` is written
    // only on success.
    if (*strTrimLeft(end) != '\0' || v < min || v > max) return false;
    value = v;
    return true;
}

std::string strPrintable(const std::string& text) {
    std::string shown;
    // Walks the string's full length, past NUL bytes where a "%s" would stop.
    for (char ch : text) {
        if (ch == '\0') shown += "\\0";
        else shown += ch;
    }
    return shown;
}

bool readTextLine(FILE* fp, std::string& line, size_t limit, bool& tooLong) {
    line.clear();
    tooLong = false;
    int ch;
    size_t length = 0;  // characters before the line end
    while ((ch = getc(fp)) != EOF) {
        if (ch == '\n') {
            line += '\n';
            return true;
        }
        // Carriage returns are not counted, so a CRLF line of exactly `limit` characters is not
        // too long.
        if (ch != '\r') length++;
        // With a limit of 3, "abcde\n" gives "abc\n" and sets `tooLong`; reading on to the line
        // feed keeps the next call at a line start.
        if (length > limit) tooLong = true;
        else line += char(ch);
    }
    // A last line without a line feed still counts as read; `length` covers a limit of 0, where
    // characters were read but none kept.
    return !line.empty() || length > 0;
}
