// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file "tolvane.ini" and key=value lines, which the command
// line uses as well.
#include <cstring>
#include <string>

#include "frontend/misc.h"
#include "frontend/settings.h"
#include "frontend/tolvane.h"

bool readConfigFile(ConfigRecord& record) { return readConfigFile(record, CONFIG_FILE_NAME); }

// Reads the file line by line; comments ('#'), section headers ('[') and
// blank lines are skipped but counted, so that a bad-line message names
// the line as an editor numbers it, and says what is wrong with it. A line
// longer than a line may be, or holding a NUL byte, is refused whole, so
// that no part of it is read as a setting.
bool readConfigFile(ConfigRecord& record, const char* fileName) {
    FILE* fp = fopen(fileName, "r");
    if (fp == nullptr) return false;
    std::string line;
    uint32_t lineNumber = 0;
    bool tooLong = false;
    while (readTextLine(fp, line, INPUT_LINE_SIZE - 1, tooLong)) {
        lineNumber++;
        if (tooLong) {
            output("# Bad line in %s: line %u: longer than %u characters.\n", fileName, lineNumber,
                   INPUT_LINE_SIZE - 1);
            continue;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.find('\0') != std::string::npos) {
            output("# Bad line in %s: line %u: %s (NUL byte)\n", fileName, lineNumber, strPrintable(line).c_str());
            continue;
        }
        const char* text = strTrimLeft(line.c_str());
        if (*text == '\0' || *text == '#' || *text == '[') continue;
        std::string why;
        if (readSettingLine(text, record, why) != CONFIG_OK)
            output("# Bad line in %s: line %u: %s (%s)\n", fileName, lineNumber, line.c_str(), why.c_str());
    }
    fclose(fp);
    return true;
}

// Splits "key = value" at the first '=', trims both halves and stores the
// value under the key, which is matched ignoring case. A key that is no
// setting, and a value the setting does not take, change nothing.
configLineT readSettingLine(const char* text, ConfigRecord& record, std::string& why) {
    why = "not key=value";
    std::string line = text;
    const size_t equals = line.find('=');
    if (line.empty() || equals == std::string::npos) return CONFIG_UNKNOWN;
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    for (std::string* part : {&key, &value}) {
        part->erase(0, size_t(strTrimLeft(part->c_str()) - part->c_str()));
        while (!part->empty() && strIsWhiteSpace(part->back())) part->pop_back();
    }
    const SettingSpec* setting = findSetting(key.c_str(), FROM_CONFIG);
    if (setting == nullptr) {
        why = "no setting is named " + key;
        return CONFIG_UNKNOWN;
    }
    why.clear();
    SettingValue read;
    std::string expected, note;
    if (!readSettingValue(*setting, value.c_str(), read, expected, note)) {
        why = setting->key + std::string(" takes ") + expected;
        return CONFIG_BAD_VALUE;
    }
    if (!note.empty()) output("# The %s setting: %s.\n", setting->key, note.c_str());
    storeSetting(*setting, read, record);
    if (strcmp(setting->key, "useIID") == 0) output(record.useIID ? "Using IID\n" : "Not using IID\n");
    return CONFIG_OK;
}

bool readConfigLine(const char* text, ConfigRecord& record) {
    std::string why;
    return readSettingLine(text, record, why) == CONFIG_OK;
}
