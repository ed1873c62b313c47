// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End to end, at the edges a new user, a packager or a careless client
// reaches: search limits of odd values, FENs with a clock or a fault,
// settings past their range from every source, broken books and book
// texts, and quitting behind a backlog. Each script is written at once;
// the lines named must come, in order, while the input is still open, so
// that a search that would wait for "stop" fails its case instead of
// ending with the input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/strength.h"
#include "support/tolvane_session.h"

namespace {

// One run of the program in a directory of its own. The test writes the files, starts the program
// with args, sends input in one piece, follows expected line by line, then sends "quit" itself and
// checks forbidden and absentFiles once the program has ended.
struct Script {
    const char* what;
    std::vector<std::string> args;                           // command-line settings
    // Name and text pairs. The text may hold a NUL byte if it is built with an explicit length:
    // "hash=6", the NUL, "garbage" and the newline make 6 + 1 + 7 + 1 = 15 bytes, where a plain
    // literal would stop after "hash=6".
    std::vector<std::pair<std::string, std::string>> files;  // written into the directory first
    // Holds no "quit", since the test sends that after the expected lines. It may be empty, in
    // which case the expected lines must come from start-up alone.
    std::string input;                                       // written at once
    // Lines that match nothing here are passed over. An entry listed twice needs two separate
    // lines: the first "bestmove a1a8" twice in a row stands for the answers to "go nodes 1" and
    // "go nodes 10".
    std::vector<std::string> expected;                       // line starts that come in this order
    // Searched for in the output as one string, so an entry may reach across line ends: "\nmove "
    // finds a line that starts with "move ", and "value)\n\n" finds a blank line after a message.
    std::vector<std::string> forbidden;                      // text that appears nowhere in the output
    // The default lets the cases leave this member out of their braces.
    std::vector<std::string> absentFiles = {};               // files the program must not write
};

// A number of a hundred digits, far past what 64 bits can hold, so that reading it must deal with
// overflow. Two cases also forbid 9223372036854775807, the largest signed 64-bit value, which
// would show that a number had been cut to the type's limit instead of being refused.
const std::string NINES(100, '9');
// Taken from the engine's constant, so that the expected texts follow the scale if its top moves.
const std::string TOP = std::to_string(STRENGTH_TOP_ELO);

// The engine's own book of three lines, and the same file cut short in its
// last entry.
std::string ThreeLineBook() {
    TolvaneSession maker;
    // The program names the book after the text, so three.txt becomes three.tbk, which is read
    // back below.
    maker.WriteFile("three.txt", "10 1.e4\n5 1.d4\n3 1.c4\n");
    // An empty string tells the caller that no book was made; its check on the size then stops the
    // test.
    if (!maker.Start({"bookfile=none"})) return "";
    maker.SendRaw("xboard\nmakebook three.txt\n");
    // No "quit" was sent, so the end of the input is what lets the program finish. The wait that
    // follows must come before the read, or the book might not be fully written yet.
    maker.CloseInput();
    maker.WaitExit();
    return maker.ReadFile("three.tbk");
}

// Builds the table at run time, because the bytes of the book go into some of the cases. The book
// must have at least two bytes: with fewer, size() - 2 would wrap round to a huge count and substr
// would return the text uncut.
std::vector<Script> Scripts(const std::string& book) {
    const std::string cutBook = book.substr(0, book.size() - 2);
    return {
        // ---- Limits
        {"a node limit lets two plies finish: even nodes 1 plays the mate in one",
         {"bookfile=none"},
         {},
         "uci\nposition fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1\ngo nodes 1\ngo nodes 10\nsetoption name Search value "
         "strong\ngo nodes 1\n",
         {"info depth 2 score mate 1", "bestmove a1a8", "bestmove a1a8", "info depth 2 score mate 1", "bestmove a1a8"},
         {}},
        {"a depth, node count or mate of 0 or less, and a time past range, are held with a line",
         {"bookfile=none"},
         {},
         "uci\nposition startpos moves e2e4\ngo depth 0\ngo depth -1\ngo mate 0\ngo mate -3\ngo nodes 0\n"
         "go nodes -1\ngo wtime 1000 btime 99999999999999999999 depth 2\n",
         {"info string go: depth 0 is out of range (1 or more); using 1", "bestmove ",
          "info string go: depth -1 is out of range (1 or more); using 1", "bestmove ",
          "info string go: mate 0 is out of range (1 or more); using 1", "bestmove ",
          "info string go: mate -3 is out of range (1 or more); using 1", "bestmove ",
          "info string go: nodes 0 is out of range (1 or more); using 1", "bestmove ",
          "info string go: nodes -1 is out of range (1 or more); using 1", "bestmove ",
          "info string go: btime 99999999999999999999 is out of range (at most 2147483647 ms); using 2147483647",
          "bestmove "},
         {"needs a number"}},
        {"the strong search deepens no further once a mate is nearer than its depth",
         {"bookfile=none", "search=strong"},
         {},
         "uci\nposition fen 7k/8/Q7/Q7/Q7/Q7/Q7/1QQQQ1K1 w - - 0 1\ngo depth 6\n",
         {"info depth 2 score mate 1", "bestmove "},
         {"info depth 3"}},

        // ---- FEN
        {"the half-move clock of a FEN counts: the search scores the draw",
         {"bookfile=none"},
         {},
         "uci\nposition fen 8/8/8/8/8/5k2/8/5K1R w - - 150 80\ngo depth 8\n",
         {"info depth 8 score cp 0 ", "bestmove "},
         {}},
        {"xboard adjudicates a set-up position whose clock has run out",
         {"bookfile=none"},
         {},
         "xboard\nsetboard 8/8/8/8/8/5k2/8/5K1R w - - 100 80\ngo\nping 1\n",
         {"1/2-1/2 {Draw by 50 move rule}", "pong 1"},
         {"\nmove "}},
        {"a refused FEN says why over UCI as over xboard, and a negative clock is refused by both",
         {"bookfile=none"},
         {},
         "uci\nposition fen 8/8/8/8/8/8/6kK/8 w - - 0 1\nposition fen 4k3/8/8/8/8/8/8/4K3 w - - -5 1\n"
         "position fen 4k3/8/8/8/8/8/8/4K3 w - - 65536 1\nposition fen 4k3/8/8/8/8/8/8/4K3 w - - 65535 1\n"
         "isready\n",
         {"info string illegal FEN (the kings stand side by side), position unchanged: 8/8/8/8/8/8/6kK/8 w - - 0 1",
          "info string illegal FEN (the half-move clock is not a count of 0 to 65535), position unchanged: "
          "4k3/8/8/8/8/8/8/4K3 w - - -5 1",
          "info string illegal FEN (the half-move clock is not a count of 0 to 65535), position unchanged: "
          "4k3/8/8/8/8/8/8/4K3 w - - 65536 1",
          "readyok"},
         {"65535 1\n"}},

        // ---- Settings
        {"numbers past a setting's range are refused from the file, the command line and option alike",
         {"hash=65536", "threads=257"},
         {{"tolvane.ini", "hash=" + NINES + "\npawnhash=4096\n"}},
         "xboard\noption Hash=99999999999999999999\noption Pawn Hash=4096\nping 1\n",
         {"# Bad line in tolvane.ini: line 1: hash=" + NINES + " (hash takes 0 to 65535 MB)",
          "# Bad line in tolvane.ini: line 2: pawnhash=4096 (pawnhash takes 0 to 4095 MB)",
          "Error (bad value, hash takes 0 to 65535 MB): hash=65536",
          "Error (bad value, threads takes 1 to 256): threads=257", "# Main hash table size:  16 MB",
          "# Pawn hash table size:   1 MB", "# Search threads: 1.",
          "Error (bad option value, Hash takes 0 to 65535 MB): option Hash=99999999999999999999",
          "Error (bad option value, Pawn Hash takes 0 to 4095 MB): option Pawn Hash=4096", "pong 1"},
         {"9223372036854775807", "Strength: "}},
        {"numbers past a setting's range are refused by setoption as well",
         {"bookfile=none"},
         {},
         "uci\nsetoption name Hash value 65536\nsetoption name Hash value 99999999999999999999\n"
         "setoption name Threads value 0\nisready\n",
         {"info string setoption: bad value '65536' for Hash (0 to 65535 MB)",
          "info string setoption: bad value '99999999999999999999' for Hash (0 to 65535 MB)",
          "info string setoption: bad value '0' for Threads (1 to 256)", "readyok"},
         {"9223372036854775807"}},
        // The levels' settings hold a number past the scale at its nearer
        // end, with a line that says so, from every source alike.
        {"a level past the scale is held at its end from the file and the command line",
         {"strength=300", "skill=" + NINES},
         {{"tolvane.ini", "strength=" + NINES + "\nskill=25\n"}},
         "",
         {"# The strength setting: " + NINES + " is outside 800 to " + TOP + " Elo; using " + TOP + ".",
          "# The skill setting: 25 is outside 0 to 20; using 20.",
          "# The strength setting: 300 is outside 800 to " + TOP + " Elo; using 800.",
          "# The skill setting: " + NINES + " is outside 0 to 20; using 20.", "# Strength: " + TOP + " Elo"},
         {"Error", "Bad line"}},
        {"a level past the scale is held at its end by xboard's option",
         {"bookfile=none"},
         {},
         "xboard\noption Strength=300\noption Strength=" + NINES + "\noption Skill Level=25\nping 1\n",
         {"# Strength: 300 is outside 800 to " + TOP + " Elo; using 800.", "# Strength: 800 Elo (the classic search).",
          "# Strength: " + NINES + " is outside 800 to " + TOP + " Elo; using " + TOP + ".",
          "# Strength: " + TOP + " Elo (the top level", "# Skill Level: 25 is outside 0 to 20; using 20.",
          "# Strength: " + TOP + " Elo (the top level", "pong 1"},
         {"Error"}},
        {"a level past the scale is held at its end by setoption",
         {"bookfile=none"},
         {},
         "uci\nsetoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 300\n"
         "setoption name UCI_Elo value " +
             NINES + "\nsetoption name Skill Level value 25\nisready\n",
         {"info string Strength: " + TOP + " Elo (the top level",
          "info string UCI_Elo: 300 is outside 800 to " + TOP + " Elo; using 800",
          "info string Strength: 800 Elo (the classic search)",
          "info string UCI_Elo: " + NINES + " is outside 800 to " + TOP + " Elo; using " + TOP,
          "info string Strength: " + TOP + " Elo (the top level",
          "info string Skill Level: 25 is outside 0 to 20; using 20",
          "info string Strength: " + TOP + " Elo (the top level", "readyok"},
         {"bad value"}},
        {"a settings line with a NUL byte is refused whole, as an input line is",
         {"bookfile=none"},
         {{"tolvane.ini", std::string("hash=6\0garbage\n", 15)}},
         std::string("uci\nsetoption name Hash value 6\0garbage\nisready\n", 48),
         {"# Bad line in tolvane.ini: line 1: hash=6\\0garbage (NUL byte)", "# Main hash table size:  16 MB",
          "info string input line with a NUL byte ignored: setoption name Hash value 6\\0garbage", "readyok"},
         {"  6 MB"}},
        {"bad lines of the file say why, each on its one line",
         {"bookfile=none"},
         {{"tolvane.ini", "hash\ncolour=white\nhash=4\n"}},
         "xboard\nping 1\n",
         {"# Bad line in tolvane.ini: line 1: hash (not key=value)",
          "# Bad line in tolvane.ini: line 2: colour=white (no setting is named colour)",
          "# Main hash table size:   4 MB", "pong 1"},
         {"value)\n\n", "colour)\n\n"}},
        {"xboard's option takes the keys of the settings it does not list, and an empty book name",
         {},
         {},
         "xboard\noption moveoverhead=100\noption threads=2\noption THREADS=1\noption Book File=\nbk\nping 1\n",
         {"# Move overhead: 100 ms.", "# Search threads: 2.", "# Search threads: 1.", "# Opening book (): 0 positions.",
          "   No book information.", "pong 1"},
         {"Error"}},

        // ---- Books
        {"a book cut short is refused whole at start-up, as option refuses it later",
         {"bookfile=cut.tbk"},
         {{"cut.tbk", cutBook}, {"whole.tbk", book}},
         "xboard\nbk\noption Book File=cut.tbk\noption Book File=whole.tbk\nbk\nping 1\n",
         {"# Opening book file (cut.tbk) has corrupt data.", "# Opening book (cut.tbk): 0 positions.",
          "   No book information.", "Error (book not loaded: the file has corrupt data): cut.tbk",
          "# Opening book (whole.tbk): 3 positions.", " e4 56%", "pong 1"},
         {}},
        {"a refused UCI book with no book in use says so, without an empty name",
         {"bookfile=none"},
         {{"cut.tbk", cutBook}},
         "uci\nsetoption name BookFile value cut.tbk\nisready\n",
         {"info string opening book cut.tbk not loaded (the file has corrupt data); no book in use", "readyok"},
         {"positions of  stay"}},
        {"makebook refuses a directory and reports a line without a frequency",
         {"bookfile=none"},
         {{"lines.txt", "abc 1.b3\n10 1.e4\n0 1.d4\n"}},
         "xboard\nmakebook adir\nmakebook lines.txt\nping 1\n",
         {"# Error opening file: adir (a directory)", "# Error parsing line 1 (no frequency): abc 1.b3",
          "# Read 1 positions from lines.txt", "# Wrote 1 positions to lines.tbk", "pong 1"},
         {"line 3"},
         {"adir.tbk"}},
    };
}

TEST(Edges, ScriptsGetTheirReplies) {
    // Made once and shared by the cases, which get copies of its bytes as files.
    const std::string book = ThreeLineBook();
    // Stops here if the book could not be made, before Scripts takes two bytes off its length.
    ASSERT_GT(book.size(), 8u);
    for (const Script& c : Scripts(book)) {
        // A new session for each script, so that settings and files of one case cannot reach the
        // next.
        TolvaneSession s;
        // Must come before the start, as tolvane.ini and the book are read at start-up.
        for (const auto& [name, text] : c.files) s.WriteFile(name, text);
        // Made for every case, though it is the makebook script that names it: there a directory
        // stands where a text file is wanted.
        mkdir(s.Path("adir").c_str(), 0755);
        // A failed start ends the whole test, while the EXPECT checks below let the remaining
        // cases run.
        ASSERT_TRUE(s.Start(c.args)) << c.what;
        s.SendRaw(c.input);
        size_t next = 0;
        for (const std::string& want : c.expected) {
            // rfind with position 0 can match at the start of the line and nowhere else, so this
            // is a test for a prefix.
            auto at = s.WaitForLine([&](const std::string& l) { return l.rfind(want, 0) == 0; }, WAIT_MS, next);
            EXPECT_TRUE(at) << c.what << ": no line starting \"" << want << "\" in order\n" << s.Transcript();
            // Once one entry is missing the order of the rest means nothing, and each would cost a
            // full wait. The quit and the checks below still run.
            if (!at) break;
            next = *at + 1;
        }
        // Sent after the expected lines have come, so that none of them can be owed to the program
        // shutting down.
        s.Send("quit");
        EXPECT_EQ(s.WaitExit(), 0) << c.what;
        // Checked after the exit, so that text printed late, even while quitting, counts too.
        for (const std::string& text : c.forbidden)
            EXPECT_EQ(s.Output().find(text), std::string::npos) << c.what << ": " << text << "\n" << s.Transcript();
        for (const std::string& name : c.absentFiles)
            EXPECT_FALSE(std::filesystem::exists(s.Path(name))) << c.what << ": " << name;
    }
}

// "tolvane perft" says why it refuses a FEN, and takes the clock by the
// rule every command takes it.
TEST(Edges, PerftFormSaysWhyAFENIsRefused) {
    // said is the reply up to the FEN; the test adds the FEN and a newline to get the full text.
    const struct {
        const char* fen;
        const char* said;
    } cases[] = {{"8/8/8/8/8/8/6kK/8 w - - 0 1", "Illegal FEN position (the kings stand side by side): "},
                 {"4k3/8/8/8/8/8/8/4K3 w - - -5 1",
                  "Illegal FEN position (the half-move clock is not a count of 0 to 65535): "}};
    for (const auto& c : cases) {
        // The single quotes keep the FEN, which has spaces in it, one argument for the shell.
        // popen's pipe carries standard output, so 2>&1 is needed to catch a message sent to
        // standard error.
        const std::string command = std::string(TOLVANE_BINARY) + " perft 1 '" + c.fen + "' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buffer[512];
        // Reads until the program closes its output, before pclose waits for it. The buffer is not
        // NUL-terminated, hence the append with a length.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        const int status = pclose(p);
        // Compared whole: the refusal must be the one thing printed, with no perft result after
        // it.
        EXPECT_EQ(out, std::string(c.said) + c.fen + "\n");
        // pclose returns a wait status, not the exit code, and WEXITSTATUS has a meaning only if
        // WIFEXITED holds.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    }
}

// "quit" ends the program at once, whatever waits before it: a hundred
// searches queued behind the first are never run, nor does a long search
// with many lines before the quit give its move. The wait for the exit is
// only a guard against a program that does not end.
TEST(Edges, QuitEndsTheProgramWhateverWaits) {
    std::string uci = "uci\nsetoption name OwnBook value false\nsetoption name Threads value 4\n";
    // Every round would print a bestmove if its search were run to the end.
    for (int i = 0; i < 100; i++) uci += "position startpos moves e2e4\ngo depth 7\nisready\n";
    // Thirty seconds for the move, so the search is still going when the lines behind it are read.
    std::string xboard = "xboard\nst 30\ngo\n";
    for (int i = 0; i < 300; i++) xboard += "ping " + std::to_string(i) + "\n";
    for (const std::string& input : {uci, xboard}) {
        TolvaneSession s;
        ASSERT_TRUE(s.Start({"bookfile=none"}));
        // Joined to the script so that "quit" goes out in the same write, with no wait for a reply
        // before it.
        s.SendRaw(input + "quit\n");
        ASSERT_EQ(s.WaitExit(), 0) << s.Transcript();
        // The whole input was there before the first search began: "quit"
        // was read during it, and no search gave its move.
        size_t moves = 0;
        // The comparison gives 0 or 1, which is added to the count. The two prefixes cover the
        // move lines of both protocols, and no line can match both.
        for (const std::string& l : s.Lines()) moves += l.rfind("bestmove ", 0) == 0 || l.rfind("move ", 0) == 0;
        EXPECT_EQ(moves, 0u) << s.Transcript();
        if (input == xboard) {
            // The last of the 300 pings, numbered 0 to 299, is answered although the search is
            // running: lines before "quit" are still handled in their turn. The uci script has no
            // such check, as its queue is dropped.
            EXPECT_NE(s.Output().find("pong 299\n"), std::string::npos) << s.Transcript();
        }
    }
}

}  // namespace
