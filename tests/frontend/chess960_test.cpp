// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Chess960 end to end: xboard's "variant fischerandom" with setboard in both
// FEN forms and castling in and out, UCI's UCI_Chess960 with castling as the
// king taking its own rook, "go perft", and perft on the command line, with
// both searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

// King f1 and rooks b1 and g1 (the king and its king-side rook swap squares
// when it castles short), in both FEN forms.
constexpr const char* SWAP_XFEN = "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w KQkq - 0 1";
constexpr const char* SWAP_SHREDDER = "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w GBgb - 0 1";
// Castling short (king f1 to g1, rook h1 to f1) mates at once, and is the
// only mate: the searches must find it and write it.
constexpr const char* CASTLE_MATES = "4rkr1/4p1p1/8/8/8/1B6/8/5K1R w K - 0 1";

class XBoard960 : public ::testing::Test {
protected:
    void SetUp() override {
        s.SetProgram(TOLVANE_DATADIR_BINARY);
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(s.WaitFor("# Opening book"));
        s.Send("xboard");
        s.Send("protover 2");
        ASSERT_TRUE(s.WaitFor("feature colors=0 done=1\n")) << s.Output();
    }
    std::string Ask(const std::string& line) { return s.Ask(line); }
    // A new Chess960 game in force mode, as xboard starts one.
    void NewGame(const std::string& fen) {
        EXPECT_EQ(Ask("new"), "");
        EXPECT_EQ(Ask("variant fischerandom"), "");
        EXPECT_EQ(Ask("force"), "");
        EXPECT_EQ(Ask("setboard " + fen), "");
    }
    TolvaneSession s;
};

TEST_F(XBoard960, AnnouncesTheVariant) {
    EXPECT_NE(s.Output().find("feature variants=\"normal,fischerandom\"\n"), std::string::npos) << s.Output();
    EXPECT_EQ(Ask("variant fischerandom"), "");
    EXPECT_EQ(Ask("variant normal"), "");
    EXPECT_EQ(Ask("variant crazyhouse"), "Error (unsupported variant): variant crazyhouse\n");
}

// The FEN comes back in the form it was given; castling is read as O-O,
// O-O-O and the king onto its rook, and the board after it is Chess960's.
TEST_F(XBoard960, SetboardAndCastlingInBothForms) {
    for (const char* fen : {SWAP_XFEN, SWAP_SHREDDER}) {
        SCOPED_TRACE(fen);
        NewGame(fen);
        EXPECT_EQ(Ask("fen"), std::string(fen) + "\n");
        EXPECT_EQ(Ask("O-O"), "");
        const bool shredder = fen == SWAP_SHREDDER;
        EXPECT_EQ(Ask("fen"), std::string("1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3RK1 b ") +
                                  (shredder ? "gb" : "kq") + " - 1 1\n");
        EXPECT_EQ(Ask("O-O-O"), "");
        EXPECT_EQ(Ask("fen"), "2kr2r1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3RK1 w - - 2 2\n");
        EXPECT_EQ(Ask("undo"), "");
        EXPECT_EQ(Ask("f8g8"), "");  // the king onto its own rook
        EXPECT_EQ(Ask("fen"), "1r3rk1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3RK1 w - - 2 2\n");
        EXPECT_EQ(Ask("O-O"), "Illegal move: O-O\n");
        EXPECT_EQ(Ask("undo"), "");
        EXPECT_EQ(Ask("undo"), "");
        EXPECT_EQ(Ask("f1b1"), "");
        EXPECT_EQ(Ask("fen"), std::string("1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/2KR2R1 b ") +
                                  (shredder ? "gb" : "kq") + " - 1 1\n");
    }
    // Castling rights that name no rook, or a king away from its rank, are
    // refused with the reason, and the game stays as it was.
    const std::string before = Ask("fen");
    EXPECT_EQ(Ask("setboard 4k3/8/8/8/8/8/8/R3K2R w KQC - 0 1"),
              "tellusererror Illegal FEN position: 4k3/8/8/8/8/8/8/R3K2R w KQC - 0 1\n"
              "# Illegal FEN: a castling letter names no rook of that colour on its king's rank.\n");
    EXPECT_EQ(Ask("setboard 4k3/8/8/8/8/8/8/RR2K3 w AB - 0 1"),
              "tellusererror Illegal FEN position: 4k3/8/8/8/8/8/8/RR2K3 w AB - 0 1\n"
              "# Illegal FEN: the king does not stand between its castling rooks.\n");
    EXPECT_EQ(Ask("setboard 4k3/8/8/8/8/8/4K3/R6R w K - 0 1"),
              "tellusererror Illegal FEN position: 4k3/8/8/8/8/8/4K3/R6R w K - 0 1\n"
              "# Illegal FEN: a castling right for a king off its first rank.\n");
    EXPECT_EQ(Ask("fen"), before);
}

// Both searches find the castling mate and write it as SAN.
TEST_F(XBoard960, BothSearchesCastle) {
    for (const char* search : {"classic", "strong"}) {
        SCOPED_TRACE(search);
        EXPECT_EQ(Ask(std::string("option Search=") + search), std::string("# Search: ") + search + ".\n");
        NewGame(CASTLE_MATES);
        Ask("sd 4");
        s.SetMark();
        s.Send("go");
        EXPECT_TRUE(s.WaitFor("move O-O#\n")) << s.Output();
        EXPECT_TRUE(s.WaitFor("1-0 {White mates}\n")) << s.Output();
    }
}

// After "variant fischerandom" the game has no position until its setboard:
// go, playother and moves are refused, and nothing is played; the setboard
// (or a new game, or "variant normal") ends the wait.
TEST_F(XBoard960, TheGameWaitsForItsSetboard) {
    EXPECT_EQ(Ask("new"), "");
    EXPECT_EQ(Ask("variant fischerandom"), "");
    EXPECT_EQ(Ask("go"), "Error (fischerandom waits for setboard): go\n");
    EXPECT_EQ(Ask("playother"), "Error (fischerandom waits for setboard): playother\n");
    EXPECT_EQ(Ask("e2e4"), "Illegal move (fischerandom waits for setboard): e2e4\n");
    EXPECT_EQ(Ask("force"), "");
    EXPECT_EQ(Ask("setboard " + std::string(SWAP_XFEN)), "");
    EXPECT_EQ(Ask("h2h3"), "");
    EXPECT_EQ(Ask("fen"), "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N1P/PPPB1PP1/1R3KR1 b KQkq - 0 1\n");
    for (const char* end : {"new", "variant normal"}) {
        EXPECT_EQ(Ask("new"), "");
        EXPECT_EQ(Ask("variant fischerandom"), "");
        EXPECT_EQ(Ask(end), "");
        EXPECT_EQ(Ask("force"), "");
        EXPECT_EQ(Ask("e2e4"), "") << end;
    }
}

// The book is of standard chess: in a Chess960 game it is not used, even
// from the standard array; a new game is standard chess again.
TEST_F(XBoard960, NoBookInChess960) {
    EXPECT_NE(Ask("bk"), "   No book information.\n\n");
    EXPECT_EQ(Ask("variant fischerandom"), "");
    EXPECT_EQ(Ask("bk"), "   No book information.\n\n");
    EXPECT_EQ(Ask("new"), "");
    EXPECT_NE(Ask("bk"), "   No book information.\n\n");
}

// A UCI session past the handshake, reading lines up to a mark.
class Uci960 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Start());
        s.Send("uci");
        ASSERT_TRUE(s.WaitForLine("uciok")) << s.Transcript();
        s.SetMark();
    }
    // The lines a command gives, up to the answer to an "isready" after it.
    std::vector<std::string> Ask(const std::string& line) {
        s.SetMark();
        const size_t from = s.LineMark();
        s.Send(line);
        s.Send("isready");
        auto ready = s.WaitForLine("readyok");
        EXPECT_TRUE(ready) << line << "\n" << s.Transcript();
        if (!ready) return {};
        return std::vector<std::string>(s.Lines().begin() + long(from), s.Lines().begin() + long(*ready));
    }
    // The bestmove line of a search.
    std::string BestMove(const std::string& go) {
        s.SetMark();
        s.Send(go);
        auto best = s.WaitForPrefix("bestmove ");
        EXPECT_TRUE(best) << s.Transcript();
        return best ? s.Lines()[*best] : "";
    }
    TolvaneSession s;
};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

TEST_F(Uci960, OptionAndCastlingAsTheKingTakingItsRook) {
    EXPECT_NE(s.Transcript().find("option name UCI_Chess960 type check default false"), std::string::npos);
    // Off: castling is the king's destination; on: the king onto its rook.
    // Either form is read in both.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        EXPECT_TRUE(Ask(std::string("setoption name UCI_Chess960 value ") + (on ? "true" : "false")).empty());
        for (const char* fen : {SWAP_XFEN, SWAP_SHREDDER}) {
            SCOPED_TRACE(fen);
            EXPECT_TRUE(Ask(std::string("position fen ") + fen).empty());
            const std::vector<std::string> perft = Ask("go perft 1");
            ASSERT_EQ(perft.size(), 36u);
            EXPECT_TRUE(Has(perft, on ? "f1g1: 1" : "f1g1: 1"));  // the same text either way: king and rook swap
            EXPECT_TRUE(Has(perft, on ? "f1b1: 1" : "f1c1: 1"));
            EXPECT_EQ(perft[34], "");
            EXPECT_EQ(perft[35], "Nodes searched: 34");
            for (const char* moves : {"f1g1 f8b8", "f1g1 f8c8"}) {
                EXPECT_TRUE(Ask(std::string("position fen ") + fen + " moves " + moves).empty()) << moves;
                EXPECT_TRUE(Has(Ask("go perft 1"), "g1h1: 1")) << moves;
            }
        }
        // The standard start: e1g1 and e1h1 are both read; what is written
        // follows the option.
        EXPECT_TRUE(Ask("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1 f8c5").empty());
        EXPECT_TRUE(Ask("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5").empty());
        EXPECT_TRUE(Ask("position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5").empty());
        EXPECT_TRUE(Has(Ask("go perft 1"), on ? "e1h1: 1" : "e1g1: 1"));
        EXPECT_EQ(BestMove(std::string("position fen ") + CASTLE_MATES + "\ngo depth 3"),
                  on ? "bestmove f1h1" : "bestmove f1g1");
    }
    // The king onto a rook it has no right to castle with is no move.
    EXPECT_EQ(Ask("position fen 1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w Kkq - 0 1 moves f1b1"),
              std::vector<std::string>{"info string illegal move f1b1, position unchanged"});
}

TEST_F(Uci960, StrongSearchCastles) {
    EXPECT_TRUE(Ask("setoption name UCI_Chess960 value true").empty());
    EXPECT_TRUE(Ask("setoption name Search value strong").empty());
    EXPECT_EQ(BestMove(std::string("position fen ") + CASTLE_MATES + "\ngo depth 3"), "bestmove f1h1");
    // A game with castling on both sides, then a search from it.
    EXPECT_TRUE(Ask(std::string("position fen ") + SWAP_SHREDDER + " moves f1g1 f8b8 a2a3").empty());
    const std::string best = BestMove("go depth 6");
    EXPECT_EQ(best.rfind("bestmove ", 0), 0u);
    EXPECT_NE(best, "bestmove 0000");
}

TEST_F(Uci960, GoPerftAndUnknownWords) {
    EXPECT_TRUE(Ask("position startpos").empty());
    const std::vector<std::string> perft = Ask("go perft 3");
    ASSERT_EQ(perft.size(), 22u);
    EXPECT_EQ(perft[0], "b1a3: 400");  // as Stockfish divides it
    EXPECT_EQ(perft[21], "Nodes searched: 8902");
    for (const char* bad : {"go perft", "go perft 0", "go perft x", "go perft 21", "go perft 2 3"})
        EXPECT_EQ(Ask(bad), std::vector<std::string>{"info string go perft: expected a depth of 1 to 20"}) << bad;
    s.SetMark();
    s.Send("go frobnicate depth 1");
    auto note = s.WaitForLine("info string go: unknown word frobnicate ignored");
    EXPECT_TRUE(note) << s.Transcript();
    EXPECT_TRUE(s.WaitForPrefix("bestmove ")) << s.Transcript();
}

// perft on the command line and at the console take Chess960 positions in
// both forms, with Stockfish's counts (see tests/data/perft960.epd).
TEST(Perft960, CommandLineAndConsole) {
    for (const char* fen : {SWAP_XFEN, SWAP_SHREDDER}) {
        TolvaneSession line;
        ASSERT_TRUE(line.Start({"perft", "3", fen}));
        EXPECT_EQ(line.WaitExit(), 0);
        EXPECT_EQ(line.Output().rfind("Moves: 39162  Time: ", 0), 0u) << line.Output();

        TolvaneSession console;
        ASSERT_TRUE(console.Start());
        console.Send(std::string("setboard ") + fen);
        console.Send("perft 3");
        EXPECT_TRUE(console.WaitFor("Moves: 39162  Time: ")) << console.Output();
        console.Send("quit");
        EXPECT_EQ(console.WaitExit(), 0);
    }
}

}  // namespace
