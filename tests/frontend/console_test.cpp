// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the replies a person at the console meets when a
// command cannot be done: a refused FEN says why, perft's depth must be a
// plain number, and a test file that cannot be read is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

// Sends the line, then a ping, and returns the non-empty lines printed in
// between, console prompts taken off.
std::vector<std::string> Reply(TolvaneSession& s, const std::string& line, int serial) {
    const std::string pong = "pong " + std::to_string(serial);
    const size_t from = s.Lines().size();
    s.Send(line);
    s.Send("ping " + std::to_string(serial));
    const auto at = s.WaitForLine([&](const std::string& l) { return l == pong; }, WAIT_MS, from);
    EXPECT_TRUE(at.has_value()) << "no " << pong << " after " << line << "\n" << s.Transcript();
    std::vector<std::string> lines;
    for (size_t i = from; at && i < *at; i++)
        if (!s.Lines()[i].empty()) lines.push_back(s.Lines()[i]);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += "  | " + l + "\n";
    return text;
}

// An expected line ending in '*' stands for every line with that prefix.
bool Matches(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); i++) {
        const std::string& w = want[i];
        if (!w.empty() && w.back() == '*') {
            if (got[i].rfind(w.substr(0, w.size() - 1), 0) != 0) return false;
        } else if (got[i] != w) {
            return false;
        }
    }
    return true;
}

struct ReplyCase {
    bool xboard;  // sent in xboard mode, else at the console
    std::string line;
    std::vector<std::string> reply;
};

TEST(ConsoleReplies, RefusalsSayWhatIsWrong) {
    const std::string bad = "Illegal FEN position.";
    const std::string xbad = "tellusererror Illegal FEN position";
    const ReplyCase table[] = {
        // Why a FEN was refused, one case per reason.
        {false, "setboard 8/8/8/8 w - - 0 1", {bad, "# Illegal FEN: the piece placement cannot be read."}},
        {false, "setboard", {bad, "# Illegal FEN: the piece placement cannot be read."}},
        {false, "setboard 4k3/8/8/8/8/8/8/K6K w", {bad, "# Illegal FEN: each side needs exactly one king."}},
        {false, "setboard 8/8/8/8/8/8/8/K7 w", {bad, "# Illegal FEN: each side needs exactly one king."}},
        {false, "setboard k7/Q7/QQQQQQQQ/QQQQQQQQ/8/8/8/K7 w", {bad, "# Illegal FEN: a side has more than 16 pieces."}},
        {false, "setboard 4k3/8/8/8/8/8/8/4K3 x", {bad, "# Illegal FEN: the side to move (w or b) cannot be read."}},
        {false, "setboard 8/8/8/8/8/8/8/Kk6 w", {bad, "# Illegal FEN: the kings stand side by side."}},
        {false, "setboard P3k3/8/8/8/8/8/8/4K3 w", {bad, "# Illegal FEN: a pawn stands on the first or last rank."}},
        {false, "setboard 4k3/8/8/8/8/8/8/4R2K w - -", {bad, "# Illegal FEN: the side not to move is in check."}},
        {false, "setboard 4k3/8/8/8/8/8/8/R3K2R w KX", {bad, "# Illegal FEN: the castling field cannot be read."}},
        {false,
         "setboard 4k3/8/8/8/8/8/8/4K3 w - e4",
         {bad, "# Illegal FEN: the en passant field is no square on rank 3 or 6."}},
        {false,
         "setboard 4k3/8/8/8/8/8/8/4K3 w - e6 0 1",
         {bad, "# Illegal FEN: no pawn can have just passed the en passant square."}},
        // xboard mode keeps its own refusal line, with the position
        // repeated; the reason follows it.
        {true,
         "setboard 8/8/8/8/8/8/8/K7 w",
         {xbad + ": 8/8/8/8/8/8/8/K7 w", "# Illegal FEN: each side needs exactly one king."}},
        {true,
         "setboard 8/8/8/8/8/8/8/Kk6 w",
         {xbad + ": 8/8/8/8/8/8/8/Kk6 w", "# Illegal FEN: the kings stand side by side."}},
        // The test command words a refused line the same way.
        {false, "test adjacent.fen", {bad, "# Illegal FEN: the kings stand side by side."}},
        // perft takes a plain non-negative number and nothing else.
        {false, "perft", {"Usage: perft <depth>"}},
        {false, "perft -1", {"Usage: perft <depth>"}},
        {false, "perft +2", {"Usage: perft <depth>"}},
        {false, "perft x", {"Usage: perft <depth>"}},
        {false, "perft 1.5", {"Usage: perft <depth>"}},
        {false, "perft 2x", {"Usage: perft <depth>"}},
        {false, "perft 2 3", {"Usage: perft <depth>"}},
        {true, "perft -1", {"Usage: perft <depth>"}},
        {false, "perft 21", {"Error (perft depth above 20): 21"}},
        {false, "perft 99999999999", {"Error (perft depth above 20): 99999999999"}},
        {false, "perft  2 ", {"Moves: 400  Time: *"}},
        {false, "perft 000", {"Moves: 1  Time: *"}},
        // A test file that cannot be read is named.
        {false, "test no-such-file", {"Error (cannot read test file): no-such-file"}},
        {false, "test a-directory", {"Error (cannot read test file): a-directory"}},
        {true, "test no-such-file", {"Error (cannot read test file): no-such-file"}},
    };
    TolvaneSession console, xboard;
    for (TolvaneSession* s : {&console, &xboard}) {
        s->WriteFile("adjacent.fen", "8/8/8/8/8/8/8/Kk6 w\n");
        std::filesystem::create_directory(s->Path("a-directory"));
        ASSERT_TRUE(s->Start());
        ASSERT_TRUE(s->WaitFor("# Opening book")) << s->Output();
    }
    xboard.Send("xboard");
    int serial = 1;
    for (const ReplyCase& c : table) {
        TolvaneSession& s = c.xboard ? xboard : console;
        const std::vector<std::string> got = Reply(s, c.line, serial++);
        EXPECT_TRUE(Matches(got, c.reply)) << (c.xboard ? "xboard: " : "console: ") << c.line << "\n"
                                           << "got:\n"
                                           << Joined(got) << "wanted:\n"
                                           << Joined(c.reply);
    }
    // None of it touched the game.
    for (TolvaneSession* s : {&console, &xboard}) {
        const std::vector<std::string> board = Reply(*s, "printboard", serial++);
        EXPECT_EQ(Joined(board),
                  Joined({"   r n b q k b n r ", "   p p p p p p p p ", "   . . . . . . . . ", "   . . . . . . . . ",
                          "   . . . . . . . . ", "   . . . . . . . . ", "   P P P P P P P P ", "   R N B Q K B N R "}));
        s->Send("quit");
        EXPECT_EQ(s->WaitExit(), 0);
    }
}

}  // namespace
