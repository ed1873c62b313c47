// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the engine finds tolvane.ini and its book: the working directory
// first, then its data directory. The program under test is built with a data
// directory in the build tree that holds a settings file (hash=2) and the
// default book, so no real installation is needed or seen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/book.h"
#include "support/tolvane_session.h"

namespace {

const std::string DATA_DIR = TOLVANE_TEST_DATA_DIR;

// A one-position book made by the engine's own book maker.
void WriteSmallBook(const TolvaneSession& s, const std::string& name) {
    s.WriteFile("small.txt", "10 e4\n");
    testing::internal::CaptureStdout();
    makeBook(s.Path("small.txt").c_str());
    testing::internal::GetCapturedStdout();
    std::filesystem::rename(s.Path("small.tbk"), s.Path(name));
    ASSERT_EQ(readBook(s.Path(name).c_str()), 1u);
}

struct LookupCase {
    const char* name;
    const char* iniHere;  // tolvane.ini written into the working directory, or none
    bool bookHere;        // a one-position tolvane.tbk in the working directory
    std::vector<std::string> args;
    std::string configLine, hashLine, bookLine;
};

TEST(DataFiles, WorkingDirectoryFirstThenTheDataDirectory) {
    const uint32_t installed = readBook((DATA_DIR + "/tolvane.tbk").c_str());
    ASSERT_GT(installed, 1u);
    const std::string installedBook =
        "# Opening book (" + DATA_DIR + "/tolvane.tbk): " + std::to_string(installed) + " positions.";
    const std::string installedIni = "# Configuration file (" + DATA_DIR + "/tolvane.ini) was loaded.";
    const std::string hash2 = "# Main hash table size:   2 MB =   131072 entries.";
    const std::string hash4 = "# Main hash table size:   4 MB =   262144 entries.";
    const std::string hash16 = "# Main hash table size:  16 MB =  1048576 entries.";
    const std::string localIni = "# Configuration file (tolvane.ini) was loaded.";
    const std::string localBook = "# Opening book (tolvane.tbk): 1 positions.";
    const LookupCase table[] = {
        {"nothing here: both from the data directory", nullptr, false, {}, installedIni, hash2, installedBook},
        {"both here", "hash=4\n", true, {}, localIni, hash4, localBook},
        {"only the book here", nullptr, true, {}, installedIni, hash2, localBook},
        {"only settings here", "hash=4\n", false, {}, localIni, hash4, installedBook},
        {"settings here name a book found nowhere",
         "bookfile=other.tbk\n",
         false,
         {},
         localIni,
         hash16,
         "# Opening book (other.tbk): 0 positions."},
        {"a book named on the command line, in the data directory",
         nullptr,
         false,
         {"bookfile=tolvane.tbk"},
         installedIni,
         hash2,
         installedBook},
        {"an absolute book name is taken as it is",
         nullptr,
         false,
         {"bookfile=/no/such/dir/tolvane.tbk"},
         installedIni,
         hash2,
         "# Opening book (/no/such/dir/tolvane.tbk): 0 positions."},
    };
    for (const LookupCase& c : table) {
        SCOPED_TRACE(c.name);
        TolvaneSession s;
        s.SetProgram(TOLVANE_DATADIR_BINARY);
        if (c.iniHere != nullptr) s.WriteFile("tolvane.ini", c.iniHere);
        if (c.bookHere) WriteSmallBook(s, "tolvane.tbk");
        ASSERT_TRUE(s.Start(c.args));
        ASSERT_TRUE(s.WaitForPrefix("# Opening book").has_value()) << s.Transcript();
        const std::vector<std::string>& lines = s.Lines();
        ASSERT_GE(lines.size(), 10u) << s.Transcript();
        EXPECT_EQ(lines[1], c.configLine) << s.Transcript();
        EXPECT_EQ(lines[6], c.hashLine) << s.Transcript();
        EXPECT_EQ(lines[9], c.bookLine) << s.Transcript();
        s.Send("quit");
        EXPECT_EQ(s.WaitExit(), 0);
    }
    readBook("");
}

// The engine opens from the installed book when started elsewhere, as a
// front end starting it from any directory would.
TEST(DataFiles, AnEngineStartedElsewherePlaysFromTheInstalledBook) {
    TolvaneSession s;
    s.SetProgram(TOLVANE_DATADIR_BINARY);
    ASSERT_TRUE(s.Start());
    s.Send("xboard");
    s.Send("protover 2");
    s.Send("post");
    s.Send("go");
    // A book move comes with xboard's line of zeros in front of it.
    const auto zeros = s.WaitForPrefix(" 0  0  0  0  ");
    ASSERT_TRUE(zeros.has_value()) << s.Transcript();
    const auto move = s.WaitForPrefix("move ");
    ASSERT_TRUE(move.has_value()) << s.Transcript();
    EXPECT_EQ(*move, *zeros + 1);
    EXPECT_EQ(s.Lines()[*move].substr(5), s.Lines()[*zeros].substr(13));
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
