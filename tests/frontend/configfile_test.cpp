// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration lines, the configuration file and the setting-value readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/strength.h"
#include "frontend/misc.h"
#include "frontend/settings.h"
#include "frontend/tolvane.h"

namespace {

// Follows a setting from its text to a ConfigRecord. The value readers are tried first by
// themselves, then readConfigLine and readSettingLine change a record one line at a time, and last
// readConfigFile does so for a whole temporary file. googletest builds a new fixture object for
// each test, so a record starts from the defaults, but lines read within one test add up in it.
// Where messages matter, standard output is captured around the calls, and one capture has to end
// before the next begins.
TEST(StrGetBoolean, MatchesWordsByPrefixEitherWay) {
    struct Case {
        const char* text;
        bool expected;
    };
    // A text matches when it begins a known word ("y" in "yes") or a known word begins it ("yes"
    // in "yessir", "1" in "10"). Text that matches nothing also gives false, so the result alone
    // cannot tell "no" from "maybe"; readSettingLine, which refuses "resign=maybe", has to make
    // that distinction itself. Leading blanks are not skipped, as " yes" shows, so the caller
    // trims first.
    const Case cases[] = {
        {"true", true},
        {"TRUE", true},
        {"yes", true},
        {"y", true},
        {"YES", true},
        {"on", true},
        {"1", true},
        {"10", true},
        {"ja", true},
        {"si", true},
        {"oui", true},
        {"t", true},
        {"yessir", true},
        {"false", false},
        {"no", false},
        {"off", false},
        {"0", false},
        {"f", false},
        // "o" matches "on" and "oui" but also "off": false wins.
        {"o", false},
        {"2", false},
        {"", false},
        {"maybe", false},
        {" yes", false},
    };
    for (const Case& c : cases) EXPECT_EQ(strGetBoolean(c.text), c.expected) << "text '" << c.text << "'";
}

TEST(StrGetUnsigned, ReadsLeadingDigits) {
    // Reading stops at the first character that is no digit, and no digits at all give 0, so a
    // caller cannot tell "abc" from "0". Setting lines are stricter: "hash=16abc" and "hash=+5"
    // are refused there.
    EXPECT_EQ(strGetUnsigned("64"), 64u);
    EXPECT_EQ(strGetUnsigned("64MB"), 64u);
    EXPECT_EQ(strGetUnsigned("+7"), 7u);
    EXPECT_EQ(strGetUnsigned("abc"), 0u);
    EXPECT_EQ(strGetUnsigned(""), 0u);
    EXPECT_EQ(strGetUnsigned("4294967295"), 4294967295u);
    // Beyond 32 bits the value saturates instead of wrapping to a small size.
    EXPECT_EQ(strGetUnsigned("4294967296"), UINT32_MAX);
    // This number overflows 64 bits too, so saturation must also hold where a wider intermediate
    // type would run out.
    EXPECT_EQ(strGetUnsigned("99999999999999999999999"), UINT32_MAX);
}

TEST(StrTrim, RemovesSpaceTabCarriageReturnAndLineFeed) {
    // strTrimLeft returns the trimmed text and can be given a literal, while strTrimRight shortens
    // the text in place and needs a writable array.
    EXPECT_STREQ(strTrimLeft(" \t\r\nkey"), "key");
    char text[] = "value \t\r\n";
    strTrimRight(text);
    EXPECT_STREQ(text, "value");
    // Nothing but white space: trimming from the right has to stop at the start of the buffer.
    char empty[] = " \n";
    strTrimRight(empty);
    EXPECT_STREQ(empty, "");
    EXPECT_TRUE(strCaseEqual("useIID", "USEiid"));
    // One text being the start of the other is not enough here, unlike in strGetBoolean.
    EXPECT_FALSE(strCaseEqual("hash", "hashx"));
}

class ConfigLineTest : public ::testing::Test {
protected:
    ConfigRecord record;
};

// MissingFileKeepsDefaults expects the hash default of 16 as well, so the two change together.
TEST_F(ConfigLineTest, DefaultsAreTheDocumentedOnes) {
    EXPECT_EQ(record.bookfile, "tolvane.tbk");
    EXPECT_EQ(record.logfile, "tolvane.log");
    EXPECT_EQ(record.hash, 16u);
    EXPECT_EQ(record.pawnhash, 1u);
    EXPECT_FALSE(record.pruning);
    EXPECT_TRUE(record.resign);
    EXPECT_TRUE(record.draw);
    EXPECT_FALSE(record.log);
    EXPECT_TRUE(record.useIID);
    EXPECT_EQ(record.threads, 1u);
}

TEST_F(ConfigLineTest, KeysIgnoreCaseAndWhiteSpaceIsTrimmed) {
    EXPECT_TRUE(readConfigLine("Hash = 64 ", record));
    EXPECT_EQ(record.hash, 64u);
    EXPECT_TRUE(readConfigLine("\tPAWNHASH=\t8\r\n", record));
    EXPECT_EQ(record.pawnhash, 8u);
    EXPECT_TRUE(readConfigLine("logfile = game.txt \n", record));
    EXPECT_EQ(record.logfile, "game.txt");
    EXPECT_TRUE(readConfigLine("log=yes", record));
    EXPECT_TRUE(record.log);
    // The line before turned log on, so a line that was accepted but ignored would show here. In
    // the same way resign and draw, both true by default, are switched off below.
    EXPECT_TRUE(readConfigLine("log=N", record));
    EXPECT_FALSE(record.log);
    EXPECT_TRUE(readConfigLine("Pruning=on", record));
    EXPECT_TRUE(record.pruning);
    EXPECT_TRUE(readConfigLine("resign=no", record));
    EXPECT_FALSE(record.resign);
    EXPECT_TRUE(readConfigLine("DRAW=0", record));
    EXPECT_FALSE(record.draw);
    EXPECT_TRUE(readConfigLine(" Threads = 4\r\n", record));
    EXPECT_EQ(record.threads, 4u);
    // The value is everything after the first '=', inner spaces kept.
    EXPECT_TRUE(readConfigLine("bookfile = my book.tbk", record));
    EXPECT_EQ(record.bookfile, "my book.tbk");
    EXPECT_TRUE(readConfigLine("bookfile=a=b", record));
    EXPECT_EQ(record.bookfile, "a=b");
}

// An empty file name is a name (the book then fails to open); a value that
// a number or switch cannot be is refused, and the value in force stays.
TEST_F(ConfigLineTest, BadValuesAreRefusedAndTheOldValueStays) {
    EXPECT_TRUE(readConfigLine("bookfile=", record));
    EXPECT_EQ(record.bookfile, "");
    const char* bad[] = {"hash=",      "hash=abc", "hash=0x10",       "hash=1e9",
                         "hash=16abc", "hash=-5",  "hash=+5",         "resign=maybe",
                         "resign=",    "log=o",    "pruning=2",       "threads=abc",
                         "threads=0",  "useIID=",  "moveoverhead=-1", "moveoverhead=5001"};
    const ConfigRecord before = record;
    for (const char* text : bad) {
        std::string why;
        EXPECT_EQ(readSettingLine(text, record, why), CONFIG_BAD_VALUE) << text;
        EXPECT_NE(why, "") << text;
        EXPECT_FALSE(readConfigLine(text, record)) << text;
    }
    EXPECT_EQ(record.hash, before.hash);
    EXPECT_EQ(record.pawnhash, before.pawnhash);
    EXPECT_EQ(record.resign, before.resign);
    EXPECT_EQ(record.log, before.log);
    EXPECT_EQ(record.pruning, before.pruning);
    EXPECT_EQ(record.threads, before.threads);
    EXPECT_EQ(record.useIID, before.useIID);
    EXPECT_EQ(record.moveOverhead, before.moveOverhead);
    // Good values of the same settings.
    const struct {
        const char* text;
        uint32_t ConfigRecord::*field;
        uint32_t value;
    } good[] = {{"hash=0", &ConfigRecord::hash, 0},
                {"hash = 007", &ConfigRecord::hash, 7},
                {"moveoverhead=0", &ConfigRecord::moveOverhead, 0},
                {"MoveOverhead = 250", &ConfigRecord::moveOverhead, 250},
                {"threads=1", &ConfigRecord::threads, 1}};
    for (const auto& g : good) {
        EXPECT_TRUE(readConfigLine(g.text, record)) << g.text;
        EXPECT_EQ(record.*g.field, g.value) << g.text;
    }
    // Numbers past a setting's range are refused, however many digits they
    // have, and the reason names the range; so are values that are no
    // number, of the levels' settings too.
    const struct {
        std::string text;
        std::string why;
    } outside[] = {{"pawnhash=99999999999999999999", "pawnhash takes 0 to 4095 MB"},
                   {"hash=65536", "hash takes 0 to 65535 MB"},
                   {"hash=" + std::string(100, '9'), "hash takes 0 to 65535 MB"},
                   {"threads=257", "threads takes 1 to 256"},
                   {"strength=-5", "strength takes 0 or 800 to " + std::to_string(STRENGTH_TOP_ELO) + " Elo"},
                   {"skill=x", "skill takes 0 to 20"}};
    const ConfigRecord held = record;
    for (const auto& o : outside) {
        std::string why;
        EXPECT_EQ(readSettingLine(o.text.c_str(), record, why), CONFIG_BAD_VALUE) << o.text;
        EXPECT_EQ(why, o.why) << o.text;
    }
    EXPECT_EQ(record.hash, held.hash);
    EXPECT_EQ(record.pawnhash, held.pawnhash);
    EXPECT_EQ(record.strength, held.strength);
    EXPECT_EQ(record.threads, held.threads);
    // The levels' settings hold a number past the scale at its nearer end
    // instead; 0 is no level.
    const struct {
        std::string text;
        uint32_t strength;
    } levels[] = {{"strength=5000", STRENGTH_TOP_ELO},
                  {"strength=300", STRENGTH_MIN_ELO},
                  {"strength=" + std::string(30, '9'), STRENGTH_TOP_ELO},
                  {"strength=0", 0},
                  {"skill=21", STRENGTH_TOP_ELO},
                  {"skill=0", STRENGTH_MIN_ELO},
                  {"strength=1", STRENGTH_MIN_ELO}};
    for (const auto& l : levels) {
        std::string why;
        EXPECT_EQ(readSettingLine(l.text.c_str(), record, why), CONFIG_OK) << l.text;
        EXPECT_EQ(record.strength, l.strength) << l.text;
    }
}

TEST_F(ConfigLineTest, RejectsLinesWithoutKnownKey) {
    // Keys must match whole: "hashes" only begins with a key and "book" is only the start of one.
    // The others lack the '=' or have nothing but blanks before it.
    const char* bad[] = {"", "hash", "hash 64", "=64", "hashes=64", "book=x.tbk", "  =  "};
    ConfigRecord before;
    for (const char* text : bad) EXPECT_FALSE(readConfigLine(text, record)) << "'" << text << "'";
    EXPECT_EQ(record.hash, before.hash);
    EXPECT_EQ(record.bookfile, before.bookfile);
}

TEST_F(ConfigLineTest, UseIIDSaysWhatItChose) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfigLine("useIID=no", record));
    EXPECT_FALSE(record.useIID);
    EXPECT_TRUE(readConfigLine("useiid=yes", record));
    EXPECT_TRUE(record.useIID);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not using IID\nUsing IID\n");
}

// A long setting (a command-line parameter has no length limit) is taken
// whole, and nothing overruns.
TEST_F(ConfigLineTest, OverlongLineIsSafe) {
    // The line is 9 + 2000 = 2009 characters long. The limit of 511 belongs to readConfigFile, not
    // to readConfigLine.
    std::string line = "bookfile=" + std::string(2000, 'x');
    EXPECT_TRUE(readConfigLine(line.c_str(), record));
    EXPECT_EQ(record.bookfile, std::string(2000, 'x'));
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time from sharing a file.
        path = std::filesystem::temp_directory_path() / ("tolvane-config-" + std::to_string(::getpid()) + ".ini");
    }
    // Removing a file that does not exist is no error, which MissingFileKeepsDefaults relies on,
    // as it writes none.
    void TearDown() override { std::filesystem::remove(path); }
    void Write(const std::string& text) {
        // Binary mode keeps "\r\n" exactly as given. The stream closes when the function returns,
        // so the text is on disk before the reader opens it.
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    std::filesystem::path path;
    ConfigRecord record;
};

TEST_F(ConfigFileTest, MissingFileKeepsDefaults) {
    EXPECT_FALSE(readConfigFile(record, path.c_str()));
    EXPECT_EQ(record.hash, 16u);
}

TEST_F(ConfigFileTest, ReadsSettingsAndNumbersBadLines) {
    Write(
        "[Tolvane]\n"
        "# comment\n"
        "\n"
        "Hash = 64 \n"
        "hash\n"
        "   \t\n"
        "colour=white\n"
        "log=yes\n"
        "logfile=game.txt");  // the last line has no line end
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfigFile(record, path.c_str()));
    std::string out = testing::internal::GetCapturedStdout();
    std::string name = path.string();
    EXPECT_EQ(out, "# Bad line in " + name + ": line 5: hash (not key=value)\n" + "# Bad line in " + name +
                       ": line 7: colour=white (no setting is named colour)\n");
    EXPECT_EQ(record.hash, 64u);
    EXPECT_TRUE(record.log);
    EXPECT_EQ(record.logfile, "game.txt");
}

TEST_F(ConfigFileTest, LaterLinesOverrideEarlierOnes) {
    Write("hash=8\r\nHASH=32\r\n");
    EXPECT_TRUE(readConfigFile(record, path.c_str()));
    EXPECT_EQ(record.hash, 32u);
}

// A line longer than 511 characters is refused whole with one message, so
// that no part of it is taken as a setting (a long comment that ends in
// "hash=64" sets nothing); a bad value gets the bad-line message as well.
TEST_F(ConfigFileTest, LongLinesAndBadValuesAreRefusedWhole) {
    const std::string comment = "# " + std::string(508, 'x') + "hash=64";
    const std::string setting = "bookfile=" + std::string(600, 'b');
    const std::string fits = "#" + std::string(510, 'y');  // 511 characters
    Write("hash=8\n" + comment + "\n" + setting + "\r\n" + fits + "\nhash=abc\npawnhash=2");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfigFile(record, path.c_str()));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string name = path.string();
    EXPECT_EQ(out, "# Bad line in " + name + ": line 2: longer than 511 characters.\n" + "# Bad line in " + name +
                       ": line 3: longer than 511 characters.\n" + "# Bad line in " + name +
                       ": line 5: hash=abc (hash takes 0 to 65535 MB)\n");
    EXPECT_EQ(record.hash, 8u);
    EXPECT_EQ(record.bookfile, ConfigRecord{}.bookfile);
    EXPECT_EQ(record.pawnhash, 2u);
}

// A NUL byte cuts no line short: the line that holds one is refused whole,
// as an input line is, and shown with the byte written out.
TEST_F(ConfigFileTest, ALineWithANulByteIsRefusedWhole) {
    Write(std::string("hash=8\nhash=6\0garbage\npawnhash=2\0\n", 34));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfigFile(record, path.c_str()));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string name = path.string();
    EXPECT_EQ(out, "# Bad line in " + name + ": line 2: hash=6\\0garbage (NUL byte)\n# Bad line in " + name +
                       ": line 3: pawnhash=2\\0 (NUL byte)\n");
    EXPECT_EQ(record.hash, 8u);
    EXPECT_EQ(record.pawnhash, ConfigRecord{}.pawnhash);
}

// Junk bytes and lines beyond the buffer size never crash the reader.
TEST_F(ConfigFileTest, JunkFileIsSurvived) {
    std::string junk;
    // As 37 is odd, any 256 bytes in a row hold each byte value once, including zero and line
    // feed.
    for (int i = 0; i < 3000; i++) junk += char((i * 37) % 256);
    // The leading line feed ends the junk, so that "hash=4" stands on a line of its own.
    junk += "\nhash=4\n" + std::string(1500, '=') + "\n";
    Write(junk);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfigFile(record, path.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(record.hash, 4u);
}

}  // namespace
