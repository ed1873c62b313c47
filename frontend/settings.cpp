// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The table of settings and the one reader of their values.
#include "frontend/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/engine.h"
#include "engine/strength.h"
#include "frontend/misc.h"
#include "frontend/tolvane.h"

namespace {

// The soft limit worked out on the machine: the thread cap. The tables are
// held together, when they are sized (the sum of all of them is capped).
constexpr int64_t THREAD_CAP = -1;

// The largest sizes the tables can have: the main table's entry count is a
// 32-bit number of 16-byte entries, the pawn table is sized from a 32-bit
// byte count.
constexpr int64_t MAX_HASH_MB = 65535;
constexpr int64_t MAX_PAWN_HASH_MB = 4095;
constexpr int64_t MAX_MOVE_OVERHEAD_MS = 5000;
constexpr int64_t MAX_MULTI_PV = 8;

// clang-format off
const SettingSpec SETTINGS[] = {
    // key          xboard name          UCI name            kind             min max                 soft max    range          choices  search unit
    {"bookfile",     "Book File",        "BookFile",         SETTING_TEXT,    0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {"logfile",      nullptr,            nullptr,            SETTING_TEXT,    0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {"hash",         "Hash",             "Hash",             SETTING_NUMBER,  0,  MAX_HASH_MB,         0,          RANGE_REFUSED, nullptr, false, "MB"},
    {"pawnhash",     "Pawn Hash",        "PawnHash",         SETTING_NUMBER,  0,  MAX_PAWN_HASH_MB,    0,          RANGE_REFUSED, nullptr, false, "MB"},
    {"pruning",      "Futility Pruning", "Futility Pruning", SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, true,  ""},
    {"search",       "Search",           "Search",           SETTING_CHOICE,  0,  0,                   0,          RANGE_REFUSED, "classic|strong", true, ""},
    {"evaluation",   "Evaluation",       "Evaluation",       SETTING_CHOICE,  0,  0,                   0,          RANGE_REFUSED, "network|terms", true, ""},
    {"evalfile",     "Eval File",        "EvalFile",         SETTING_TEXT,    0,  0,                   0,          RANGE_REFUSED, nullptr, true,  ""},
    {"resign",       "Resign",           nullptr,            SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {"draw",         "Draw",             nullptr,            SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {"log",          "Log",              nullptr,            SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {"useIID",       "IID",              "IID",              SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, true,  ""},
    {"threads",      nullptr,            "Threads",          SETTING_NUMBER,  1,  MAX_THREADS,         THREAD_CAP, RANGE_REFUSED, nullptr, true,  ""},
    {"moveoverhead", nullptr,            "Move Overhead",    SETTING_NUMBER,  0,  MAX_MOVE_OVERHEAD_MS, 0,         RANGE_REFUSED, nullptr, false, "ms"},
    // The settings of the level of play: a rating (0: no level), a skill
    // level, and UCI's pair; a number outside the scale is held at its end.
    {"strength",     "Strength",         nullptr,            SETTING_NUMBER,  STRENGTH_MIN_ELO, STRENGTH_TOP_ELO, 0, RANGE_HELD_OR_OFF, nullptr, true, "Elo"},
    {"skill",        "Skill Level",      "Skill Level",      SETTING_NUMBER,  0,  SKILL_LEVEL_MAX,     0,          RANGE_HELD,    nullptr, true,  ""},
    // Options of a UCI session, kept by the session itself.
    {nullptr,        nullptr,            "Clear Hash",       SETTING_BUTTON,  0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {nullptr,        nullptr,            "Ponder",           SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {nullptr,        nullptr,            "OwnBook",          SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {nullptr,        nullptr,            "MultiPV",          SETTING_NUMBER,  1,  MAX_MULTI_PV,        0,          RANGE_REFUSED, nullptr, true,  ""},
    {nullptr,        nullptr,            "UCI_AnalyseMode",  SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {nullptr,        nullptr,            "UCI_Chess960",     SETTING_BOOLEAN, 0,  0,                   0,          RANGE_REFUSED, nullptr, false, ""},
    {nullptr,        nullptr,            "UCI_LimitStrength", SETTING_BOOLEAN, 0, 0,                   0,          RANGE_REFUSED, nullptr, true,  ""},
    {nullptr,        nullptr,            "UCI_Elo",          SETTING_NUMBER,  STRENGTH_MIN_ELO, STRENGTH_TOP_ELO, 0, RANGE_HELD, nullptr, true, "Elo"},
};
// clang-format on

// The boolean words: a text is true when it matches a true word and no false
// word, false when it matches a false word and no true word, and no boolean
// otherwise; it matches a word when either is a prefix of the other
// ignoring case ("y" and "YES" are "yes", "10" is "1", "o" is both "on" and
// "off", so neither).
const char* const TRUE_WORDS[] = {"true", "yes", "on", "1", "ja", "si", "oui"};
const char* const FALSE_WORDS[] = {"false", "no", "off", "0"};

bool readBoolean(const char* text, bool& on) {
    if (*text == '\0') return false;
    bool isTrue = false, isFalse = false;
    for (const char* w : TRUE_WORDS) isTrue = isTrue || strCasePrefixMatch(text, w);
    for (const char* w : FALSE_WORDS) isFalse = isFalse || strCasePrefixMatch(text, w);
    if (isTrue == isFalse) return false;
    on = isTrue;
    return true;
}

// The choice the text names (ignoring case), as the table writes it.
bool readChoice(const char* choices, const char* text, std::string& choice) {
    for (const char* p = choices; *p != '\0';) {
        const size_t n = strcspn(p, "|");
        const std::string word(p, n);
        if (strCaseEqual(word.c_str(), text)) {
            choice = word;
            return true;
        }
        p += n;
        if (*p == '|') p++;
    }
    return false;
}

// "a or b", "a, b or c".
std::string choiceList(const char* choices) {
    std::string list = choices;
    const size_t last = list.rfind('|');
    if (last != std::string::npos) list.replace(last, 1, " or ");
    for (size_t bar = list.find('|'); bar != std::string::npos; bar = list.find('|')) list.replace(bar, 1, ", ");
    return list;
}

bool matches(const char* name, const char* wanted) { return name != nullptr && strCaseEqual(name, wanted); }

}  // namespace

int64_t tableMegabytesCap() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return MAX_HASH_MB;
    return std::max<int64_t>(int64_t(uint64_t(pages) * uint64_t(pageSize) / (1024 * 1024) / 2), 1);
}

const SettingSpec* findSetting(const char* name, settingSourceT source) {
    for (const SettingSpec& s : SETTINGS) {
        const char* own = source == FROM_CONFIG ? s.key : source == FROM_XBOARD ? s.xboardName : s.uciName;
        if (matches(own, name)) return &s;
        // xboard's "option" also takes the configuration key, also of a
        // setting it does not list (threads, moveoverhead, logfile).
        if (source == FROM_XBOARD && matches(s.key, name)) return &s;
    }
    return nullptr;
}

SettingList allSettings() { return {std::begin(SETTINGS), std::end(SETTINGS)}; }

bool readSettingValue(const SettingSpec& setting, const char* text, SettingValue& value, std::string& expected,
                      std::string& note) {
    note.clear();
    switch (setting.kind) {
    case SETTING_BUTTON: return true;
    case SETTING_TEXT:
        expected = "a file name";
        value.text = text;
        return true;
    case SETTING_BOOLEAN: expected = "true or false"; return readBoolean(text, value.on);
    case SETTING_CHOICE: expected = choiceList(setting.choices); return readChoice(setting.choices, text, value.text);
    case SETTING_NUMBER: break;
    }
    std::string range = std::to_string(setting.min) + " to " + std::to_string(setting.max);
    if (setting.unit[0] != '\0') range += std::string(" ") + setting.unit;
    expected = setting.range == RANGE_HELD_OR_OFF ? "0 or " + range : range;
    // Digits only: no sign, no "0x", no exponent, nothing after them. A
    // number outside the range is refused, however many digits it has, or
    // held at the nearer end (past 64 bits a number reads as the largest).
    if (*text < '0' || *text > '9' || !strReadInteger(text, 0, INT64_MAX, value.number)) return false;
    const bool off = setting.range == RANGE_HELD_OR_OFF && value.number == 0;
    if (!off && (value.number < setting.min || value.number > setting.max)) {
        if (setting.range == RANGE_REFUSED) return false;
        value.number = std::clamp(value.number, setting.min, setting.max);
        note = std::string(text) + " is outside " + range + "; using " + std::to_string(value.number);
    }
    // More threads than the machine runs are held at what it runs, with a
    // note that names the number as it was given.
    if (setting.softMax == THREAD_CAP && value.number > int64_t(maxUsefulThreads())) {
        note = std::string(text) + " search threads are more than this machine runs; using " +
               std::to_string(maxUsefulThreads());
        value.number = maxUsefulThreads();
    }
    return true;
}

bool storeSetting(const SettingSpec& setting, const SettingValue& value, ConfigRecord& record) {
    if (setting.key == nullptr) return false;
    const std::string key = setting.key;
    if (key == "bookfile") record.bookfile = value.text;
    else if (key == "logfile") record.logfile = value.text;
    else if (key == "hash") record.hash = uint32_t(value.number);
    else if (key == "pawnhash") record.pawnhash = uint32_t(value.number);
    else if (key == "pruning") record.pruning = value.on;
    else if (key == "resign") record.resign = value.on;
    else if (key == "draw") record.draw = value.on;
    else if (key == "log") record.log = value.on;
    else if (key == "useIID") record.useIID = value.on;
    else if (key == "threads") record.threads = uint32_t(value.number);
    else if (key == "moveoverhead") record.moveOverhead = uint32_t(value.number);
    else if (key == "search") parseSearchKind(value.text.c_str(), &record.search);
    else if (key == "evaluation") record.network = value.text == "network";
    else if (key == "evalfile") record.evalfile = value.text;
    // The last setting of the level wins, whichever names it.
    else if (key == "strength") record.strength = effectiveStrength(uint32_t(value.number));
    else if (key == "skill") record.strength = skillLevelElo(uint32_t(value.number));
    else return false;
    return true;
}
