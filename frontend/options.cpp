// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Settings a front end offers its user: the "feature option=..." lines of
// "protover", "option NAME=VALUE" and "memory N". Switches and the book take
// effect at once; a new hash table size waits for the next "new", since
// reallocating a table clears it and cannot happen during a search. A bad
// value gets an error line and changes nothing.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/book.h"
#include "frontend/misc.h"
#include "frontend/tolvane.h"

namespace {

// The largest table sizes the engine can hold, in megabytes: the main
// table's entry count is a 32-bit number of 16-byte entries, and the pawn
// table is sized from a 32-bit byte count.
constexpr uint32_t MAX_HASH_MB = 65535;
constexpr uint32_t MAX_PAWN_HASH_MB = 4095;
// "memory N" gives the pawn table one part in 17 and the main table the
// rest, the 16 : 1 of the default sizes.
constexpr uint32_t MEMORY_PARTS = 17;

bool tableSizesPending = false;
// The last "memory" value. xboard repeats its value before every new game;
// a repeat changes nothing, so that a table size set by an option since
// then stays in force, and the last setting the user changed wins.
bool memoryGiven = false;
uint32_t lastMemory = 0;

enum optionKindT { SPIN, CHECK, FILE_OPTION, COMBO, LEVEL };

// One setting: the name the front end shows, the configuration key that
// names it as well, and its kind.
struct OptionEntry {
    const char* name;
    const char* key;
    optionKindT kind;
};

const OptionEntry OPTIONS[] = {
    {"Hash", "hash", SPIN},          {"Pawn Hash", "pawnhash", SPIN}, {"Futility Pruning", "pruning", CHECK},
    {"IID", "useIID", CHECK},        {"Search", "search", COMBO},     {"Resign", "resign", CHECK},
    {"Draw", "draw", CHECK},         {"Log", "log", CHECK},           {"Book File", "bookfile", FILE_OPTION},
    {"Strength", "strength", LEVEL}, {"Skill Level", "skill", LEVEL},
};

const char* onOff(bool on) { return on ? "on" : "off"; }

// The text without white space at either end.
std::string trimmed(const std::string& text) {
    std::string t = strTrimLeft(text.c_str());
    while (!t.empty() && strIsWhiteSpace(t.back())) t.pop_back();
    return t;
}

// A whole unsigned decimal number (digits only, optional white space
// around) not above max.
bool readSize(const char* text, uint32_t max, uint32_t& value) {
    text = strTrimLeft(text);
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end;
    unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || *strTrimLeft(end) != '\0' || v > max) return false;
    value = uint32_t(v);
    return true;
}

// A check box value: 1 or 0 as xboard sends it, or one of the words true,
// false, on, off, yes, no.
bool readCheck(const char* text, bool& value) {
    struct Word {
        const char* text;
        bool value;
    };
    static const Word WORDS[] = {{"1", true},  {"true", true},   {"on", true},   {"yes", true},
                                 {"0", false}, {"false", false}, {"off", false}, {"no", false}};
    for (const Word& w : WORDS) {
        if (!strCaseEqual(text, w.text)) continue;
        value = w.value;
        return true;
    }
    return false;
}

// A book file: one that opens and starts with the book's tag.
bool isBookFile(const char* name) {
    if (name[0] == '\0') return false;
    FILE* fp = fopen(name, "rb");
    if (fp == nullptr) return false;
    char tag[4];
    bool ok = readString(fp, tag, 4) && memcmp(tag, "TBK", 4) == 0;
    fclose(fp);
    return ok;
}

void setLogging(Engine& engine, bool on) {
    if (on && logFile == nullptr) {
        // Appended to: a log switched off and on again keeps what it held.
        logFile = fopen(config.logfile.c_str(), "a");
        if (logFile == nullptr) {
            output("# Log file (%s) could not be opened.\n", config.logfile.c_str());
            return;
        }
    } else if (!on) {
        stopLogging();
    }
    config.log = on;
    engine.SetLogFile(logFile);
    output("# Log file (%s): %s.\n", config.logfile.c_str(), onOff(isLogging()));
}

// Applies a value already read; false for a bad one.
bool applyOption(Engine& engine, const OptionEntry& option, const char* value) {
    uint32_t size;
    bool on;
    if (option.kind == LEVEL) {
        // Strength in Elo (0 or anything from full strength up: no limit),
        // or a skill level from 0 to 20 (20: no limit).
        const bool skill = strcmp(option.key, "skill") == 0;
        if (!readSize(value, skill ? SKILL_LEVEL_MAX : UINT32_MAX, size)) return false;
        config.strength = effectiveStrength(skill ? skillLevelElo(size) : size);
        output("# Strength: %s.\n", strengthText().c_str());
        return true;
    }
    if (option.kind == SPIN) {
        bool main = strcmp(option.key, "hash") == 0;
        if (!readSize(value, main ? MAX_HASH_MB : MAX_PAWN_HASH_MB, size)) return false;
        (main ? config.hash : config.pawnhash) = size;
        tableSizesPending = true;
        output("# %s hash table: %u MB from the next new game.\n", main ? "Main" : "Pawn", size);
        return true;
    }
    if (option.kind == FILE_OPTION) {
        if (!isBookFile(value)) return false;
        config.bookfile = value;
        uint32_t positions = readBook(value);
        output("# Opening book (%s): %u positions.\n", value, positions);
        return true;
    }
    if (option.kind == COMBO) {
        if (!parseSearchKind(value, &config.search)) return false;
        applySearchOptions(engine);
        output("# Search: %s.\n", searchKindName(config.search));
        return true;
    }
    if (!readCheck(value, on)) return false;
    const char* key = option.key;
    if (strcmp(key, "pruning") == 0) {
        config.pruning = on;
        applySearchOptions(engine);
        output("# Futility pruning: %s.\n", onOff(on));
    } else if (strcmp(key, "useIID") == 0) {
        config.useIID = on;
        applySearchOptions(engine);
        output("# Internal iterative deepening: %s.\n", onOff(on));
    } else if (strcmp(key, "resign") == 0) {
        config.resign = on;
        output("# Resigning: %s.\n", onOff(on));
    } else if (strcmp(key, "draw") == 0) {
        config.draw = on;
        output("# Draw offers: %s.\n", onOff(on));
    } else {
        setLogging(engine, on);
    }
    return true;
}

}  // namespace

void sendOptionFeatures() {
    output("feature memory=1\n");
    output("feature option=\"Hash -spin %u 0 %u\"\n", std::min(config.hash, MAX_HASH_MB), MAX_HASH_MB);
    output("feature option=\"Pawn Hash -spin %u 0 %u\"\n", std::min(config.pawnhash, MAX_PAWN_HASH_MB),
           MAX_PAWN_HASH_MB);
    output("feature option=\"Futility Pruning -check %d\"\n", config.pruning ? 1 : 0);
    output("feature option=\"IID -check %d\"\n", config.useIID ? 1 : 0);
    const bool strong = config.search == SearchKind::STRONG;
    output("feature option=\"Search -combo %sclassic /// %sstrong\"\n", strong ? "" : "*", strong ? "*" : "");
    output("feature option=\"Resign -check %d\"\n", config.resign ? 1 : 0);
    output("feature option=\"Draw -check %d\"\n", config.draw ? 1 : 0);
    output("feature option=\"Log -check %d\"\n", config.log ? 1 : 0);
    output("feature option=\"Book File -file %s\"\n", config.bookfile.c_str());
    output("feature option=\"Strength -spin %u 0 %u\"\n", config.strength, STRENGTH_FULL_ELO);
    output("feature option=\"Skill Level -spin %u 0 %u\"\n", SKILL_LEVEL_MAX, SKILL_LEVEL_MAX);
}

// "option NAME=VALUE": the name as the front end shows it or as the
// configuration file writes it, either ignoring case.
void setOption(Engine& engine, const char* args, const char* line) {
    std::string text = args;
    size_t equals = text.find('=');
    std::string name = trimmed(text.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : trimmed(text.substr(equals + 1));
    const char* nameText = name.c_str();
    const char* valueText = value.c_str();

    for (const OptionEntry& option : OPTIONS) {
        if (!strCaseEqual(nameText, option.name) && !strCaseEqual(nameText, option.key)) continue;
        if (equals == std::string::npos || !applyOption(engine, option, valueText))
            output("Error (bad option value): %s\n", line);
        return;
    }
    output("Error (unknown option): %s\n", line);
}

// "memory N": N megabytes for both tables, one part in 17 for the pawn
// table; the same value again changes nothing.
void setMemory(Engine&, const char* args, const char* line) {
    uint32_t total;
    if (!readSize(args, MAX_HASH_MB + MAX_PAWN_HASH_MB, total)) {
        output("Error (bad memory size): %s\n", line);
        return;
    }
    if (memoryGiven && total == lastMemory) {
        output("# Memory %u MB, as before: the table sizes stay.\n", total);
        return;
    }
    memoryGiven = true;
    lastMemory = total;
    uint32_t pawn = total / MEMORY_PARTS;
    uint32_t main = total - pawn;
    if (main > MAX_HASH_MB) {
        main = MAX_HASH_MB;
        pawn = total - main;
    }
    config.hash = main;
    config.pawnhash = pawn;
    tableSizesPending = true;
    output("# Memory %u MB: main hash table %u MB, pawn hash table %u MB from the next new game.\n", total, main, pawn);
}

void applyPendingTableSizes(Engine& engine) {
    if (!tableSizesPending) return;
    tableSizesPending = false;
    sizeHashTables(engine);
    reportHashTables(engine);
}
