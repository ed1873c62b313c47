// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of input that arrives while the engine thinks, of bad
// input of every kind, of the "test" command and of draw offers over a game.
#include <gtest/gtest.h>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Start());
        s.Send("xboard");
        s.Send("protover 2");
        ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
    }
    std::string Ask(const std::string& line) { return s.Ask(line); }
    // Starts the engine's search and returns once it runs: the search reads
    // input as it goes, so the pong of the ping sent after "go" comes from
    // inside it.
    void Go() { EXPECT_EQ(s.Ask("go").find("move "), std::string::npos) << "the search ended early\n" << s.Output(); }
    std::string Board() { return s.Ask("printboard"); }
    // Waits for the "move X" line from `from` on and returns X.
    std::string WaitMove(size_t from, int timeoutMs = WAIT_MS) {
        size_t end = s.WaitFor("move ", timeoutMs, from);
        if (end == std::string::npos) return "";
        size_t lineEnd = s.WaitFor("\n", WAIT_MS, end);
        if (lineEnd == std::string::npos) return "";
        return s.Output().substr(end, lineEnd - 1 - end);
    }
    TolvaneSession s;
};

using Clock = TolvaneSession::Clock;

// ---- Input while the engine thinks

TEST_F(SessionTest, PingIsAnsweredAndQuestionMarkMovesAtOnce) {
    Ask("st 30");
    size_t from = s.Output().size();
    Go();
    auto start = Clock::now();
    s.Send("ping 5");
    ASSERT_NE(s.WaitFor("pong 5\n", WAIT_MS, from), std::string::npos) << s.Since(from);
    EXPECT_LT(MillisSince(start), PROMPT_MS);
    EXPECT_EQ(s.Since(from).find("move "), std::string::npos);  // still thinking
    start = Clock::now();
    s.Send("?");
    EXPECT_FALSE(WaitMove(from).empty()) << s.Since(from);
    EXPECT_LT(MillisSince(start), PROMPT_MS);
}

TEST_F(SessionTest, MoveTypedWhileThinkingIsRefused) {
    Ask("st 30");
    size_t from = s.Output().size();
    Go();
    s.Send("e4");
    ASSERT_NE(s.WaitFor("Error (move input while thinking): e4\n", WAIT_MS, from), std::string::npos) << s.Since(from);
    s.Send("e5");
    ASSERT_NE(s.WaitFor("Illegal move: e5\n", WAIT_MS, from), std::string::npos) << s.Since(from);
    s.Send("?");
    std::string reply = WaitMove(from);
    ASSERT_FALSE(reply.empty());
    // Only the engine's own move was played.
    std::string board = Board();
    EXPECT_NE(board, STARTING_BOARD);
    Ask("force");
    Ask("undo");
    EXPECT_EQ(Board(), STARTING_BOARD);
}

// "undo" and "new" wait for the search; the engine replies first, and the
// held-back command then takes that reply back.
TEST_F(SessionTest, UndoWhileThinkingTakesBackTheReply) {
    Ask("st 30");
    Ask("force");
    Ask("e4");
    std::string afterE4 = Board();
    size_t from = s.Output().size();
    Go();
    s.Send("undo");
    ASSERT_FALSE(WaitMove(from).empty()) << s.Since(from);
    EXPECT_EQ(Board(), afterE4);
    Ask("force");

    Ask("st 30");
    from = s.Output().size();
    Go();
    s.Send("new");
    ASSERT_FALSE(WaitMove(from).empty()) << s.Since(from);
    EXPECT_EQ(Board(), STARTING_BOARD);
}

TEST_F(SessionTest, SetboardWhileThinkingRunsAfterTheReply) {
    Ask("st 30");
    size_t from = s.Output().size();
    Go();
    s.Send("setboard 4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    s.Send("force");
    ASSERT_FALSE(WaitMove(from).empty()) << s.Since(from);
    EXPECT_EQ(Board(),
              "   . . . . k . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   R . . . K . . . \n");
}

TEST_F(SessionTest, QuitWhileThinkingEndsAtOnce) {
    Ask("st 30");
    Go();
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(SessionTest, EndOfInputWhileThinkingEndsAtOnce) {
    Ask("st 30");
    Go();
    s.CloseInput();
    EXPECT_EQ(s.WaitExit(), 0);
}

// ---- Bad input

// Pseudo-random bytes of every value, in lines of every length.
std::string JunkBytes(size_t n) {
    std::string junk;
    uint32_t x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        char c = char(x >> 16);
        junk += c;
    }
    return junk;
}

TEST_F(SessionTest, BadInputNeverCrashesOrChangesTheGame) {
    Ask("force");
    Ask("e4");
    std::string before = Board();
    const std::string lines[] = {
        std::string(10000, 'x'),
        "setboard " + std::string(3000, '/'),
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
        "setboard rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqX - 0 1",
        "setboard K7/8/8/8/8/8/8/k6K w - - 0 1",
        "setboard 8/8/8/8/8/8/8/8",
        "setboard pppppppp/pppppppp/pppppppp/8/8/8/8/K6k w - - 0 1",
        "e9",
        "Nx",
        "O-O-O-O",
        "e8=K",
        "a7a8q",
        "e7e5e5",
        "Qxh7#",
        "z",
        "-",
        "0-0",
        "e2e4",
        "e4",
        "exd5",
        "Ke2 Ke7",
        "level",
        "level 99999999999 99999999999 99999999999",
        "level -1 -1 -1",
        "level a b c",
        "st",
        "st 99999999999",
        "st -5",
        "time",
        "time 99999999999",
        "time -99999999999",
        "otim x",
        "sd",
        "sd 99999999999",
        "sd -1",
        "perft x",
        "perft 99999999999",
        "ping \x01\x02\x7f",
        "test",
        "test " + std::string(400, 'f'),
        "test no-such-file",
        "makebook no-such-file.txt",
        "\x01\x02\x03",
        "\xff\xfe\xfd",
        std::string("e\0x4", 4),
        "\t\t\t",
        "\r",
    };
    for (const std::string& line : lines) Ask(line);
    std::string junk = JunkBytes(20000);
    size_t from = s.Output().size();
    s.SendRaw(junk + "\n");
    s.Send("ping 77");
    ASSERT_NE(s.WaitFor("pong 77\n", WAIT_MS, from), std::string::npos) << "after junk";
    EXPECT_EQ(Board(), before);
    // The game goes on: the clock values are absurd, yet a move comes.
    Ask("sd 3");
    from = s.Output().size();
    s.Send("go");
    EXPECT_FALSE(WaitMove(from).empty()) << s.Since(from);
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(SessionTest, RejectedFenAndMovesSayWhy) {
    Ask("force");
    EXPECT_EQ(Ask("setboard 8/8/8/8 w - - 0 1"),
              "tellusererror Illegal FEN position: 8/8/8/8 w - - 0 1\n"
              "# Illegal FEN: the piece placement cannot be read.\n");
    EXPECT_EQ(Ask("e9"), "Error (unknown command): e9\n");
    EXPECT_EQ(Ask("a7a8q"), "Illegal move: a7a8q\n");
    std::string overlong = "test " + std::string(300, 'f');
    EXPECT_EQ(Ask(overlong), "Error (test file name longer than 259 characters): " + std::string(300, 'f') + "\n");
    EXPECT_EQ(Ask("test no-such-file"), "Error (cannot read test file): no-such-file\n");
    EXPECT_EQ(Ask("test"), "");
    EXPECT_EQ(Board(), STARTING_BOARD);
}

// ---- The test command

// In console mode, where every thinking line is shown however fast.
TEST(TestCommand, SearchesEveryPositionOfTheFile) {
    TolvaneSession s;
    s.WriteFile("positions.fen",
                "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n"
                "not a position\n" +
                    // Too long: refused whole, so its tail is no position of its own.
                    std::string(9000, ' ') + "7k/8/8/8/8/8/8/K7 w - - 0 1\n" +
                    "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");  // last line without line end
    ASSERT_TRUE(s.Start());
    s.Send("sd 3");
    s.Send("force");
    s.Send("ping 0");
    ASSERT_TRUE(s.WaitFor("pong 0\n")) << s.Output();
    s.SetMark();
    size_t from = s.Mark();
    s.Send("test positions.fen");
    s.Send("ping 1");
    ASSERT_TRUE(s.WaitFor("pong 1\n", WAIT_MS)) << s.Output();
    std::string out = s.Since(from);
    // Each accepted line is printed, then the search's thinking lines and
    // an empty line; the rejected one gets the FEN error.
    size_t first = out.find("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n");
    size_t bad = out.find("Illegal FEN position.\n");
    size_t second = out.find("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(bad, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_LT(first, bad);
    EXPECT_LT(bad, second);
    EXPECT_NE(out.substr(first, bad - first).find("Ra8#"), std::string::npos) << out;
    EXPECT_NE(out.substr(second).find("  3 "), std::string::npos) << out;
    EXPECT_EQ(out.find("move "), std::string::npos) << out;  // nothing is played
    EXPECT_NE(out.find("Error (test file line 3 longer than 8095 characters): " + std::string(40, ' ') + "...\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("7k/8/8/8/8/8/8/K7"), std::string::npos) << out;
    // The game is the last position; post mode stays on and force mode off.
    from = s.Mark();
    s.Send("printboard");
    s.Send("modes");
    ASSERT_TRUE(s.WaitFor("# Ponder: 0\n", WAIT_MS));
    EXPECT_EQ(s.Since(from).substr(0, 193),
              "   . . . . k . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . . . . . \n"
              "   . . . . P . . . \n"
              "   . . . . K . . . \n"
              "# Force: 0\n# Ponder: 0\n");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// ---- Draw offers over a game

// The engine plays White in a level knight ending that it scores 0; the
// opponent's king and knight make quiet moves that leave nothing hanging.
TEST_F(SessionTest, OffersADrawAfterFourLevelReplies) {
    const char* fen = "4k1n1/8/8/8/8/8/8/1N2K3 w - - 0 1";
    Position game;
    ASSERT_EQ(game.ReadFromFEN(fen), OK);
    Ask("sd 4");
    Ask("force");
    Ask(std::string("setboard ") + fen);
    size_t from = s.Output().size();
    s.Send("go");
    std::vector<std::string> replies;
    for (int reply = 1; reply <= 4; reply++) {
        size_t start = s.Output().size();
        std::string move = WaitMove(reply == 1 ? from : start);
        ASSERT_FALSE(move.empty()) << s.Since(from);
        replies.push_back(s.Since(reply == 1 ? from : start));
        SimpleMove m;
        ASSERT_EQ(game.ParseMove(m, move.c_str()), OK) << move;
        game.DoSimpleMove(m);
        if (reply == 4) break;
        // A Black move after which White cannot take the knight.
        MoveList list;
        game.GenerateMoves(&list);
        std::string answer;
        for (uint32_t i = 0; i < list.Size() && answer.empty(); i++) {
            SimpleMove b = list.Get(i);
            if (b.Captured != EMPTY) continue;
            char san[16];
            SimpleMove text = b;
            game.WriteSAN(text, san);
            game.DoSimpleMove(b);
            MoveList white;
            game.GenerateMoves(&white);
            bool safe = true;
            for (uint32_t j = 0; j < white.Size(); j++)
                if (white.Get(j).Captured != EMPTY) safe = false;
            if (safe) answer = san;
            else game.UndoSimpleMove(b);
        }
        ASSERT_FALSE(answer.empty());
        s.Send(answer);
    }
    for (int i = 0; i < 3; i++) EXPECT_EQ(replies[i].find("offer draw"), std::string::npos) << replies[i];
    EXPECT_NE(replies[3].find("offer draw\nmove "), std::string::npos) << replies[3];
}

TEST_F(SessionTest, AcceptsADrawOfferWhenLevel) {
    Ask("sd 3");
    Ask("force");
    Ask("setboard 4k1n1/8/8/8/8/8/8/1N2K3 w - - 0 1");
    Ask("draw");
    size_t from = s.Output().size();
    s.Send("go");
    ASSERT_FALSE(WaitMove(from).empty());
    EXPECT_NE(s.Since(from).find("offer draw\nmove "), std::string::npos) << s.Since(from);
    // A material lead: the offer is declined.
    Ask("force");
    Ask("setboard 4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1");
    Ask("draw");
    from = s.Output().size();
    s.Send("go");
    ASSERT_FALSE(WaitMove(from).empty());
    EXPECT_EQ(s.Since(from).find("offer draw"), std::string::npos) << s.Since(from);
}

}  // namespace
