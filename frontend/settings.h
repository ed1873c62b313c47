// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings: one table that names every setting for each way it can be
// given (tolvane.ini and the command line, xboard's "option", UCI's
// "setoption"), with its kind and limits, and one reader of values that all
// of them use. A bad value is refused with the reason, and the value in
// force stays.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/config.h"

enum settingKindT {
    SETTING_BOOLEAN,  // true or false
    SETTING_NUMBER,   // a whole number from min to max
    SETTING_TEXT,     // any text, empty included (a file name)
    SETTING_CHOICE,   // one of the words of `choices`
    SETTING_BUTTON,   // an action without a value
};

// Where a setting comes from: the names differ, the values do not.
enum settingSourceT { FROM_CONFIG, FROM_XBOARD, FROM_UCI };

// What a number outside a setting's range gets, from every source alike.
enum rangeT {
    RANGE_REFUSED,      // refused, with the range
    RANGE_HELD,         // held at the nearer end, with a note that says so
    RANGE_HELD_OR_OFF,  // the same, but 0 is taken as it is (off: no limit)
};

struct SettingSpec {
    const char* key;         // tolvane.ini and command-line key; nullptr: none
    const char* xboardName;  // xboard "option NAME=VALUE"; nullptr: not offered
    const char* uciName;     // UCI "setoption name NAME"; nullptr: not offered
    settingKindT kind;
    int64_t min, max;     // numbers: the values accepted
    int64_t softMax;      // numbers: non-zero when a number this machine cannot use is held (with a note)
    rangeT range;         // numbers: what a number outside min ... max gets
    const char* choices;  // choices: the words, separated by '|', the default first
    bool changesSearch;   // a running search searches differently with it: pondering restarts
    const char* unit;     // numbers: the unit the refusal names ("MB"), or ""
};

// The setting that the name names on that path (ignoring case), or nullptr.
const SettingSpec* findSetting(const char* name, settingSourceT source);

// Every setting of the table, in order, for the option lists of "protover"
// and "uci": for (const SettingSpec& s : allSettings()) ...
struct SettingList {
    const SettingSpec* first;
    const SettingSpec* last;
    const SettingSpec* begin() const { return first; }
    const SettingSpec* end() const { return last; }
};
SettingList allSettings();

// A value read for a setting.
struct SettingValue {
    bool on = false;     // booleans
    int64_t number = 0;  // numbers
    std::string text;    // texts and choices (a choice as the table writes it)
};

// Reads the value text (white space around it already removed) for the
// setting: false, with what the setting takes in `expected` ("true or false",
// "0 to 65535 MB"), when it is not a value of the setting, a number outside
// its range included unless the setting holds such numbers at the nearer
// end of its range (the levels of play). More threads than the machine runs
// are held there too. A value held gets a `note` that says so, with the
// number as given. (The table sizes are held together when the tables are
// made: see sizeHashTables.)
bool readSettingValue(const SettingSpec& setting, const char* text, SettingValue& value, std::string& expected,
                      std::string& note);

// Stores a value into the configuration record's field for the setting;
// false when the setting has no field there (a session option of UCI).
bool storeSetting(const SettingSpec& setting, const SettingValue& value, ConfigRecord& record);

// The most memory, in megabytes, that all the engine's tables together are
// given on this machine: half its physical memory.
int64_t tableMegabytesCap();
