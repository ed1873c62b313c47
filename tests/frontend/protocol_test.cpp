// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the xboard protocol and the console commands: the
// real tolvane program is started with pipes and spoken to as xboard does.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/strength.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

// The text of the first line that starts with `prefix` at or after `from`.
std::string LineStarting(const std::string& text, const std::string& prefix, size_t from = 0) {
    size_t at = from;
    for (;;) {
        at = text.find(prefix, at);
        if (at == std::string::npos) return "";
        if (at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ') break;
        at++;
    }
    size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A session in xboard mode, past the handshake.
class XBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(s.WaitFor("# Opening book"));
        s.Send("xboard");
        s.Send("protover 2");
        ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
        s.SetMark();
    }
    std::string Ask(const std::string& line) { return s.Ask(line); }
    std::string Board() { return s.Ask("printboard"); }
    TolvaneSession s;
};

// ---- Start-up, handshake, console

// At a terminal the console prompt follows the banner.
TEST(StartUp, BannerInOrderThenPromptAndQuitExitsZero) {
    TolvaneSession s;
    s.UseTerminal();
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.WaitFor("tolvane> ")) << s.Output();
    EXPECT_EQ(s.Output(), "# Tolvane " TOLVANE_VERSION_TEXT
                          "\n"
                          "# Configuration file (tolvane.ini) was not loaded.\n"
                          "# Log file (tolvane.log): off.\n"
                          "# Futility pruning: off.\n"
                          "# Search: classic.\n"
                          "# Evaluation (the strong search's): network (built in).\n"
                          "# Main hash table size:  16 MB =  1048576 entries.\n"
                          "# Pawn hash table size:   1 MB =    65536 entries.\n"
                          "# Search threads: 1.\n"
                          "# Opening book (tolvane.tbk): 0 positions.\n"
                          "\ntolvane> ");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

// Through a pipe there is no prompt at all: a GUI or a script reads only
// the banner and the replies.
TEST(StartUp, NoPromptThroughAPipe) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.WaitFor("# Opening book (tolvane.tbk): 0 positions.\n")) << s.Output();
    s.SetMark();
    const size_t from = s.Mark();
    s.Send("ping 1");
    s.Send("");
    s.Send("ping 2");
    ASSERT_TRUE(s.WaitFor("pong 2\n"));
    EXPECT_EQ(s.Since(from), "pong 1\npong 2\n");
    EXPECT_EQ(s.Output().find("tolvane> "), std::string::npos) << s.Output();
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST(StartUp, EndOfInputExitsZero) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.WaitFor("# Opening book"));
    s.CloseInput();
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST(StartUp, EndOfInputInsideALineExitsZero) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start());
    s.SendRaw("ping 3");  // no line end
    s.CloseInput();
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_NE(s.Output().find("pong 3\n"), std::string::npos);
}

TEST(StartUp, ConsolePromptBeforeEveryReadAndNoneInXBoardMode) {
    TolvaneSession s;
    s.UseTerminal();
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.WaitFor("tolvane> "));
    s.SetMark();
    size_t from = s.Mark();
    s.Send("ping 1");
    s.Send("");
    s.Send("xboard");
    s.Send("ping 2");
    s.Send("ping 3");
    ASSERT_TRUE(s.WaitFor("pong 3\n"));
    s.Drain(100);
    // Each read prints a line end and the prompt; "xboard" answers with one
    // empty line, and from then on there is no prompt.
    EXPECT_EQ(s.Since(from), "pong 1\n\ntolvane> \ntolvane> \npong 2\npong 3\n");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(XBoardTest, ProtoverAnnouncesTheFeatureAndOptionLines) {
    EXPECT_EQ(Ask("protover 2"), "feature myname=\"Tolvane " TOLVANE_VERSION_TEXT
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
                                 "feature option=\"Log -check 0\"\n"
                                 "feature option=\"Book File -file tolvane.tbk\"\n"
                                 "feature option=\"Strength -spin 0 0 " +
                                     std::to_string(STRENGTH_TOP_ELO) +
                                     "\"\n"
                                     "feature option=\"Skill Level -spin 20 0 20\"\n"
                                     "feature colors=0 done=1\n");
    // Whatever the version number, or none.
    EXPECT_EQ(Occurrences(Ask("protover"), "feature "), 20u);
}

TEST_F(XBoardTest, PingAnswersWithItsArgument) {
    EXPECT_EQ(Ask("ping 7"), "pong 7\n");
    EXPECT_EQ(Ask("ping"), "pong \n");
    EXPECT_EQ(Ask("ping a b  c"), "pong a b  c\n");
}

// Every command a user can type, in alphabetical order ("test" is left out).
TEST_F(XBoardTest, HelpListsTheCommandsInOrder) {
    std::string expected;
    for (const char* w :
         {".",         "?",        "accepted",   "analyze",  "bench",  "bk",      "computer", "cores",  "draw",
          "easy",      "exit",     "fen",        "force",    "go",     "hard",    "help",     "hint",   "level",
          "makebook",  "memory",   "modes",      "new",      "nopost", "option",  "otim",     "perft",  "ping",
          "playother", "post",     "printboard", "protover", "quit",   "random",  "rejected", "remove", "result",
          "sd",        "setboard", "st",         "time",     "undo",   "variant", "xboard"})
        expected += std::string(w) + "\n";
    EXPECT_EQ(Ask("help"), expected);
}

TEST_F(XBoardTest, QuietCommandsPrintNothing) {
    for (const char* c :
         {".", "accepted draw", "computer", "random", "rejected x", "result 1-0 {x}", "?", "easy", "hard", "post",
          "nopost", "draw", "level 40 5 0", "st 5", "time 100", "otim 100", "sd 4", "force", "playother"})
        EXPECT_EQ(Ask(c), "") << c;
    EXPECT_EQ(Ask("bk"), "   No book information.\n\n");
}

TEST_F(XBoardTest, ModesShowsForceAndPonder) {
    EXPECT_EQ(Ask("modes"), "# Force: 0\n# Ponder: 0\n");
    Ask("force");
    Ask("hard");
    EXPECT_EQ(Ask("modes"), "# Force: 1\n# Ponder: 1\n");
    Ask("easy");
    Ask("playother");
    EXPECT_EQ(Ask("modes"), "# Force: 0\n# Ponder: 0\n");
    // "new" leaves force mode.
    Ask("force");
    Ask("new");
    EXPECT_EQ(Ask("modes"), "# Force: 0\n# Ponder: 0\n");
}

TEST_F(XBoardTest, MakeBookWithoutFileShowsUsage) {
    EXPECT_EQ(Ask("makebook"),
              "\nUsage: makebook file.txt\n\n"
              "Creates Tolvane opening book (TBK) file from a text file.\n"
              "Does not affect the current opening book data in memory.\n"
              "The text file should have one position per line, in the format\n"
              " '<frequency> <moves>', e.g. '1234  1.e4 c5 2.Nf3'.\n\n");
}

// ---- The game: moves, take-backs, set-up

TEST_F(XBoardTest, MovesInBothNotationsUndoAndRemove) {
    EXPECT_EQ(Board(), STARTING_BOARD);
    Ask("force");
    EXPECT_EQ(Ask("e4"), "");
    EXPECT_EQ(Ask("e7e5"), "");
    EXPECT_EQ(Ask("Nf3"), "");
    EXPECT_EQ(Ask("b8c6"), "");
    EXPECT_EQ(Board(),
              "   r . b q k b n r \n"
              "   p p p p . p p p \n"
              "   . . n . . . . . \n"
              "   . . . . p . . . \n"
              "   . . . . P . . . \n"
              "   . . . . . N . . \n"
              "   P P P P . P P P \n"
              "   R N B Q K B . R \n");
    Ask("remove");
    EXPECT_EQ(Board(),
              "   r n b q k b n r \n"
              "   p p p p . p p p \n"
              "   . . . . . . . . \n"
              "   . . . . p . . . \n"
              "   . . . . P . . . \n"
              "   . . . . . . . . \n"
              "   P P P P . P P P \n"
              "   R N B Q K B N R \n");
    Ask("undo");
    Ask("undo");
    EXPECT_EQ(Board(), STARTING_BOARD);
    // Take-backs beyond the start do nothing.
    Ask("undo");
    Ask("remove");
    EXPECT_EQ(Board(), STARTING_BOARD);
}

TEST_F(XBoardTest, IllegalMovesAndUnknownWordsAreRejected) {
    Ask("force");
    EXPECT_EQ(Ask("e5"), "Illegal move: e5\n");
    EXPECT_EQ(Ask("e2e5"), "Illegal move: e2e5\n");
    EXPECT_EQ(Ask("Ke2"), "Illegal move: Ke2\n");
    EXPECT_EQ(Ask("hello world"), "Error (unknown command): hello world\n");
    // Keywords are case-sensitive and whole words.
    EXPECT_EQ(Ask("PING 3"), "Error (unknown command): PING 3\n");
    EXPECT_EQ(Ask("pingx"), "Error (unknown command): pingx\n");
    EXPECT_EQ(Board(), STARTING_BOARD);
}

TEST_F(XBoardTest, SetboardGoodAndBad) {
    Ask("force");
    EXPECT_EQ(Ask("setboard 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"), "");
    const std::string rookBoard =
        "   . . . . k . . . \n"
        "   . . . . . . . . \n"
        "   . . . . . . . . \n"
        "   . . . . . . . . \n"
        "   . . . . . . . . \n"
        "   . . . . . . . . \n"
        "   . . . . . . . . \n"
        "   R . . . K . . . \n";
    EXPECT_EQ(Board(), rookBoard);
    // Rejected positions leave the game as it was.
    for (const char* bad : {"setboard", "setboard garbage", "setboard 8/8/8/8/8/8/8/8 w - - 0 1",
                            "setboard 4k3/8/8/8/8/8/8/R3K3 x - - 0 1", "setboard kk6/8/8/8/8/8/8/K7 w - - 0 1",
                            "setboard 4k3/8/8/8/8/8/8/R3K3/8 w - - 0 1"}) {
        // The refusal repeats the position, so that a front end can tell
        // its own empty board (which stops an analysis) from a real error.
        std::string fen = strchr(bad, ' ') != nullptr ? strchr(bad, ' ') + 1 : "";
        std::string refusal =
            fen.empty() ? "tellusererror Illegal FEN position.\n" : "tellusererror Illegal FEN position: " + fen + "\n";
        EXPECT_EQ(Ask(bad).rfind(refusal + "# Illegal FEN: ", 0), 0u) << bad;
    }
    EXPECT_EQ(Board(), rookBoard);
    // Castling with the rook set up.
    EXPECT_EQ(Ask("O-O-O"), "");
    EXPECT_EQ(Ask("undo"), "");
    EXPECT_EQ(Board(), rookBoard);
}

TEST(Console, SetboardRejectionTextOutsideXBoard) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start());
    s.Send("setboard nonsense");
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_NE(s.Output().find("\nIllegal FEN position.\n"), std::string::npos) << s.Output();
    EXPECT_EQ(s.Output().find("tellusererror"), std::string::npos);
}

// ---- perft

// Whether the text is exactly the perft line for the count: "Moves: <count>
// Time: <seconds>.<two digits> s" and its line end.
bool IsPerftLine(const std::string& text, const std::string& count) {
    const std::string head = "Moves: " + count + "  Time: ";
    if (text.rfind(head, 0) != 0) return false;
    size_t i = head.size(), digits = 0;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) i++, digits++;
    if (digits == 0 || i + 6 != text.size() || text[i] != '.') return false;
    return isdigit(static_cast<unsigned char>(text[i + 1])) && isdigit(static_cast<unsigned char>(text[i + 2])) &&
           text.compare(i + 3, 3, " s\n") == 0;
}

TEST_F(XBoardTest, PerftCountsAndRefusesBadDepths) {
    std::string out = Ask("perft 3");
    EXPECT_TRUE(IsPerftLine(out, "8902")) << out;
    out = Ask("perft 0");
    EXPECT_TRUE(IsPerftLine(out, "1")) << out;
    Ask("setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    out = Ask("perft 2");
    EXPECT_TRUE(IsPerftLine(out, "2039")) << out;
    EXPECT_EQ(Ask("perft"), "Usage: perft <depth>\n");
    EXPECT_EQ(Ask("perft abc"), "Usage: perft <depth>\n");
    EXPECT_EQ(Ask("perft 21"), "Error (perft depth above 20): 21\n");
    EXPECT_EQ(Ask("perft 99999999999999"), "Error (perft depth above 20): 99999999999999\n");
    EXPECT_EQ(Ask("perft -1"), "Usage: perft <depth>\n");
}

// ---- The engine's own moves

// Reads the move of a "move X" line.
std::string MoveOf(const std::string& text) {
    std::string line = LineStarting(text, "move ");
    return line.size() > 5 ? line.substr(5) : "";
}

TEST_F(XBoardTest, GoMakesTheEngineMoveForTheSideToMove) {
    Ask("sd 2");
    Ask("new");
    Ask("force");
    Ask("e4");
    s.SetMark();
    size_t from = s.Mark();
    s.Send("go");
    ASSERT_TRUE(s.WaitFor("move ", WAIT_MS)) << s.Since(from);
    ASSERT_TRUE(s.WaitFor("\n", WAIT_MS));
    std::string reply = MoveOf(s.Since(from));
    EXPECT_FALSE(reply.empty());
    // The reply was Black's: White can now answer and the engine replies
    // again, as it is no longer in force mode.
    s.SetMark();
    from = s.Mark();
    s.Send("d4");
    ASSERT_TRUE(s.WaitFor("move ", WAIT_MS)) << s.Since(from);
}

TEST_F(XBoardTest, PlayotherLetsTheEngineAnswerTheNextMove) {
    Ask("sd 1");
    Ask("force");
    EXPECT_EQ(Ask("playother"), "");  // no move: it is the opponent's turn
    s.SetMark();
    size_t from = s.Mark();
    s.Send("e2e4");
    ASSERT_TRUE(s.WaitFor("move ", WAIT_MS)) << s.Since(from);
}

// The level replaces the fixed time per move set before it, and the clock
// alone ends the search (no depth limit, nothing sent while it runs): 6 s
// for 40 moves give 100 ms, at most 400 ms on a hard move (the budgets are
// pinned by the time-control tests). A search that kept the 30 s of "st"
// would not end within the wait.
TEST_F(XBoardTest, ClassicalClockGivesAQuickMove) {
    Ask("st 30");
    Ask("level 40 1 0");
    Ask("time 600");
    Ask("otim 600");
    Ask("post");
    s.SetMark();
    s.Send("e4");
    ASSERT_TRUE(s.WaitFor("move ", WAIT_MS)) << s.Output();
}

// With an empty or negative clock the engine still moves, without
// resigning, on its clock alone: at most a tenth of a second (pinned by the
// time-control tests); a limit that wrapped round to a huge one would not
// end within the wait.
TEST_F(XBoardTest, EmptyClockStillProducesAMove) {
    for (const char* clock : {"time 0", "time -500", "time 3"}) {
        Ask("new");
        Ask("level 0 1 0");
        Ask(clock);
        s.SetMark();
        size_t from = s.Mark();
        s.Send("e4");
        ASSERT_TRUE(s.WaitFor("move ", WAIT_MS)) << clock << "\n" << s.Since(from);
        // Whatever the reply printed before its move has come by the pong.
        Ask("ping 1");
        EXPECT_EQ(s.Since(from).find("resign"), std::string::npos) << s.Since(from);
    }
}

TEST_F(XBoardTest, SingleLegalMoveIsPlayedWithoutSearch) {
    Ask("post");
    Ask("st 30");
    Ask("force");
    Ask("setboard 7k/8/8/8/8/8/8/K5R1 b - - 0 1");
    auto start = TolvaneSession::Clock::now();
    EXPECT_EQ(Ask("go"), "move Kh7\n");
    EXPECT_LT(MillisSince(start), PROMPT_MS) << "a search would have taken its 30 s";
}

TEST_F(XBoardTest, MateGivenAndReceivedAndStalemateAreAnnounced) {
    Ask("sd 3");
    Ask("force");
    Ask("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    s.SetMark();
    s.Send("go");
    ASSERT_TRUE(s.WaitFor("move Ra8#\n1-0 {White mates}\n", WAIT_MS)) << s.Output();

    Ask("force");
    Ask("setboard 8/8/8/8/8/1k6/1q6/K7 w - - 0 1");
    EXPECT_EQ(Ask("go"), "0-1 {Black mates}\n");
    Ask("force");
    Ask("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(Ask("go"), "1/2-1/2 {Stalemate}\n");
}

TEST_F(XBoardTest, ResignsALostGameAndStartsAfresh) {
    Ask("sd 3");
    Ask("otim 6000");
    Ask("force");
    Ask("setboard 3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
    s.SetMark();
    s.Send("go");
    ASSERT_TRUE(s.WaitFor("0-1 {White resigns}\n", WAIT_MS)) << s.Output();
    EXPECT_EQ(Board(), STARTING_BOARD);
    // With the opponent short of time it plays on.
    Ask("otim 2000");
    Ask("force");
    Ask("setboard 3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
    s.SetMark();
    size_t from = s.Mark();
    s.Send("go");
    ASSERT_TRUE(s.WaitFor("move K", WAIT_MS)) << s.Since(from);
    EXPECT_EQ(s.Since(from).find("resigns"), std::string::npos);
}

TEST(Settings, ResignOffPlaysOn) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start({"-resign=off"}));
    s.Send("xboard");
    s.Send("sd 3");
    s.Send("force");
    s.Send("setboard 3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
    s.Send("go");
    ASSERT_TRUE(s.WaitFor("move K", WAIT_MS)) << s.Output();
    EXPECT_EQ(s.Output().find("resigns"), std::string::npos);
}

// ---- Adjudication

TEST_F(XBoardTest, NoMatingMaterialIsAdjudicatedEveryTime) {
    Ask("force");
    Ask("setboard 8/8/4k3/8/8/2B1K3/8/8 w - - 0 1");
    EXPECT_EQ(Ask("go"), "1/2-1/2 {No mating material}\n");
    EXPECT_EQ(Ask("go"), "1/2-1/2 {No mating material}\n");
    // In force mode nothing is said.
    Ask("force");
    EXPECT_EQ(Ask("Kd3"), "");
}

TEST_F(XBoardTest, ThreefoldRepetitionIsAdjudicated) {
    Ask("force");
    for (const char* m : {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"}) Ask(m);
    Ask("sd 1");
    // Ng8 would repeat the start a third time; the engine (White) is to
    // move after it and draws.
    EXPECT_EQ(Ask("playother"), "");
    EXPECT_EQ(Ask("Ng8"), "1/2-1/2 {Draw by repetition}\n");
    EXPECT_EQ(Ask("go"), "1/2-1/2 {Draw by repetition}\n");
    EXPECT_EQ(Board(), STARTING_BOARD);
}

// The placement of the start comes back, but without the castling rights on
// the king's side that the start had: the start does not count for it, so
// the draw is claimed at its third occurrence without them, not before.
TEST_F(XBoardTest, RepetitionClaimsCompareCastlingRights) {
    const std::vector<const char*> rooksOut = {"Nf3", "Nf6", "Rg1", "Rg8", "Rh1", "Rh8", "Ng1", "Ng8"};
    const std::vector<const char*> cycle = {"Nf3", "Nf6", "Ng1"};
    Ask("sd 1");
    Ask("force");
    for (const char* m : rooksOut) Ask(m);
    for (const char* m : cycle) Ask(m);
    EXPECT_EQ(Ask("playother"), "");
    const std::string second = Ask("Ng8");  // placement of the start a third time, rights twice
    EXPECT_EQ(second.find("1/2-1/2"), std::string::npos) << second;
    EXPECT_NE(second.find("move "), std::string::npos) << second;

    Ask("new");
    Ask("force");
    for (const char* m : rooksOut) Ask(m);
    for (int i = 0; i < 2; i++) {
        for (const char* m : cycle) Ask(m);
        if (i == 0) Ask("Ng8");
    }
    EXPECT_EQ(Ask("playother"), "");
    EXPECT_EQ(Ask("Ng8"), "1/2-1/2 {Draw by repetition}\n");
}

// A walk of quiet piece moves (no capture, no pawn move) from the FEN that
// never meets a position twice and never ends the game: the moves in SAN.
std::vector<std::string> QuietWalk(const char* fen, size_t plies) {
    Position pos;
    EXPECT_EQ(pos.ReadFromFEN(fen), OK);
    std::set<std::pair<uint32_t, int>> seen{{pos.HashValue(), pos.GetToMove()}};
    std::vector<std::string> moves;
    while (moves.size() < plies) {
        MoveList list;
        pos.GenerateMoves(&list);
        bool found = false;
        for (uint32_t i = 0; i < list.Size() && !found; i++) {
            SimpleMove m = list.Get(i);
            if (m.Captured != EMPTY || piece_Type(m.Piece) == PAWN) continue;
            char san[16];
            SimpleMove text = m;
            pos.WriteSAN(text, san);
            pos.DoSimpleMove(m);
            MoveList replies;
            pos.GenerateMoves(&replies);
            if (replies.Size() > 0 && seen.insert({pos.HashValue(), pos.GetToMove()}).second) {
                moves.push_back(san);
                found = true;
            } else {
                pos.UndoSimpleMove(m);
            }
        }
        if (!found) {
            ADD_FAILURE() << "walk stuck after " << moves.size();
            break;
        }
    }
    return moves;
}

// The count runs over the last hundred plies: 99 quiet plies are not yet a
// draw, 100 are, and a set-up position's own half-move clock counts.
TEST_F(XBoardTest, FiftyMoveRuleCountsTheLastHundredPlies) {
    const char* fen = "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    std::vector<std::string> walk = QuietWalk(fen, 100);
    ASSERT_EQ(walk.size(), 100u);
    Ask("sd 1");
    Ask("force");
    Ask("setboard " + std::string(fen));
    for (size_t i = 0; i < 99; i++) ASSERT_EQ(Ask(walk[i]), "") << walk[i];
    std::string out = Ask("go");
    EXPECT_FALSE(MoveOf(out).empty()) << out;
    EXPECT_EQ(out.find("1/2-1/2"), std::string::npos) << out;

    Ask("force");
    Ask("setboard " + std::string(fen));
    for (size_t i = 0; i < 100; i++) ASSERT_EQ(Ask(walk[i]), "") << walk[i];
    EXPECT_EQ(Ask("go"), "1/2-1/2 {Draw by 50 move rule}\n");
    EXPECT_EQ(Ask("go"), "1/2-1/2 {Draw by 50 move rule}\n");

    // The clock of the FEN: 98 plies, then two more.
    Ask("force");
    Ask("setboard r3k3/8/8/8/8/8/8/R3K3 w - - 98 1");
    ASSERT_EQ(Ask(walk[0]), "");
    out = Ask("go");
    EXPECT_FALSE(MoveOf(out).empty()) << out;
    Ask("force");
    Ask("setboard r3k3/8/8/8/8/8/8/R3K3 w - - 98 1");
    ASSERT_EQ(Ask(walk[0]), "");
    ASSERT_EQ(Ask(walk[1]), "");
    EXPECT_EQ(Ask("go"), "1/2-1/2 {Draw by 50 move rule}\n");
}

// A book move is played at once; xboard's post mode shows it as a thinking
// line of zeros first.
TEST(Book, BookMoveIsPlayedWithAZeroLineInXBoardPostMode) {
    TolvaneSession maker;
    maker.WriteFile("book.txt", "100 1.e4\n");
    ASSERT_TRUE(maker.Start());
    maker.Send("makebook book.txt");
    maker.Send("quit");
    ASSERT_EQ(maker.WaitExit(), 0);
    std::string book = maker.ReadFile("book.tbk");
    ASSERT_FALSE(book.empty()) << maker.Output();

    struct Mode {
        bool xboard, post;
        const char* expected;
    };
    for (Mode mode : {Mode{true, true, " 0  0  0  0  e4\nmove e4\n"}, Mode{true, false, "move e4\n"},
                      Mode{false, true, "move e4\n"}}) {
        TolvaneSession s;
        s.WriteFile("tolvane.tbk", book);
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(s.WaitFor("# Opening book (tolvane.tbk): 1 positions.\n")) << s.Output();
        if (mode.xboard) s.Send("xboard");
        if (mode.post) s.Send("post");
        s.Send("ping 1");
        ASSERT_TRUE(s.WaitFor("pong 1\n"));
        size_t from = s.Output().size();
        s.Send("go");
        s.Send("ping 2");
        ASSERT_TRUE(s.WaitFor("pong 2\n", WAIT_MS));
        std::string out = s.Since(from);
        out.erase(out.find("pong 2\n") + 7);  // the next prompt may follow
        // Drop console prompts for the comparison.
        for (size_t at; (at = out.find("\ntolvane> ")) != std::string::npos;) out.erase(at, 10);
        if (out.rfind("tolvane> ", 0) == 0) out.erase(0, 9);
        EXPECT_EQ(out, std::string(mode.expected) + "pong 2\n") << mode.xboard << mode.post;
    }
}

}  // namespace
