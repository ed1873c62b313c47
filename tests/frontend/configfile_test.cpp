// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration lines, the configuration file and the setting-value readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/misc.h"
#include "frontend/tolvane.h"

namespace {

TEST(StrGetBoolean, MatchesWordsByPrefixEitherWay) {
    struct Case {
        const char* text;
        bool expected;
    };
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
    EXPECT_EQ(strGetUnsigned("64"), 64u);
    EXPECT_EQ(strGetUnsigned("64MB"), 64u);
    EXPECT_EQ(strGetUnsigned("+7"), 7u);
    EXPECT_EQ(strGetUnsigned("abc"), 0u);
    EXPECT_EQ(strGetUnsigned(""), 0u);
    EXPECT_EQ(strGetUnsigned("4294967295"), 4294967295u);
    // Beyond 32 bits the value saturates instead of wrapping to a small size.
    EXPECT_EQ(strGetUnsigned("4294967296"), UINT32_MAX);
    EXPECT_EQ(strGetUnsigned("99999999999999999999999"), UINT32_MAX);
}

TEST(StrTrim, RemovesSpaceTabCarriageReturnAndLineFeed) {
    EXPECT_STREQ(strTrimLeft(" \t\r\nkey"), "key");
    char text[] = "value \t\r\n";
    strTrimRight(text);
    EXPECT_STREQ(text, "value");
    char empty[] = " \n";
    strTrimRight(empty);
    EXPECT_STREQ(empty, "");
    EXPECT_TRUE(strCaseEqual("useIID", "USEiid"));
    EXPECT_FALSE(strCaseEqual("hash", "hashx"));
}

class ConfigLineTest : public ::testing::Test {
protected:
    ConfigRecord record;
};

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
    EXPECT_TRUE(readConfigLine("log=o", record));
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

TEST_F(ConfigLineTest, EmptyValuesStoreNothingUseful) {
    EXPECT_TRUE(readConfigLine("bookfile=", record));
    EXPECT_EQ(record.bookfile, "");
    EXPECT_TRUE(readConfigLine("hash=lots", record));
    EXPECT_EQ(record.hash, 0u);
    EXPECT_TRUE(readConfigLine("resign=", record));
    EXPECT_FALSE(record.resign);
}

TEST_F(ConfigLineTest, RejectsLinesWithoutKnownKey) {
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

// A line longer than the working buffer is cut, not overrun.
TEST_F(ConfigLineTest, OverlongLineIsSafe) {
    std::string line = "bookfile=" + std::string(2000, 'x');
    EXPECT_TRUE(readConfigLine(line.c_str(), record));
    EXPECT_EQ(record.bookfile.size(), 511u - 9u);
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = std::filesystem::temp_directory_path() / ("tolvane-config-" + std::to_string(::getpid()) + ".ini");
    }
    void TearDown() override { std::filesystem::remove(path); }
    void Write(const std::string& text) {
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
    EXPECT_EQ(out,
              "# Bad line in " + name + ": line 5: hash\n\n" + "# Bad line in " + name + ": line 7: colour=white\n\n");
    EXPECT_EQ(record.hash, 64u);
    EXPECT_TRUE(record.log);
    EXPECT_EQ(record.logfile, "game.txt");
}

TEST_F(ConfigFileTest, LaterLinesOverrideEarlierOnes) {
    Write("hash=8\r\nHASH=32\r\n");
    EXPECT_TRUE(readConfigFile(record, path.c_str()));
    EXPECT_EQ(record.hash, 32u);
}

// Junk bytes and lines beyond the buffer size never crash the reader.
TEST_F(ConfigFileTest, JunkFileIsSurvived) {
    std::string junk;
    for (int i = 0; i < 3000; i++) junk += char((i * 37) % 256);
    junk += "\nhash=4\n" + std::string(1500, '=') + "\n";
    Write(junk);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readConfigFile(record, path.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(record.hash, 4u);
}

}  // namespace
