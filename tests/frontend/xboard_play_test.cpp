// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of play as xboard, PyChess and scripts drive the engine:
// the illegal-move reply, new games, searches that "force" or "result" end,
// pondering only on the opponent's time, resigning, line ends, the end of
// input, draw offers, table sizes and perft's input. Each sends command
// sequences over pipes and reads the lines the engine prints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/position.h"
#include "frontend/book.h"
#include "frontend/settings.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

bool IsPonderLine(const std::string& s) { return s.rfind("# Pondering: ", 0) == 0; }
bool IsThinkingLine(const std::string& s) { return ThinkingDepth(s) >= 0; }

// A session in xboard mode, past the handshake.
class PlayTest : public ::testing::Test {
protected:
    void StartXBoard(const std::vector<std::string>& args = {}) {
        ASSERT_TRUE(s.Start(args));
        s.Send("xboard");
        s.Send("protover 2");
        ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
        s.SetMark();
    }
    void SetUp() override { StartXBoard(); }
    std::string Ask(const std::string& line) { return s.Ask(line); }
    std::string Board() { return s.Ask("printboard"); }

    // The index of the next line from the line mark on that passes the test.
    std::optional<size_t> Next(const TolvaneSession::LineTest& test, int timeoutMs = WAIT_MS) {
        return s.WaitForLine(test, timeoutMs);
    }
    // How many lines from `from` on pass the test.
    size_t CountFrom(size_t from, const TolvaneSession::LineTest& test) const {
        size_t n = 0;
        for (size_t i = from; i < s.Lines().size(); i++) n += test(s.Lines()[i]);
        return n;
    }
    // Starts a search of the engine's own move that would run for 30 s and
    // waits until it shows its thinking.
    void StartLongSearch() {
        Ask("post");
        Ask("st 30");
        s.SetMark();
        s.Send("go");
        ASSERT_TRUE(Next(IsThinkingLine)) << s.Transcript();
    }
    // Idle means the engine runs deferred commands: "perft 1" answers only
    // once no search runs.
    bool AnswersWhenIdle(const std::string& perftLine) {
        std::string said = Ask("perft 1");
        return said.find(perftLine) != std::string::npos;
    }

    TolvaneSession s;
};

// ---- Replies front ends rely on

// A line written as a move that is not legal or not unique in the game
// position gets "Illegal move", on which xboard takes the move back; words
// that are no moves stay unknown commands. Castling may be typed with zeros.
TEST_F(PlayTest, IllegalMovesAndWordsGetTheirReplies) {
    const struct {
        const char* fen;  // nullptr: the position the previous case left
        const char* line;
        const char* reply;
        bool played;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", "Illegal move: e5\n", false},
        {nullptr, "Nf6", "Illegal move: Nf6\n", false},
        {nullptr, "e2e5", "Illegal move: e2e5\n", false},
        {nullptr, "e7e8q", "Illegal move: e7e8q\n", false},
        {nullptr, "O-O", "Illegal move: O-O\n", false},
        {nullptr, "0-0-0", "Illegal move: 0-0-0\n", false},
        {nullptr, "Bxf7+", "Illegal move: Bxf7+\n", false},
        {nullptr, "hello world", "Error (unknown command): hello world\n", false},
        {nullptr, "e9", "Error (unknown command): e9\n", false},
        {nullptr, "0-1", "Error (unknown command): 0-1\n", false},
        {nullptr, "Nf3", "", true},
        // Two rooks reach d1: "Rd1" is ambiguous, "Rad1" is not.
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Rd1", "Illegal move: Rd1\n", false},
        {nullptr, "Rad1", "", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "", true},
        {nullptr, "0-0-0", "", true},
        {nullptr, "0-0", "Illegal move: 0-0\n", false},
    };
    Ask("force");
    for (const auto& c : cases) {
        if (c.fen != nullptr) {
            ASSERT_EQ(Ask(std::string("setboard ") + c.fen), "") << c.fen;
        }
        std::string before = Board();
        EXPECT_EQ(Ask(c.line), c.reply) << c.line;
        EXPECT_EQ(Board() != before, c.played) << c.line;
    }
    // Both sides castled long and short with zeros.
    EXPECT_EQ(Board(),
              "   . . k r . . . r \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   R . . . . R K . \n");
}

// What xboard sends when a human starts a second game: "force", "new", the
// clocks and modes. "new" leaves force mode with the engine playing Black,
// so the human's first move of each game gets a reply.
TEST_F(PlayTest, AHumanPlaysTwoGamesInARowAndGetsRepliesInBoth) {
    for (int game = 1; game <= 2; game++) {
        SCOPED_TRACE("game " + std::to_string(game));
        if (game == 2) {
            Ask("result 1-0 {White resigns}");
            Ask("force");
        }
        Ask("new");
        Ask("level 40 5 0");
        Ask("post");
        Ask("easy");
        s.SetMark();
        s.Send("time 1000");  // a short clock keeps the game quick
        s.Send("otim 30000");
        s.Send("e4");
        auto reply = Next(IsMoveLine);
        ASSERT_TRUE(reply) << s.Transcript();
        s.SetLineMark(*reply + 1);
        s.Send("time 900");
        s.Send("otim 29000");
        s.Send("d4");
        ASSERT_TRUE(Next(IsMoveLine)) << s.Transcript();
    }
}

// "force" or "result" while the engine thinks stop the search at once, and
// no move is sent: a front end that has moved on would take it for the
// next game's or the other side's move.
TEST_F(PlayTest, ForceOrResultDuringASearchSendsNoMove) {
    for (const char* stop : {"force", "result 1/2-1/2 {Draw by agreement}"}) {
        SCOPED_TRACE(stop);
        Ask("new");
        std::string before = Board();
        StartLongSearch();
        size_t from = s.LineMark();
        s.Send(stop);
        // "perft" waits for any search to end; a 30 s search would make it
        // miss the wait.
        EXPECT_TRUE(AnswersWhenIdle("Moves: 20  ")) << s.Transcript();
        EXPECT_EQ(CountFrom(from, IsMoveLine), 0u) << s.Transcript();
        EXPECT_EQ(Board(), before) << "no move was played";
    }
}

// The engine ponders only on the opponent's time in a game that goes on:
// not after "result", not when the side to move is its own (after "undo"
// or "setboard"), and not when its move ended the game. Each case first
// shows that pondering would have started at once.
TEST_F(PlayTest, NoPonderingAfterTheGameOrForTheEnginesOwnSide) {
    const int SETTLE_MS = 400;  // pondering would start within milliseconds
    Ask("hard");
    Ask("post");
    Ask("sd 3");
    const struct {
        const char* name;
        std::vector<std::string> lines;
        bool ponders;
    } cases[] = {
        {"result", {"result 0-1 {Black mates}"}, false},
        {"undo of the engine's reply", {"undo"}, false},
        {"setboard, the engine's side to move", {"setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"}, false},
        {"setboard, the opponent to move", {"setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"}, true},
        {"a game over after the engine's move", {"force", "setboard 4k3/8/8/8/8/8/3r4/3NK3 w - - 0 1", "go"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ask("new");
        s.SetMark();
        s.Send("e4");
        auto reply = Next(IsMoveLine);
        ASSERT_TRUE(reply) << s.Transcript();
        ASSERT_TRUE(Next(IsPonderLine)) << "pondering on the opponent's time\n" << s.Transcript();
        s.SetMark();
        size_t from = s.Lines().size();
        for (const std::string& line : c.lines) s.Send(line);
        if (c.lines.back() == "go") {
            ASSERT_TRUE(Next(IsMoveLine)) << s.Transcript();
        }
        // A pondering that must come is waited for; one that must not come
        // gets its chance.
        if (c.ponders) {
            EXPECT_TRUE(Next(IsPonderLine)) << s.Transcript();
        } else {
            s.Drain(SETTLE_MS);
        }
        EXPECT_EQ(CountFrom(from, IsPonderLine) > 0, c.ponders) << s.Transcript();
        EXPECT_EQ(CountFrom(from, IsMoveLine), c.lines.back() == "go" ? 1u : 0u) << s.Transcript();
        Ask("force");
    }
}

// A lost game is resigned with the plain word, which PyChess needs, before
// the result line that xboard reads.
TEST_F(PlayTest, ResignationSendsThePlainWordFirst) {
    Ask("force");
    Ask("setboard 4k3/8/8/8/8/8/8/QQ2K3 b - - 0 1");
    Ask("otim 6000");
    Ask("sd 3");
    s.SetMark();
    size_t from = s.Lines().size();
    s.Send("go");
    auto result = s.WaitForLine("1-0 {Black resigns}");
    ASSERT_TRUE(result) << s.Transcript();
    ASSERT_GT(*result, s.LineMark());
    EXPECT_EQ(s.Lines()[*result - 1], "resign") << s.Transcript();
    Ask("ping");
    EXPECT_EQ(CountFrom(from, [](const std::string& l) { return l == "resign"; }), 1u) << s.Transcript();
    EXPECT_EQ(CountFrom(from, IsMoveLine), 0u) << s.Transcript();
}

// CRLF input reads as LF input does; a line holding a NUL byte is refused
// whole, and no part of it runs.
TEST_F(PlayTest, CarriageReturnsAreDroppedAndNulLinesRefused) {
    const std::string nulLine = std::string("ping 2") + '\0' + "quit";
    const struct {
        std::string line;  // sent with a line feed after it
        std::string reply;
    } cases[] = {
        {"ping 1\r", "pong 1\n"},
        {"force\r", ""},
        {"modes\r", "# Force: 1\n# Ponder: 0\n"},
        {"e4\r", ""},
        {"setboard 4k3/8/8/8/8/8/8/R3K3 w - - 0 1\r", ""},
        {"e5\r", "Illegal move: e5\n"},
        {"Ra8+\r", ""},
        {nulLine, "Error (NUL byte in input line): ping 2\\0quit\n"},
        {std::string("e4") + '\0', "Error (NUL byte in input line): e4\\0\n"},
        {"ping 3\r\r", "pong 3\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.line), c.reply) << c.line;
    // "force" worked (no reply to the moves), the FEN and "Ra8+" were read.
    EXPECT_EQ(Board(),
              "   R . . . k . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . K . . . \n");
    s.Send("quit\r");
    EXPECT_EQ(s.WaitExit(), 0);
}

// The end of input during the engine's search sends the best move found so
// far, then the program ends with status 0; a script that ends with "go"
// gets its move.
TEST_F(PlayTest, EndOfInputDuringASearchSendsTheMoveAndExitsZero) {
    StartLongSearch();
    s.CloseInput();
    auto move = Next(IsMoveLine);
    ASSERT_TRUE(move) << s.Transcript();
    EXPECT_EQ(s.WaitExit(), 0);
    Position start;
    start.StdStart();
    SimpleMove m;
    EXPECT_EQ(start.ParseMove(m, s.Lines()[*move].c_str() + 5), OK) << s.Lines()[*move];
}

TEST(EndOfInput, AScriptEndingWithGoGetsItsMove) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start());
    s.SendRaw("xboard\nnew\nforce\ne4\ne5\ngo\n");
    s.CloseInput();
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(std::count_if(s.Lines().begin(), s.Lines().end(), IsMoveLine), 1) << s.Transcript();
}

// "test" after pondering searches each position with the limit of "st",
// not with the endless limit of the pondering search.
TEST_F(PlayTest, TestAfterPonderingUsesTheStLimit) {
    // Positions whose searches end only by the clock.
    s.WriteFile("two.fen",
                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n");
    Ask("hard");
    Ask("post");
    Ask("st 1");
    s.SetMark();
    s.Send("e4");
    ASSERT_TRUE(Next(IsPonderLine)) << s.Transcript();
    s.Send("test two.fen");
    // Two one-second searches: the second position is shown, and the empty
    // line after its search comes well within the wait.
    auto second = Next([](const std::string& l) { return l.rfind("r3k2r/", 0) == 0; });
    ASSERT_TRUE(second) << s.Transcript();
    EXPECT_TRUE(s.WaitForLine([](const std::string& l) { return l.empty(); }, WAIT_MS, *second + 1)) << s.Transcript();
    EXPECT_GT(CountFrom(*second, IsThinkingLine), 0u) << "the position was searched\n" << s.Transcript();
}

// An opponent's draw offer ends with the engine's next reply of any kind,
// a book move too, and with "setboard". A stale offer would be "accepted"
// later, in a position where the engine stands worse.
TEST(DrawOffers, EndWithTheNextReplyOrASetboard) {
    // A book whose only position follows a queen blunder: 3.Qxf7+?? Kxf7.
    TolvaneSession b;
    b.WriteFile("blunder.txt", "10 1.e4 e5 2.Qh5 Nc6 3.Qxf7+\n");
    testing::internal::CaptureStdout();
    makeBook(b.Path("blunder.txt").c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(b.Start({"bookfile=blunder.tbk"}));
    b.Send("xboard");
    b.Send("protover 2");
    ASSERT_TRUE(b.WaitFor("feature colors=0 done=1\n")) << b.Output();
    ASSERT_NE(b.Output().find("# Opening book (blunder.tbk): 1 positions."), std::string::npos) << b.Output();
    const struct {
        const char* name;
        std::vector<std::string> lines;
        size_t moves;  // the engine's replies the lines lead to
        bool offers;
    } cases[] = {
        // The offer comes before the book move; after Kxf7 the engine is
        // down a queen, which would make it accept an offer still open.
        {"book move", {"new", "force", "e4", "e5", "Qh5", "Nc6", "draw", "go", "Kxf7"}, 2, false},
        {"setboard", {"new", "force", "draw", "setboard 3qk3/8/8/8/8/8/8/4K3 w - - 0 1", "go"}, 1, false},
        {"open offer", {"new", "force", "setboard 3qk3/8/8/8/8/8/8/4K3 w - - 0 1", "draw", "go"}, 1, true},
    };
    b.Send("otim 100");  // too little for the opponent to win: no resignation
    b.Send("sd 2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b.Ask("force");
        b.SetMark();
        size_t from = b.Lines().size();
        for (const std::string& line : c.lines) b.Send(line);
        for (size_t i = 0; i < c.moves; i++) {
            auto move = b.WaitForLine(IsMoveLine);
            ASSERT_TRUE(move) << b.Transcript();
            if (i == 0 && c.moves == 2) {
                EXPECT_EQ(b.Lines()[*move], "move Qxf7+") << "the book move";
            }
            b.SetLineMark(*move + 1);
        }
        size_t offers = 0;
        for (size_t i = from; i < b.Lines().size(); i++) offers += b.Lines()[i] == "offer draw";
        EXPECT_EQ(offers > 0, c.offers) << b.Transcript();
    }
}

// ---- Resources

// A table size past its range is refused with the value as typed, and a
// sensible size is taken as it is. (Sizes the machine cannot hold are
// tables_test's.)
TEST(TableSizes, SizesPastTheRangeAreRefused) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"hash=99999999", "pawnhash=-1"}));
    ASSERT_TRUE(s.WaitFor("# Opening book")) << s.Output();
    EXPECT_NE(s.Output().find("Error (bad value, hash takes 0 to 65535 MB): hash=99999999\n"), std::string::npos)
        << s.Output();
    EXPECT_NE(s.Output().find("Error (bad value, pawnhash takes 0 to 4095 MB): pawnhash=-1\n"), std::string::npos)
        << s.Output();
    EXPECT_NE(s.Output().find("# Main hash table size:  16 MB"), std::string::npos) << s.Output();
    EXPECT_NE(s.Output().find("# Pawn hash table size:   1 MB"), std::string::npos) << s.Output();
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);

    TolvaneSession fine;
    ASSERT_TRUE(fine.Start({"hash=64", "pawnhash=2"}));
    ASSERT_TRUE(fine.WaitFor("# Opening book")) << fine.Output();
    EXPECT_EQ(fine.Output().find("The tables would take"), std::string::npos) << fine.Output();
    EXPECT_NE(fine.Output().find("# Main hash table size:  64 MB"), std::string::npos) << fine.Output();
}

// "perft" reads input while it counts: "?" stops the count with a line
// saying so, a "ping" is answered once the count is over, and "quit" stops
// it with the same line and ends the program.
TEST_F(PlayTest, PerftReadsInputWhileItCounts) {
    s.Send("perft 7");  // billions of leaves: minutes of counting
    s.Send("ping 1");
    s.Send("?");
    auto stopped =
        Next([](const std::string& l) { return l.rfind("Perft stopped before the count was complete (", 0) == 0; });
    ASSERT_TRUE(stopped) << s.Transcript();
    auto pong = Next([](const std::string& l) { return l == "pong 1"; });
    ASSERT_TRUE(pong) << s.Transcript();
    EXPECT_GT(*pong, *stopped);
    EXPECT_EQ(CountFrom(s.LineMark(), [](const std::string& l) { return l.rfind("Moves:", 0) == 0; }), 0u);
    // A count that ends by itself answers the ping after its result.
    std::string said = Ask("perft 3");
    EXPECT_EQ(said.rfind("Moves: 8902  Time: ", 0), 0u) << said;

    TolvaneSession t;
    ASSERT_TRUE(t.Start());
    t.Send("xboard");
    t.Send("perft 7");
    t.Send("quit");
    EXPECT_EQ(t.WaitExit(), 0);
    EXPECT_EQ(t.Output().find("Moves:"), std::string::npos);
    EXPECT_NE(t.Output().find("\nPerft stopped before the count was complete ("), std::string::npos) << t.Output();
}

// Perft scripted through a pipe, all input written at once and closed: each
// count finishes and prints, the lines after it (a "quit" behind them too)
// run in order, and the end of input then ends the program as "quit" does.
TEST(PerftScript, CountsThroughAPipeFinishAndRunInOrder) {
    const struct {
        const char* script;
        std::vector<std::string> replies;
    } cases[] = {
        {"perft 5\nperft 1\nquit\n", {"Moves: 4865609", "Moves: 20"}},
        {"perft 5\n", {"Moves: 4865609"}},
        {"perft 5\nping 7\nperft 2\nping 8\n", {"Moves: 4865609", "pong 7", "Moves: 400", "pong 8"}},
        {"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1\nperft 5\nperft 1\n", {"Moves: 133987", "Moves: 15"}},
    };
    for (const auto& c : cases) {
        TolvaneSession t;
        ASSERT_TRUE(t.Start());
        t.SendRaw(c.script);
        t.CloseInput();
        EXPECT_EQ(t.WaitExit(), 0) << c.script;
        std::vector<std::string> replies;
        for (const std::string& line : t.Lines())
            if (line.rfind("Moves: ", 0) == 0 || line.rfind("pong", 0) == 0)
                replies.push_back(line.substr(0, line.rfind("  Time: ")));
        EXPECT_EQ(replies, c.replies) << c.script << t.Transcript();
        EXPECT_EQ(t.Output().find("Perft stopped"), std::string::npos) << c.script;
    }
    // A "quit" right behind the count stops it and shows the count so far.
    TolvaneSession t;
    ASSERT_TRUE(t.Start());
    t.SendRaw("perft 7\nquit\nping 1\n");
    EXPECT_EQ(t.WaitExit(), 0);
    EXPECT_NE(t.Output().find("\nPerft stopped before the count was complete ("), std::string::npos) << t.Output();
    EXPECT_EQ(t.Output().find("pong"), std::string::npos) << t.Output();
}

}  // namespace
