// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file "tolvane.ini" and key=value lines, which the command
// line uses as well.
#include <cstring>

#include "frontend/misc.h"
#include "frontend/tolvane.h"

bool readConfigFile(ConfigRecord& record) { return readConfigFile(record, CONFIG_FILE_NAME); }

// Reads the file line by line; comments ('#'), section headers ('[') and
// blank lines are skipped but counted, so that a bad-line message names
// the line as an editor numbers it.
bool readConfigFile(ConfigRecord& record, const char* fileName) {
    FILE* fp = fopen(fileName, "r");
    if (fp == nullptr) return false;
    char line[INPUT_LINE_SIZE];
    uint32_t lineNumber = 0;
    while (fgets(line, sizeof(line), fp) != nullptr) {
        lineNumber++;
        const char* text = strTrimLeft(line);
        if (*text == '\0' || *text == '#' || *text == '[') continue;
        if (!readConfigLine(text, record)) output("# Bad line in %s: line %u: %s\n", fileName, lineNumber, line);
    }
    fclose(fp);
    return true;
}

// Splits "key = value" at the first '=', trims both halves and stores the
// value under the key, which is matched ignoring case.
bool readConfigLine(const char* text, ConfigRecord& record) {
    char buffer[INPUT_LINE_SIZE];
    strncpy(buffer, text, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = '\0';
    if (buffer[0] == '\0') return false;
    char* equals = strchr(buffer, '=');
    if (equals == nullptr) return false;
    *equals = '\0';
    strTrimRight(buffer);
    const char* key = strTrimLeft(buffer);
    char* value = const_cast<char*>(strTrimLeft(equals + 1));
    strTrimRight(value);

    if (strCaseEqual(key, "bookfile")) {
        record.bookfile = value;
    } else if (strCaseEqual(key, "logfile")) {
        record.logfile = value;
    } else if (strCaseEqual(key, "hash")) {
        record.hash = strGetUnsigned(value);
    } else if (strCaseEqual(key, "pawnhash")) {
        record.pawnhash = strGetUnsigned(value);
    } else if (strCaseEqual(key, "pruning")) {
        record.pruning = strGetBoolean(value);
    } else if (strCaseEqual(key, "resign")) {
        record.resign = strGetBoolean(value);
    } else if (strCaseEqual(key, "draw")) {
        record.draw = strGetBoolean(value);
    } else if (strCaseEqual(key, "log")) {
        record.log = strGetBoolean(value);
    } else if (strCaseEqual(key, "useIID")) {
        record.useIID = strGetBoolean(value);
        output(record.useIID ? "Using IID\n" : "Not using IID\n");
    } else if (strCaseEqual(key, "threads")) {
        record.threads = strGetUnsigned(value);
    } else if (strCaseEqual(key, "search")) {
        return parseSearchKind(value, &record.search);
    } else if (strCaseEqual(key, "strength")) {
        record.strength = effectiveStrength(strGetUnsigned(value));
    } else {
        return false;
    }
    return true;
}
