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
#include "frontend/settings.h"
#include "frontend/tolvane.h"

namespace {

// "memory N" gives the pawn table one part in 17 and the main table the
// rest, the 16 : 1 of the default sizes.
constexpr uint32_t MEMORY_PARTS = 17;

const char* onOff(bool on) { return on ? "on" : "off"; }

// The text without white space at either end.
std::string trimmed(const std::string& text) {
    std::string t = strTrimLeft(text.c_str());
    while (!t.empty() && strIsWhiteSpace(t.back())) t.pop_back();
    return t;
}

void setLogging(Engine& engine, bool on) {
    if (on && !isLogging()) {
        // Appended to: a log switched off and on again keeps what it held.
        if (startLogging(config.logfile.c_str(), "a") == nullptr) {
            output("# Log file (%s) could not be opened.\n", config.logfile.c_str());
            return;
        }
    } else if (!on) {
        stopLogging();
    }
    config.log = on;
    engine.SetLogFile(currentLog());
    output("# Log file (%s): %s.\n", config.logfile.c_str(), onOff(isLogging()));
}

// Applies a value already read; false when it cannot be (a book that does
// not load).
bool applyOption(Engine& engine, FrontEndState& state, const SettingSpec& setting, const SettingValue& value) {
    const std::string key = setting.key;
    if (key == "hash" || key == "pawnhash") {
        const bool main = key == "hash";
        storeSetting(setting, value, config);
        state.tableSizesPending = true;
        output("# %s hash table: %u MB from the next new game.\n", main ? "Main" : "Pawn", uint32_t(value.number));
        return true;
    }
    if (key == "bookfile") return loadBook(value.text.c_str());
    if (key == "evalfile") return setNetworkFile(engine, value.text, "# ");
    if (key == "threads") {
        setSearchThreads(engine, uint32_t(value.number), state.searchState != SEARCH_IDLE);
        output("# Search threads: %u.\n", engine.NumThreads());
        return true;
    }
    if (key == "logfile") {
        // A log under way goes on in the new file (appended to).
        storeSetting(setting, value, config);
        if (isLogging()) {
            stopLogging();
            startLogging(config.logfile.c_str(), "a");
            engine.SetLogFile(currentLog());
            config.log = isLogging();
        }
        output("# Log file (%s): %s.\n", config.logfile.c_str(), onOff(isLogging()));
        return true;
    }
    storeSetting(setting, value, config);
    if (key == "pruning") {
        applySearchOptions(engine);
        output("# Futility pruning: %s.\n", onOff(value.on));
    } else if (key == "useIID") {
        applySearchOptions(engine);
        output("# Internal iterative deepening: %s.\n", onOff(value.on));
    } else if (key == "resign") {
        output("# Resigning: %s.\n", onOff(value.on));
    } else if (key == "draw") {
        output("# Draw offers: %s.\n", onOff(value.on));
    } else if (key == "log") {
        setLogging(engine, value.on);
    } else if (key == "search") {
        applySearchOptions(engine);
        output("# Search: %s.\n", searchKindName(config.search));
    } else if (key == "evaluation") {
        applySearchOptions(engine);
        output("# Evaluation: %s.\n", evaluationText().c_str());
    } else if (key == "strength" || key == "skill") {
        output("# Strength: %s.\n", strengthText().c_str());
    } else if (key == "moveoverhead") {
        output("# Move overhead: %u ms.\n", config.moveOverhead);
    }
    return true;
}

// The setting an "option NAME=VALUE" names, with the value text.
const SettingSpec* parseOption(const char* args, std::string& value, bool& hasValue) {
    std::string text = args;
    size_t equals = text.find('=');
    std::string name = trimmed(text.substr(0, equals));
    hasValue = equals != std::string::npos;
    value = hasValue ? trimmed(text.substr(equals + 1)) : "";
    return findSetting(name.c_str(), FROM_XBOARD);
}

uint32_t spinMax(const char* key) { return uint32_t(findSetting(key, FROM_CONFIG)->max); }

}  // namespace

bool loadBook(const char* name) {
    uint32_t positions = 0;
    std::string why;
    // An empty name switches the book off.
    if (*name == '\0') {
        positions = readBook("");
    } else if (!replaceBook(name, positions, why)) {
        output("Error (book not loaded: %s): %s\n", why.c_str(), name);
        return false;
    }
    config.bookfile = name;
    output("# Opening book (%s): %u positions.\n", name, positions);
    return true;
}

bool optionChangesSearch(const char* args) {
    std::string value;
    bool hasValue;
    const SettingSpec* setting = parseOption(args, value, hasValue);
    return setting != nullptr && setting->changesSearch;
}

void sendOptionFeatures() {
    const uint32_t maxHash = spinMax("hash"), maxPawnHash = spinMax("pawnhash");
    output("feature memory=1\n");
    output("feature option=\"Hash -spin %u 0 %u\"\n", std::min(config.hash, maxHash), maxHash);
    output("feature option=\"Pawn Hash -spin %u 0 %u\"\n", std::min(config.pawnhash, maxPawnHash), maxPawnHash);
    output("feature option=\"Futility Pruning -check %d\"\n", config.pruning ? 1 : 0);
    output("feature option=\"IID -check %d\"\n", config.useIID ? 1 : 0);
    const bool strong = config.search == SearchKind::STRONG;
    output("feature option=\"Search -combo %sclassic /// %sstrong\"\n", strong ? "" : "*", strong ? "*" : "");
    output("feature option=\"Evaluation -combo %snetwork /// %sterms\"\n", config.network ? "*" : "",
           config.network ? "" : "*");
    output("feature option=\"Eval File -file %s\"\n", config.evalfile.c_str());
    output("feature option=\"Resign -check %d\"\n", config.resign ? 1 : 0);
    output("feature option=\"Draw -check %d\"\n", config.draw ? 1 : 0);
    output("feature option=\"Log -check %d\"\n", config.log ? 1 : 0);
    output("feature option=\"Book File -file %s\"\n", config.bookfile.c_str());
    // The level in force, on both scales; 0 is no level.
    const SettingSpec& strength = *findSetting("strength", FROM_CONFIG);
    const SettingSpec& skill = *findSetting("skill", FROM_CONFIG);
    output("feature option=\"Strength -spin %u 0 %u\"\n", config.strength, uint32_t(strength.max));
    output("feature option=\"Skill Level -spin %u %u %u\"\n", eloSkillLevel(config.strength), uint32_t(skill.min),
           uint32_t(skill.max));
}

// "option NAME=VALUE": the name as the front end shows it or as the
// configuration file writes it, either ignoring case; the value is read as
// every setting is read, and a bad one changes nothing.
void setOption(Engine& engine, FrontEndState& state, const char* args, const char* line) {
    std::string valueText;
    bool hasValue;
    const SettingSpec* setting = parseOption(args, valueText, hasValue);
    if (setting == nullptr) {
        output("Error (unknown option): %s\n", line);
        return;
    }
    SettingValue value;
    std::string expected, note;
    // A setting xboard does not list is named by its key.
    const char* name = setting->xboardName != nullptr ? setting->xboardName : setting->key;
    if (!readSettingValue(*setting, valueText.c_str(), value, expected, note) || !hasValue) {
        output("Error (bad option value, %s takes %s): %s\n", name, expected.c_str(), line);
        return;
    }
    if (!note.empty()) output("# %s: %s.\n", name, note.c_str());
    applyOption(engine, state, *setting, value);
}

// "memory N": N megabytes for both tables, one part in 17 for the pawn
// table; the same value again changes nothing.
void setMemory(FrontEndState& state, const char* args, const char* line) {
    int64_t total;
    const int64_t most = spinMax("hash") + spinMax("pawnhash");
    const char* digits = strTrimLeft(args);
    if (*digits < '0' || *digits > '9' || !strReadInteger(digits, 0, INT64_MAX, total)) {
        output("Error (bad memory size): %s\n", line);
        return;
    }
    if (state.memoryGiven && total == state.lastMemory) {
        output("# Memory %lld MB, as before: the table sizes stay.\n", (long long)total);
        return;
    }
    state.memoryGiven = true;
    state.lastMemory = total;
    // More than the two tables take is held there; the tables of all
    // threads together are held within half the machine's memory when they
    // are made.
    if (total > most) {
        output("# Memory %s MB is more than the hash tables take; using %u MB.\n", trimmed(args).c_str(),
               uint32_t(most));
        total = most;
    }
    uint32_t pawn = uint32_t(total) / MEMORY_PARTS;
    uint32_t main = uint32_t(total) - pawn;
    if (main > spinMax("hash")) {
        main = spinMax("hash");
        pawn = uint32_t(total) - main;
    }
    config.hash = main;
    config.pawnhash = pawn;
    state.tableSizesPending = true;
    output("# Memory %u MB: main hash table %u MB, pawn hash table %u MB from the next new game.\n", uint32_t(total),
           main, pawn);
}

void applyPendingTableSizes(Engine& engine, FrontEndState& state) {
    if (!state.tableSizesPending) return;
    state.tableSizesPending = false;
    sizeHashTables(engine);
    reportHashTables(engine);
}
