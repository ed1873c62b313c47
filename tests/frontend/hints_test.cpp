// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of hints and book listings over pipes: "hint" from the
// last principal variation, the book or a short search, and nothing in a
// finished game; the "Hint" line when pondering starts; "bk" with the book
// moves' shares; and the thinking line that precedes a fast move in xboard
// mode.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/tolvane_session.h"

namespace {

// A session in xboard mode, past the handshake.
class XBoardSession : public ::testing::Test {
protected:
    void StartXBoard(const std::vector<std::string>& args = {}) {
        ASSERT_TRUE(s.Start(args));
        s.Send("xboard");
        s.Send("protover 2");
        ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
        s.SetMark();
    }
    // Makes a book from the text in the session's directory and loads it.
    // The book in use is never overwritten, so another book takes another
    // name.
    void LoadBook(const std::string& text, const std::string& name = "book") {
        s.WriteFile(name + ".txt", text);
        ASSERT_NE(s.Ask("makebook " + name + ".txt").find("# Wrote "), std::string::npos) << s.Transcript();
        ASSERT_EQ(s.Ask("option Book File=" + name + ".tbk").rfind("# Opening book (" + name + ".tbk): ", 0), 0u)
            << s.Transcript();
    }
    // Waits for the "move" line from the line mark on; its index.
    size_t WaitMoveLine() {
        auto at = s.WaitForLine(IsMoveLine);
        EXPECT_TRUE(at) << s.Transcript();
        return at ? *at : 0;
    }
    TolvaneSession s;
};

// ---- hint

TEST_F(XBoardSession, NoHintInAFinishedGame) {
    StartXBoard();
    for (const char* fen : {"3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1",  // checkmated
                            "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",         // stalemated
                            "8/8/4k3/8/8/3BK3/8/8 w - - 0 1"}) {      // no mating material
        ASSERT_EQ(s.Ask(std::string("setboard ") + fen), "") << fen;
        EXPECT_EQ(s.Ask("hint"), "") << fen;
        EXPECT_EQ(s.Ask("bk"), "   No book information.\n\n") << fen;
    }
}

// After the engine's move the hint is the answer its principal variation
// expects. No hash table, so that the line runs to the search's horizon.
TEST_F(XBoardSession, HintAfterAMoveIsTheExpectedAnswer) {
    StartXBoard({"hash=0"});
    s.Send("post");
    s.Send("sd 4");
    s.Send("force");
    s.Send("setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    s.Send("go");
    size_t move = WaitMoveLine();
    std::string lastLine;
    for (size_t i = s.LineMark(); i < move; i++)
        if (ThinkingDepth(s.Lines()[i]) == 4) lastLine = s.Lines()[i];
    std::vector<std::string> pv = PVMoves(lastLine);
    ASSERT_GE(pv.size(), 2u) << s.Transcript();
    EXPECT_EQ(s.Lines()[move], "move " + pv[0]);
    EXPECT_EQ(s.Ask("hint"), "Hint: " + pv[1] + "\n");
}

// Without a line of the engine's the book answers, and without a book a
// short search, which prints no thinking lines.
TEST_F(XBoardSession, HintFromTheBookElseAShortSearch) {
    StartXBoard();
    s.Send("post");
    s.Send("force");
    EXPECT_EQ(s.Ask("setboard 4k3/8/8/8/3q4/8/4N3/4K3 w - - 0 1"), "");
    EXPECT_EQ(s.Ask("hint"), "Hint: Nxd4\n");
    EXPECT_EQ(s.Ask("new"), "");
    LoadBook("10 1.e4\n5 1.d4\n");
    std::string hint = s.Ask("hint");
    EXPECT_TRUE(hint == "Hint: e4\n" || hint == "Hint: d4\n") << hint;
}

// When pondering starts, the expected move is sent as a hint, and "hint"
// during pondering names the same move without stopping the search.
TEST_F(XBoardSession, PonderingStartsWithAHint) {
    StartXBoard({"hash=1"});
    s.Send("hard");
    s.Send("st 1");
    s.Send("e4");
    size_t move = WaitMoveLine();
    auto hintLine = s.WaitForLine([](const std::string& l) { return l.rfind("Hint: ", 0) == 0; }, WAIT_MS, move);
    ASSERT_TRUE(hintLine) << s.Transcript();
    std::string expected = s.Lines()[*hintLine];
    EXPECT_EQ(s.Ask("hint"), expected + "\n");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(XBoardSession, NoHintLineWithoutPondering) {
    StartXBoard({"hash=1"});
    s.Send("st 1");
    s.Send("e4");
    WaitMoveLine();
    s.Ask("ping");
    for (const std::string& l : s.Lines()) EXPECT_NE(l.rfind("Hint: ", 0), 0u) << l;
}

// ---- bk

TEST_F(XBoardSession, BookListsTheMovesWithTheirShares) {
    StartXBoard();
    LoadBook("60 1.e4\n30 1.d4\n10 1.c4\n15 1.e4 c5\n5 1.e4 e5\n1 1.d4 d5 2.c4\n2 1.d4 d5 2.Nf3\n");
    s.Send("force");
    EXPECT_EQ(s.Ask("bk"), " e4 60%\n d4 30%\n c4 10%\n\n");
    EXPECT_EQ(s.Ask("e4"), "");
    EXPECT_EQ(s.Ask("bk"), " c5 75%\n e5 25%\n\n");
    EXPECT_EQ(s.Ask("undo"), "");
    EXPECT_EQ(s.Ask("d4"), "");
    EXPECT_EQ(s.Ask("bk"), "   No book information.\n\n") << "d5 alone is not in the book";
    EXPECT_EQ(s.Ask("d5"), "");
    EXPECT_EQ(s.Ask("bk"), " Nf3 67%\n c4 33%\n\n");
    EXPECT_EQ(s.Ask("c4"), "");
    EXPECT_EQ(s.Ask("bk"), "   No book information.\n\n");
    // A share that rounds to nothing still shows.
    EXPECT_EQ(s.Ask("new"), "");
    LoadBook("999 1.e4\n1 1.a3\n", "book2");
    EXPECT_EQ(s.Ask("bk"), " e4 100%\n a3 <1%\n\n");
}

// ---- A fast move's thinking line

// A mate in one is found within xboard's 50 ms silence; its thinking line
// still comes just before the move, and only in post mode.
TEST_F(XBoardSession, AFastMoveStillShowsItsThinkingLine) {
    StartXBoard();
    s.Send("post");
    s.Send("force");
    s.Send("setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    s.Send("go");
    size_t move = WaitMoveLine();
    ASSERT_GT(move, 0u);
    EXPECT_EQ(s.Lines()[move], "move Rd8#");
    const std::string& line = s.Lines()[move - 1];
    EXPECT_GE(ThinkingDepth(line), 1) << s.Transcript();
    EXPECT_NE(line.find(" 100001 "), std::string::npos) << line;  // xboard's mate in one
    EXPECT_EQ(PVMoves(line), std::vector<std::string>{"Rd8#"}) << line;

    s.Send("nopost");
    s.Send("setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    s.SetMark();
    s.Send("go");
    move = WaitMoveLine();
    for (size_t i = s.LineMark(); i < move; i++) EXPECT_LT(ThinkingDepth(s.Lines()[i]), 0) << s.Lines()[i];
}

}  // namespace
