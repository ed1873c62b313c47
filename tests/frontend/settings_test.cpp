// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up settings end to end: the configuration file, command-line
// parameters, the table sizes in the banner, and the log file.
#include <gtest/gtest.h>

#include "engine/strength.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

// The banner line that starts with the given text.
std::string BannerLine(const TolvaneSession& s, const std::string& start) {
    // rfind with position 0 can match only at the start of the line, so the text is a prefix test
    // and not a search. The first matching line wins.
    for (const std::string& line : s.Lines())
        if (line.rfind(start, 0) == 0) return line;
    // No match gives an empty string, which then shows up in the caller's comparison as the actual
    // value.
    return "";
}

// Later settings win over earlier ones: the file gives Hash 4, "-hash=2" replaces it and "hash=8"
// replaces that, so the banner must show 8 MB. Pawn hash goes from 2 to 4 and pruning from yes to
// off in the same way, while useIID=no stands because no parameter touches it. The parameters also
// mix the prefixes "-", "--", "/" and none, and upper and lower case.
TEST(Settings, ConfigurationFileAndCommandLineInOrder) {
    TolvaneSession s;
    // The file has to exist before Start, since it is read during start-up. It covers a section
    // header, a comment, spaces around the key and value, and a line without "=". That bad line is
    // the fourth, counting header and comment, and the lines after it must still take effect.
    s.WriteFile("tolvane.ini",
                "[Tolvane]\n"
                "# sizes\n"
                "Hash = 4 \n"
                "hash\n"
                "PawnHash=2\n"
                "pruning=yes\n"
                "useIID=no\n");
    ASSERT_TRUE(s.Start({"-hash=2", "--pawnhash=4", "/PRUNING=off", "hash=8", "-bogus=1", "--verbose"}));
    // The book line is the last one of the banner, so once it has arrived the whole output can be
    // compared exactly.
    ASSERT_TRUE(s.WaitFor("# Opening book (tolvane.tbk): 0 positions.\n")) << s.Output();
    // File messages first, then the parameters' own, then the banner.
    EXPECT_EQ(s.Output(),
              "# Bad line in tolvane.ini: line 4: hash (not key=value)\n"
              "Not using IID\n"
              "Unrecognised command-line parameter: -bogus=1\n"
              "Unrecognised command-line parameter: --verbose\n"
              "# Tolvane " TOLVANE_VERSION_TEXT
              "\n"
              "# Configuration file (tolvane.ini) was loaded.\n"
              "# Log file (tolvane.log): off.\n"
              "# Futility pruning: off.\n"
              "# Search: classic.\n"
              "# Evaluation (the strong search's): network (built in).\n"
              "# Main hash table size:   8 MB =   524288 entries.\n"
              "# Pawn hash table size:   4 MB =   262144 entries.\n"
              "# Search threads: 1.\n"
              "# Opening book (tolvane.tbk): 0 positions.\n");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// With both tables at 0 MB the search has no entries to store in or probe, and a depth-limited
// search must still end in a move.
TEST(Settings, ZeroSizedTablesStillPlay) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"hash=0", "pawnhash=0"}));
    s.Send("xboard");
    s.Send("sd 3");
    s.Send("go");
    ASSERT_TRUE(s.WaitFor("move ", WAIT_MS)) << s.Output();
    EXPECT_EQ(BannerLine(s, "# Main hash"), "# Main hash table size:   0 MB =        0 entries.");
    EXPECT_EQ(BannerLine(s, "# Pawn hash"), "# Pawn hash table size:   0 MB =        0 entries.");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// Sizes that cannot be allocated must neither crash the start nor show a
// size the engine does not have: the banner shows the tables that are
// really there, a comment line says that they are smaller, and the engine
// plays. The address space is limited so that the allocations fail at once.
TEST(Settings, HugeHashSettingsNeverCrashTheStart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    // 65535 and, for the pawn table, 4095 are the upper limits that the engine announces in its
    // Hash and Pawn Hash options.
    for (const char* hash : {"hash=4096", "hash=65535"}) {
        TolvaneSession s;
        // The second argument is the address space limit in bytes: 1 << 29 is 512 MB, far below
        // either main table size asked for.
        ASSERT_TRUE(s.Start({hash, "pawnhash=4095"}, uint64_t(1) << 29));
        ASSERT_TRUE(s.WaitFor("# Opening book", 20000)) << hash << "\n" << s.Output();
        s.Send("xboard");
        s.Send("sd 2");
        s.Send("go");
        ASSERT_TRUE(s.WaitFor("move ", WAIT_MS)) << hash << "\n" << s.Output();
        for (const char* table : {"Main", "Pawn"}) {
            std::string line = BannerLine(s, std::string("# ") + table + " hash table size:");
            unsigned mb = 0, entries = 0;
            // The pointer skips "# " and the table's name, so one format serves both lines, and
            // the blank before %u takes up the padding of the number. The result 2 means that both
            // numbers were read.
            ASSERT_EQ(sscanf(line.c_str() + 2 + strlen(table), " hash table size: %u MB = %u entries.", &mb, &entries),
                      2)
                << line;
            EXPECT_GT(entries, 0u) << line;
            // At 16 bytes an entry, 2^29 / 16 = 33554432 entries would fill the whole address
            // space limit by themselves, so a table that really exists must have fewer.
            EXPECT_LT(entries, (1u << 29) / 16) << line;
            // The megabytes shown must follow from the entries shown, rounded down: 524288 entries
            // * 16 bytes >> 20 gives 8. The cast keeps the product from wrapping at 32 bits.
            EXPECT_EQ(mb, uint64_t(entries) * 16 >> 20) << line;
        }
        // At least one message is expected for each of the two tables.
        EXPECT_GE(Occurrences(s.Output(), "could not be allocated"), 2u) << s.Output();
        s.Send("quit");
        EXPECT_EQ(s.WaitExit(), 0) << hash;
    }
}

// The log is compared as a whole, so each command here must give the same text on every run. No
// configuration file is written, which is why the banner reports it as not loaded and shows the
// default sizes.
TEST(Settings, LogHoldsBannerInputAndRepliesInOrder) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"log=on", "logfile=game.log"}));
    s.Send("xboard");
    s.Send("protover 2");
    s.Send("ping 3");
    s.Send("help");
    s.Send("printboard");
    // In force mode the engine does not answer moves, so e4 adds only its input line to the log
    // and no search output that could vary.
    s.Send("force");
    s.Send("e4");
    s.Send("junk");
    s.Send("quit");
    // The log is read only after the process has ended, when everything has been written to it.
    ASSERT_EQ(s.WaitExit(), 0) << s.Output();
    EXPECT_NE(s.Output().find("# Log file (game.log): on.\n"), std::string::npos);
    // The help list, the empty line of "xboard" and the board go to the
    // screen only.
    EXPECT_EQ(s.ReadFile("game.log"), "# Tolvane " TOLVANE_VERSION_TEXT
                                      "\n"
                                      "# Configuration file (tolvane.ini) was not loaded.\n"
                                      "# Log file (game.log): on.\n"
                                      "# Futility pruning: off.\n"
                                      "# Search: classic.\n"
                                      "# Evaluation (the strong search's): network (built in).\n"
                                      "# Main hash table size:  16 MB =  1048576 entries.\n"
                                      "# Pawn hash table size:   1 MB =    65536 entries.\n"
                                      "# Search threads: 1.\n"
                                      "# Opening book (tolvane.tbk): 0 positions.\n"
                                      "tolvane> xboard\n"
                                      "tolvane> protover 2\n"
                                      "feature myname=\"Tolvane " TOLVANE_VERSION_TEXT
                                      "\"\n"
                                      "feature san=1 analyze=1 time=1 draw=1\n"
                                      "feature ping=1 setboard=1 playother=1 sigint=0\n"
                                      "feature smp=1\n"
                                      "feature variants=\"normal,fischerandom\"\n"
                                      "feature memory=1\n"
                                      "feature option=\"Hash -spin 16 0 65535\"\n"
                                      "feature option=\"Pawn Hash -spin 1 0 4095\"\n"
                                      "feature option=\"Futility Pruning -check 0\"\n"
                                      "feature option=\"IID -check 1\"\n"
                                      "feature option=\"Search -combo *classic /// strong\"\n"
                                      "feature option=\"Evaluation -combo *network /// terms\"\n"
                                      "feature option=\"Eval File -file \"\n"
                                      "feature option=\"Resign -check 1\"\n"
                                      "feature option=\"Draw -check 1\"\n"
                                      "feature option=\"Log -check 1\"\n"
                                      "feature option=\"Book File -file tolvane.tbk\"\n"
                                      "feature option=\"Strength -spin 0 0 " +
                                          std::to_string(STRENGTH_TOP_ELO) +
                                          "\"\n"
                                          "feature option=\"Skill Level -spin 20 0 20\"\n"
                                          "feature colors=0 done=1\n"
                                          "tolvane> ping 3\n"
                                          "pong 3\n"
                                          "tolvane> help\n"
                                          "tolvane> printboard\n"
                                          "tolvane> force\n"
                                          "tolvane> e4\n"
                                          "tolvane> junk\n"
                                          "Error (unknown command): junk\n"
                                          "tolvane> quit\n");
}

// The engine's own lines (its thinking output) reach the log too.
TEST(Settings, LogHoldsTheThinkingLines) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"log=yes"}));
    // Thinking output is shown only after "post".
    s.Send("post");
    s.Send("sd 2");
    s.Send("e4");
    // Waiting for the move keeps "quit" from arriving while the search is still running.
    ASSERT_TRUE(s.WaitFor("move ", WAIT_MS));
    s.Send("quit");
    ASSERT_EQ(s.WaitExit(), 0);
    std::string log = s.ReadFile("tolvane.log");
    size_t input = log.find("tolvane> e4\n");
    // The leading newline restricts the match to a line that begins with "move ". Both positions
    // must be found before they are used to cut out the text between them.
    size_t move = log.find("\nmove ");
    ASSERT_NE(input, std::string::npos) << log;
    ASSERT_NE(move, std::string::npos) << log;
    EXPECT_LT(input, move);
    // Thinking lines come between the move read and the reply.
    EXPECT_NE(log.substr(input, move - input).find("  1 "), std::string::npos) << log;
    // "sd 2" lets the search reach depth 2, so a line for each of the two depths is expected.
    EXPECT_NE(log.substr(input, move - input).find("  2 "), std::string::npos) << log;
}

// The directory does not exist, so opening the log fails. The banner must then say "off" in spite
// of log=on, and the engine must go on to answer, search and quit normally.
TEST(Settings, UncreatableLogLeavesLoggingOff) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"log=on", "logfile=no/such/dir/x.log"}));
    s.Send("ping 8");
    // The banner is printed before commands are answered, so it is complete once the pong has
    // arrived.
    ASSERT_TRUE(s.WaitFor("pong 8\n")) << s.Output();
    EXPECT_NE(s.Output().find("# Log file (no/such/dir/x.log): off.\n"), std::string::npos) << s.Output();
    s.Send("xboard");
    s.Send("sd 2");
    s.Send("go");
    ASSERT_TRUE(s.WaitFor("move ", WAIT_MS));
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// Naming a log file does not switch logging on: the banner shows the new name but "off".
TEST(Settings, LogOffWritesNoFile) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"logfile=x.log"}));
    s.Send("ping 1");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_NE(s.Output().find("# Log file (x.log): off.\n"), std::string::npos);
    // Checked after the exit, so that a file created as late as shutdown would be noticed too.
    EXPECT_FALSE(std::filesystem::exists(s.Path("x.log")));
}

// A book that yields no positions is not a start-up error: the banner reports 0 and the engine
// still quits with status 0.
TEST(Settings, MissingBookFileGivesAnEmptyBook) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"bookfile="}));
    ASSERT_TRUE(s.WaitFor("# Opening book (): 0 positions.\n")) << s.Output();
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
