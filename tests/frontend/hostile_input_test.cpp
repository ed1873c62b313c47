// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End to end, as a script or a careless front end drives the engine: whole
// command sequences are written at once, the input is closed, and the lines
// the engine printed before it exited are checked. Each case names lines
// that must come, in order, and text that must not appear: over-long lines,
// bad numbers and settings, broken books, junk after a coordinate move, bad
// FEN fields and the end of input during searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tolvane_session.h"

namespace {

struct Script {
    const char* what;
    std::vector<std::string> args;       // command-line settings
    std::string input;                   // written at once, then the input is closed
    std::vector<std::string> expected;   // line starts that come in this order
    std::vector<std::string> forbidden;  // text that appears nowhere in the output
};

const std::string LONG_X(520, 'x');

// Every case's directory holds good.tbk, a book of one line (1.e4), and
// bad.tbk, whose header promises ten entries that the file does not hold.
const std::string BAD_BOOK("TBK\0\0\0\0\x0a\x01", 9);

// The good book, as the engine's own book maker writes it.
std::string GoodBook() {
    TolvaneSession maker;
    maker.WriteFile("good.txt", "10 1.e4\n");
    if (!maker.Start({"bookfile=none"})) return "";
    maker.SendRaw("xboard\nmakebook good.txt\n");
    maker.CloseInput();
    maker.WaitExit();
    return maker.ReadFile("good.tbk");
}

std::vector<Script> Scripts() {
    return {
        {"an over-long xboard line runs in no part, not the move at its end",
         {},
         "xboard\nnew\noption Foo=" + LONG_X + " e4\nping 1\n",
         {"Error (input line longer than 511 characters, 534, ignored): option Foo=xxx", "pong 1"},
         {"move ", "Illegal move"}},
        {"an over-long comment ending in quit does not quit",
         {},
         "xboard\n# " + LONG_X + " quit\nping 2\n",
         {"Error (input line longer than 511 characters", "pong 2"},
         {}},
        {"bad numbers change no limit and say so",
         {},
         "xboard\nst -1\nst x\nsd x\nlevel x\nlevel 40 5\ntime abc\notim -\ncores -1\ncores x\nping 3\n",
         {"Error (bad number): st -1", "Error (bad number): st x", "Error (bad number): sd x",
          "Error (bad number): level x", "Error (bad number): level 40 5", "Error (bad number): time abc",
          "Error (bad number): otim -", "Error (bad number of cores): cores -1", "Error (bad number of cores): cores x",
          "pong 3"},
         {}},
        {"a FEN with a bad half-move field or side-by-side kings is refused with its reason",
         {},
         "xboard\nsetboard 4k3/8/8/8/8/8/8/4K3 w - - abc 1\nsetboard 4k3/8/8/8/8/8/8/4K3 w - - -5 1\n"
         "setboard 8/8/8/8/8/8/6kK/8 w - - 0 1\nping 4\n",
         {"tellusererror Illegal FEN position: 4k3/8/8/8/8/8/8/4K3 w - - abc 1",
          "# Illegal FEN: the half-move clock is not a count of 0 to 65535.",
          "tellusererror Illegal FEN position: 4k3/8/8/8/8/8/8/4K3 w - - -5 1",
          "# Illegal FEN: the half-move clock is not a count of 0 to 65535.",
          "tellusererror Illegal FEN position: 8/8/8/8/8/8/6kK/8 w - - 0 1",
          "# Illegal FEN: the kings stand side by side.", "pong 4"},
         {"Kings adjacent"}},
        {"bad settings on the command line keep the defaults",
         {"hash=abc", "hash=0x10", "hash=1e9", "hash=16abc", "resign=maybe", "threads=abc", "moveoverhead=-1"},
         "xboard\nping 5\n",
         {"Error (bad value, hash takes 0 to 65535 MB): hash=abc",
          "Error (bad value, hash takes 0 to 65535 MB): hash=0x10",
          "Error (bad value, hash takes 0 to 65535 MB): hash=1e9",
          "Error (bad value, hash takes 0 to 65535 MB): hash=16abc",
          "Error (bad value, resign takes true or false): resign=maybe",
          "Error (bad value, threads takes 1 to 256): threads=abc",
          "Error (bad value, moveoverhead takes 0 to 5000 ms): moveoverhead=-1",
          "# Main hash table size:  16 MB =  1048576 entries.", "pong 5"},
         {}},
        {"a broken or missing book never replaces the book in use (xboard)",
         {"bookfile=none"},
         "xboard\noption Book File=good.tbk\noption Book File=bad.tbk\noption Book File=nonexist.tbk\nbk\n",
         {"# Opening book (good.tbk): 1 positions.", "Error (book not loaded: the file has corrupt data): bad.tbk",
          "Error (book not loaded: the file cannot be opened): nonexist.tbk", " e4 100%"},
         {}},
        {"a broken or missing book never replaces the book in use (UCI)",
         {"bookfile=none"},
         "uci\nsetoption name BookFile value good.tbk\nsetoption name BookFile value bad.tbk\n"
         "setoption name BookFile value nonexist.tbk\nposition startpos\ngo depth 1\n",
         {"info string opening book (good.tbk): 1 positions",
          "info string opening book bad.tbk not loaded (the file has corrupt data); 1 positions of good.tbk stay",
          "info string opening book nonexist.tbk not loaded (the file cannot be opened); 1 positions of good.tbk",
          "info string book move e2e4", "bestmove e2e4"},
         {}},
        {"junk after a coordinate move makes it no move",
         {"bookfile=none"},
         "uci\nposition startpos moves e2e4x\nposition startpos moves e2e41\nposition startpos moves e2e4e\n"
         "position startpos\ngo depth 1 searchmoves e2e4x g1f3\n",
         {"info string illegal move e2e4x, position unchanged", "info string illegal move e2e41, position unchanged",
          "info string illegal move e2e4e, position unchanged", "info string searchmoves: e2e4x is not a legal move",
          "bestmove g1f3"},
         {}},
        {"Move Overhead is a UCI spin that refuses what it cannot take",
         {"bookfile=none"},
         "uci\nsetoption name Move Overhead value 5001\nsetoption name Move Overhead value 100\nuci\n",
         {"option name Move Overhead type spin default 30 min 0 max 5000",
          "info string setoption: bad value '5001' for Move Overhead (0 to 5000 ms)",
          "option name Move Overhead type spin default 100 min 0 max 5000"},
         {}},
        {"a queued infinite search after a finished one ends at the end of input",
         {"bookfile=none"},
         "uci\nposition startpos\ngo depth 2\ngo infinite\n",
         {"bestmove ", "bestmove "},
         {}},
    };
}

TEST(HostileInput, ScriptsGetTheirRepliesAndTheProgramExitsZero) {
    const std::string goodBook = GoodBook();
    ASSERT_FALSE(goodBook.empty());
    for (const Script& c : Scripts()) {
        TolvaneSession s;
        s.WriteFile("good.tbk", goodBook);
        s.WriteFile("bad.tbk", BAD_BOOK);
        ASSERT_TRUE(s.Start(c.args)) << c.what;
        s.SendRaw(c.input);
        s.CloseInput();
        EXPECT_EQ(s.WaitExit(), 0) << c.what << "\n" << s.Transcript();
        size_t next = 0;
        const std::vector<std::string>& lines = s.Lines();
        for (const std::string& want : c.expected) {
            while (next < lines.size() && lines[next].rfind(want, 0) != 0) next++;
            EXPECT_LT(next, lines.size()) << c.what << ": no line starting \"" << want << "\" in order\n"
                                          << s.Transcript();
            if (next < lines.size()) next++;
        }
        for (const std::string& text : c.forbidden)
            EXPECT_EQ(s.Output().find(text), std::string::npos) << c.what << ": " << text << "\n" << s.Transcript();
    }
}

}  // namespace
