// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the UCI mode: the real tolvane program is started
// with pipes and spoken to as a UCI GUI does, command by command, option by
// option, and through whole games.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/strength.h"
#include "frontend/uci.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

// The words of a line.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The value after `key` in an info line ("" when the key is missing).
std::string Field(const std::string& line, const std::string& key) {
    const std::vector<std::string> w = Words(line);
    for (size_t i = 0; i + 1 < w.size(); i++)
        if (w[i] == key) return w[i + 1];
    return "";
}

// The moves after "pv" in an info line.
std::vector<std::string> PvMoves(const std::string& line) {
    const std::vector<std::string> w = Words(line);
    auto at = std::find(w.begin(), w.end(), "pv");
    return at == w.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, w.end());
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool IsInfoWithPv(const std::string& s) { return StartsWith(s, "info depth ") && s.find(" pv ") != std::string::npos; }

// A coordinate move read in a position, or false when it is not legal there.
bool ReadMove(Position& pos, const std::string& text, SimpleMove& m) {
    if (text.size() < 4 || text.size() > 5) return false;
    return pos.ReadCoordMove(m, text.c_str()) == OK;
}

// Plays a coordinate move line on a position from a FEN; false at the first
// move that is not legal.
bool PlayLine(Position& pos, const std::string& fen, const std::vector<std::string>& moves) {
    if (fen.empty()) pos.StdStart();
    else if (pos.ReadFromFEN(fen.c_str()) != OK) return false;
    for (const std::string& text : moves) {
        SimpleMove m;
        if (!ReadMove(pos, text, m)) return false;
        pos.DoSimpleMove(m);
    }
    return true;
}

// A session in UCI mode, past the handshake.
class UciSession {
public:
    bool Start(const std::vector<std::string>& args = {}) {
        if (!s.Start(args)) return false;
        s.Send("uci");
        auto ok = s.WaitForLine("uciok");
        if (!ok) return false;
        s.SetMark();
        return true;
    }

    // Sends the line and returns the lines it produced, up to the answer to
    // an "isready" sent after it (for commands that do not search).
    std::vector<std::string> Ask(const std::string& line) {
        s.SetMark();
        const size_t from = s.LineMark();
        s.Send(line);
        s.Send("isready");
        auto ready = s.WaitForLine("readyok");
        EXPECT_TRUE(ready) << "no readyok after " << line << "\n" << s.Transcript();
        if (!ready) return {};
        std::vector<std::string> said(s.Lines().begin() + long(from), s.Lines().begin() + long(*ready));
        s.SetMark();
        return said;
    }

    // During a search that only "stop" ends: "isready" is answered, and no
    // bestmove came before the answer (info lines may).
    bool ReadyWithoutBestMove() {
        s.SetMark();
        const size_t from = s.LineMark();
        s.Send("isready");
        auto ready = s.WaitForLine("readyok");
        EXPECT_TRUE(ready) << "no readyok\n" << s.Transcript();
        if (!ready) return false;
        for (size_t i = from; i < *ready; i++)
            if (StartsWith(s.Lines()[i], "bestmove")) return false;
        s.SetLineMark(*ready + 1);
        return true;
    }

    // Sends a go command and returns its lines up to and including the
    // bestmove line.
    std::vector<std::string> Go(const std::string& go) {
        s.SetMark();
        s.Send(go);
        return UntilBestMove();
    }
    // True when no bestmove line came from line `from` on.
    bool NoBestMoveSince(size_t from) const {
        for (size_t i = from; i < s.Lines().size(); i++)
            if (StartsWith(s.Lines()[i], "bestmove")) return false;
        return true;
    }
    std::vector<std::string> UntilBestMove() {
        const size_t from = s.LineMark();
        auto best = s.WaitForPrefix("bestmove ");
        EXPECT_TRUE(best) << "no bestmove\n" << s.Transcript();
        if (!best) return {};
        std::vector<std::string> said(s.Lines().begin() + long(from), s.Lines().begin() + long(*best) + 1);
        s.SetLineMark(*best + 1);
        return said;
    }

    // True when the move is legal in the engine's current position: a
    // search restricted to it plays it without complaint.
    bool Allows(const std::string& move) {
        const std::vector<std::string> said = Go("go depth 1 searchmoves " + move);
        for (const std::string& l : said)
            if (StartsWith(l, "info string")) return false;
        return !said.empty() && Words(said.back())[1] == move;
    }

    TolvaneSession s;
};

std::string BestMove(const std::vector<std::string>& said) { return said.empty() ? "" : Words(said.back()).at(1); }

std::vector<std::string> InfoStrings(const std::vector<std::string>& said) {
    std::vector<std::string> out;
    for (const std::string& l : said)
        if (StartsWith(l, "info string")) out.push_back(l);
    return out;
}

// ---- The handshake and the choice of protocol

TEST(UciHandshake, IdentifiesItselfListsTheOptionsAndEndsWithUciok) {
    TolvaneSession s;
    ASSERT_TRUE(s.Start());
    s.Send("uci");
    auto ok = s.WaitForLine("uciok");
    ASSERT_TRUE(ok) << s.Transcript();
    std::vector<std::string> said;
    for (size_t i = 0; i < *ok; i++)
        if (StartsWith(s.Lines()[i], "id ") || StartsWith(s.Lines()[i], "option ")) said.push_back(s.Lines()[i]);
    const std::vector<std::string> expected = {
        "id name Tolvane " TOLVANE_VERSION_TEXT,
        "id author the Tolvane developers",
        "option name Hash type spin default 16 min 0 max 65535",
        "option name Clear Hash type button",
        "option name Ponder type check default false",
        "option name OwnBook type check default true",
        "option name BookFile type string default tolvane.tbk",
        "option name PawnHash type spin default 1 min 0 max 4095",
        "option name Futility Pruning type check default false",
        "option name IID type check default true",
        "option name Search type combo default classic var classic var strong",
        "option name Evaluation type combo default network var network var terms",
        "option name EvalFile type string default <built-in>",
        "option name MultiPV type spin default 1 min 1 max 8",
        "option name Threads type spin default 1 min 1 max 256",
        "option name Move Overhead type spin default 30 min 0 max 5000",
        "option name UCI_AnalyseMode type check default false",
        "option name UCI_Chess960 type check default false",
        "option name Skill Level type spin default 20 min 0 max 20",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default " + std::to_string(STRENGTH_TOP_ELO) + " min 800 max " +
            std::to_string(STRENGTH_TOP_ELO),
    };
    EXPECT_EQ(said, expected);
    // The prompt the console printed before the first read ends its line,
    // so "id name" starts a line of its own.
    EXPECT_NE(s.Output().find("\nid name Tolvane"), std::string::npos);
    s.Send("quit");
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST(UciHandshake, OptionDefaultsFollowTheCommandLineSettings) {
    UciSession u;
    ASSERT_TRUE(u.Start({"hash=4", "pawnhash=2", "pruning=on", "useIID=off", "bookfile=my.tbk", "search=strong"}));
    const std::vector<std::string> said = u.Ask("uci");
    auto has = [&](const std::string& l) { return std::find(said.begin(), said.end(), l) != said.end(); };
    EXPECT_TRUE(has("option name Hash type spin default 4 min 0 max 65535"));
    EXPECT_TRUE(has("option name PawnHash type spin default 2 min 0 max 4095"));
    EXPECT_TRUE(has("option name Futility Pruning type check default true"));
    EXPECT_TRUE(has("option name IID type check default false"));
    EXPECT_TRUE(has("option name BookFile type string default my.tbk"));
    EXPECT_TRUE(has("option name Search type combo default strong var classic var strong"));
}

TEST(UciHandshake, OnlyTheFirstCommandChoosesUci) {
    // With a carriage return and blank lines before it, "uci" still counts.
    {
        TolvaneSession s;
        ASSERT_TRUE(s.Start());
        s.SendRaw("\n  \r\nuci\r\n");
        EXPECT_TRUE(s.WaitForLine("uciok")) << s.Transcript();
    }
    // After another command, "uci" is no command of the xboard mode.
    for (const char* first : {"xboard", "post"}) {
        TolvaneSession s;
        ASSERT_TRUE(s.Start());
        s.Send(first);
        s.Send("uci");
        EXPECT_TRUE(s.WaitForLine("Error (unknown command): uci")) << first << "\n" << s.Transcript();
        s.Send("quit");
        EXPECT_EQ(s.WaitExit(), 0);
        for (const std::string& l : s.Lines()) EXPECT_NE(l, "uciok");
    }
}

// ---- Commands that do not search

TEST(UciCommands, IsreadyRegisterStopPonderhitAndUnknownCommandsWhileIdle) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    // Nothing but readyok: these change nothing while no search runs.
    for (const char* line : {"register later", "stop", "ponderhit", "frobnicate 3", "", "   "})
        EXPECT_EQ(u.Ask(line), std::vector<std::string>{}) << line;
    // In debug mode an unknown command is named; a bad debug argument is an error.
    EXPECT_EQ(u.Ask("debug on"), std::vector<std::string>{});
    EXPECT_EQ(u.Ask("frobnicate 3"), std::vector<std::string>{"info string unknown command: frobnicate 3"});
    EXPECT_EQ(u.Ask("debug sideways").size(), 1u);
    EXPECT_EQ(u.Ask("debug off"), std::vector<std::string>{});
    EXPECT_EQ(u.Ask("frobnicate 3"), std::vector<std::string>{});
}

TEST(UciCommands, QuitAndEndOfInputExitZero) {
    {
        UciSession u;
        ASSERT_TRUE(u.Start());
        u.s.Send("quit");
        EXPECT_EQ(u.s.WaitExit(), 0);
    }
    {
        UciSession u;
        ASSERT_TRUE(u.Start());
        u.s.CloseInput();
        EXPECT_EQ(u.s.WaitExit(), 0);
    }
    {
        // A line without its line end is still executed.
        UciSession u;
        ASSERT_TRUE(u.Start());
        u.s.SendRaw("isready");
        u.s.CloseInput();
        EXPECT_EQ(u.s.WaitExit(), 0);
        EXPECT_TRUE(u.s.WaitForLine("readyok", 0));
    }
}

// ---- position

TEST(UciPosition, StartposAndFenWithMovesSetTheGame) {
    struct Case {
        const char* command;
        const char* legalNow;  // a move of the side to move that only this position allows
    } cases[] = {
        {"position startpos", "g1f3"},
        {"position startpos moves e2e4", "e7e5"},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5", "f1e1"},  // castling as the king's move
        {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6"},                   // en passant
        {"position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8n", "g7f8"},         // promotion, lower case
        {"position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q", "g7h6"},
        {"position   fen  4k3/8/8/8/8/8/8/4K2R  w  K  -  0  1   moves  e1g1", "e8d7"},  // any white space
        {"position startpos junk moves d2d4", "d7d5"},                                  // unknown words skipped
    };
    UciSession u;
    ASSERT_TRUE(u.Start());
    for (const Case& c : cases) {
        EXPECT_EQ(u.Ask(c.command), std::vector<std::string>{}) << c.command;
        EXPECT_TRUE(u.Allows(c.legalNow)) << c.command << "\n" << u.s.Transcript();
    }
    // The promotion piece counts: after e7e8q the queen covers f8.
    ASSERT_TRUE(u.Ask("position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q").empty());
    EXPECT_FALSE(u.Allows("g7f8"));
}

TEST(UciPosition, BadInputGetsAnInfoStringAndKeepsTheLastGoodPosition) {
    const char* bad[] = {
        "position startpos moves e2e4 e7e5 e2e4",  // illegal move late in the line
        "position startpos moves e2e5",
        "position startpos moves e2e4 zz",
        "position startpos moves e7e8q",
        "position startpos moves e1g1",  // castling through pieces
        // A fifth character that names no promotion piece.
        "position startpos moves e2e4x",
        "position startpos moves e2e41",
        "position startpos moves e2e4e",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",  // a rank missing
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",                        // no kings
        "position fen",
        "position",
        "position frontpos",
    };
    UciSession u;
    ASSERT_TRUE(u.Start());
    ASSERT_TRUE(u.Ask("position startpos moves g1f3 g8f6").empty());
    for (const char* line : bad) {
        const std::vector<std::string> said = u.Ask(line);
        ASSERT_EQ(said.size(), 1u) << line;
        EXPECT_TRUE(StartsWith(said[0], "info string ")) << said[0];
        EXPECT_NE(said[0].find("position unchanged"), std::string::npos) << said[0];
        // Still White to move after 1.Nf3 Nf6: the knight can go back.
        EXPECT_TRUE(u.Allows("f3g1")) << line;
    }
}

// ---- go and its limits

TEST(UciGo, DepthLimitAndTheInfoLines) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    u.Ask("position startpos moves e2e4 e7e5");
    const std::vector<std::string> said = u.Go("go depth 5");
    int lastDepth = 0;
    size_t infos = 0;
    for (const std::string& l : said) {
        if (!IsInfoWithPv(l)) continue;
        infos++;
        // info depth D score cp X [bound] time T nodes N nps N hashfull H pv ...
        const std::vector<std::string> w = Words(l);
        ASSERT_GE(w.size(), 15u) << l;
        EXPECT_EQ(w[3], "score");
        EXPECT_TRUE(w[4] == "cp" || w[4] == "mate") << l;
        size_t i = 6;
        if (w[i] == "lowerbound" || w[i] == "upperbound") i++;
        const std::vector<std::string> keys = {"time", "nodes", "nps", "hashfull", "pv"};
        for (size_t k = 0; k < keys.size(); k++, i += 2) EXPECT_EQ(w[i], keys[k]) << l;
        lastDepth = std::stoi(w[2]);
        // The line is legal move by move from the root.
        Position pos;
        std::vector<std::string> line = {"e2e4", "e7e5"};
        for (const std::string& m : PvMoves(l)) line.push_back(m);
        EXPECT_TRUE(PlayLine(pos, "", line)) << l;
    }
    EXPECT_GE(infos, 5u);
    EXPECT_EQ(lastDepth, 5);
    // The totals come last before the move; the move and the reply are legal.
    ASSERT_GE(said.size(), 2u);
    EXPECT_TRUE(StartsWith(said[said.size() - 2], "info time ")) << said[said.size() - 2];
    const std::vector<std::string> best = Words(said.back());
    ASSERT_EQ(best.size(), 4u) << said.back();
    EXPECT_EQ(best[2], "ponder");
    Position pos;
    EXPECT_TRUE(PlayLine(pos, "", {"e2e4", "e7e5", best[1], best[3]})) << said.back();
}

TEST(UciGo, NodeLimitStopsTheSearchAtTheCount) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    u.Ask("position startpos");
    for (uint64_t limit : {3000u, 20000u}) {
        const std::vector<std::string> said = u.Go("go nodes " + std::to_string(limit));
        ASSERT_GE(said.size(), 2u);
        const uint64_t nodes = std::stoull(Field(said[said.size() - 2], "nodes"));
        // The count is reached, and only the nodes of the unwinding come after it.
        EXPECT_GE(nodes, limit);
        EXPECT_LE(nodes, limit + 100);
    }
}

TEST(UciGo, MateScoresInMovesAndTheMateLimit) {
    struct Case {
        const char* fen;
        const char* go;
        const char* score;  // the score of the last info line
        const char* best;
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", "go depth 3", "mate 1", "b1b7"},
        {"k7/8/2K5/8/8/8/8/6R1 w - - 0 1", "go mate 2", "mate 2", "c6b6"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "go depth 3 searchmoves a8b8", "mate -1", "a8b8"},
    };
    UciSession u;
    ASSERT_TRUE(u.Start());
    for (const Case& c : cases) {
        u.Ask(std::string("position fen ") + c.fen);
        const std::vector<std::string> said = u.Go(c.go);
        std::string last;
        for (const std::string& l : said)
            if (IsInfoWithPv(l)) last = l;
        const std::vector<std::string> w = Words(last);
        ASSERT_GE(w.size(), 6u) << c.fen << "\n" << u.s.Transcript();
        EXPECT_EQ(w[4] + " " + w[5], c.score) << last;
        EXPECT_EQ(BestMove(said), c.best);
    }
}

TEST(UciGo, ClockBudgetsAreTheXboardBudgets) {
    // The budgets of the xboard clock's examples, from UCI's milliseconds,
    // each in a new game (the largest clock of a game stands in for the
    // base time the reserve comes from); "debug on" prints them, and "stop"
    // ends each search at once. The move overhead is 30 ms; a fixed time per
    // move is spent whole but for it.
    struct Case {
        const char* position;
        const char* go;
        const char* budget;
    } cases[] = {
        {"startpos", "go wtime 300000 btime 5 movestogo 40", "search time 7124 ms (shortest 1781, longest 28496)"},
        {"startpos", "go wtime 300000 btime 5 movestogo 1", "search time 284970 ms (shortest 71242, longest 284970)"},
        {"startpos", "go wtime 30000 btime 30000 winc 2000 binc 2000",
         "search time 2949 ms (shortest 737, longest 11796)"},
        // The increment is not spent before it comes: 0.5 s stays.
        {"startpos", "go wtime 1000 btime 1000 winc 5000 binc 5000", "search time 470 ms (shortest 117, longest 470)"},
        {"startpos", "go wtime 10000 btime 10000 winc 100 binc 100", "search time 415 ms (shortest 103, longest 1660)"},
        {"startpos", "go wtime 60000 btime 1", "search time 1899 ms (shortest 474, longest 7596)"},
        {"startpos moves e2e4", "go wtime 1 btime 60000", "search time 1899 ms (shortest 474, longest 7596)"},
        {"startpos", "go movetime 5000", "search time 4970 ms (shortest 4970, longest 4970)"},
        {"startpos", "go movetime 150 wtime 60000", "search time 120 ms (shortest 120, longest 120)"},
        {"startpos", "go wtime -500 btime 1000", "search time 10 ms (shortest 10, longest 10)"},
        {"startpos", "go depth 2", "search time 1073741824 ms (shortest 1073741824, longest 1073741824)"},
    };
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    u.Ask("debug on");
    for (const Case& c : cases) {
        u.Ask("ucinewgame");
        u.Ask(std::string("position ") + c.position);
        u.s.SetMark();
        u.s.Send(c.go);
        auto line = u.s.WaitForPrefix("info string search time");
        ASSERT_TRUE(line) << c.go << "\n" << u.s.Transcript();
        EXPECT_EQ(u.s.Lines()[*line], std::string("info string ") + c.budget) << c.go;
        u.s.Send("stop");
        const std::vector<std::string> said = u.UntilBestMove();
        ASSERT_FALSE(said.empty());
    }
}

TEST(UciGo, SearchmovesRestrictTheRootMoves) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    u.Ask("position startpos");
    std::vector<std::string> said = u.Go("go depth 4 searchmoves a2a3 h2h3");
    EXPECT_TRUE(InfoStrings(said).empty());
    const std::set<std::string> allowed = {"a2a3", "h2h3"};
    for (const std::string& l : said)
        if (IsInfoWithPv(l)) {
            EXPECT_EQ(allowed.count(PvMoves(l).at(0)), 1u) << l;
        }
    EXPECT_EQ(allowed.count(BestMove(said)), 1u);

    // A word that is no legal move is named and skipped; with none left,
    // every move is searched. Limits after the list still count.
    said = u.Go("go searchmoves e2e5 b1c3 depth 2");
    ASSERT_EQ(InfoStrings(said).size(), 1u);
    EXPECT_EQ(BestMove(said), "b1c3");
    said = u.Go("go searchmoves e2e4x b1c3 depth 2");
    ASSERT_EQ(InfoStrings(said).size(), 1u) << "e2e4x is no move";
    EXPECT_EQ(BestMove(said), "b1c3");
    said = u.Go("go depth 1 searchmoves e2e5");
    EXPECT_EQ(InfoStrings(said).size(), 2u);
    Position pos;
    EXPECT_TRUE(PlayLine(pos, "", {BestMove(said)}));
}

TEST(UciGo, NoLegalMoveGivesBestmove0000) {
    struct Case {
        const char* fen;
        const char* score;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},  // checkmated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},    // stalemate
    };
    UciSession u;
    ASSERT_TRUE(u.Start());
    for (const Case& c : cases) {
        u.Ask(std::string("position fen ") + c.fen);
        EXPECT_EQ(u.Go("go wtime 1000 btime 1000"), (std::vector<std::string>{c.score, "bestmove 0000"}));
        // An infinite search gives its answer only after "stop".
        u.s.SetMark();
        const size_t from = u.s.LineMark();
        u.s.Send("go infinite");
        u.s.Send("isready");
        ASSERT_TRUE(u.s.WaitForLine("readyok"));
        EXPECT_TRUE(u.NoBestMoveSince(from));
        u.s.Send("stop");
        EXPECT_EQ(u.UntilBestMove().back(), "bestmove 0000");
    }
}

TEST(UciGo, NoResignationDrawOfferOrResultInUciMode) {
    // A queen down and mated soon: the xboard mode would resign here.
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("position fen 4k3/8/8/8/8/8/q7/4K3 w - - 0 1");
    std::vector<std::string> said = u.Go("go depth 4");
    // A drawn position: no draw offer, no result either.
    u.Ask("position fen 4k3/8/8/8/8/8/8/4KB2 w - - 0 1");
    for (const std::string& l : u.Go("go depth 4")) said.push_back(l);
    for (const std::string& l : said) {
        EXPECT_TRUE(StartsWith(l, "info ") || StartsWith(l, "bestmove ")) << l;
        EXPECT_EQ(l.find("resign"), std::string::npos) << l;
        EXPECT_EQ(l.find("draw"), std::string::npos) << l;
    }
}

// ---- Node totals, in process

// Totals past 2^32, of the main thread and a helper together, print whole in
// the root line and in the totals line.
TEST(UciInfo, NodeTotalsAboveThirtyTwoBitsPrintWhole) {
    Engine engine;
    engine.SetThreads(2);
    ASSERT_EQ(engine.NumWorkers(), 2u);
    engine.Worker().nodeCount = 3000000000u;
    engine.Worker(1).publishedNodes.store(2000000007u);
    PVLine line{};
    ASSERT_EQ(engine.GamePosition().ReadCoordMove(line.moves[0], "e2e4"), OK);
    line.length = 1;
    testing::internal::CaptureStdout();
    uciReportLine(&engine, 5, 12, SCORE_EXACT, 1, line);
    uciReportTotals(engine);
    std::istringstream out(testing::internal::GetCapturedStdout());
    std::string root, totals;
    std::getline(out, root);
    std::getline(out, totals);
    EXPECT_TRUE(StartsWith(root, "info depth 5 score cp 12 ")) << root;
    EXPECT_EQ(Field(root, "nodes"), "5000000007") << root;
    EXPECT_EQ(PvMoves(root), std::vector<std::string>{"e2e4"}) << root;
    EXPECT_TRUE(StartsWith(totals, "info time ")) << totals;
    EXPECT_EQ(Field(totals, "nodes"), "5000000007") << totals;
}

// ---- Searches that only "stop" or "ponderhit" end

TEST(UciSearch, InfiniteSearchAnswersIsreadyAndEndsOnlyAtStop) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("position startpos");
    u.s.SetMark();
    u.s.Send("go infinite");
    // The search is on: iterations report, "isready" is answered at once.
    ASSERT_TRUE(u.s.WaitForPrefix("info depth 3 "));
    u.s.Send("isready");
    auto ready = u.s.WaitForLine("readyok");
    ASSERT_TRUE(ready) << u.s.Transcript();
    EXPECT_TRUE(u.NoBestMoveSince(u.s.LineMark()));
    u.s.Send("stop");
    const std::vector<std::string> said = u.UntilBestMove();
    Position pos;
    EXPECT_TRUE(PlayLine(pos, "", {BestMove(said)}));

    // A search that ends by itself (a mate at depth 5 ends it) still waits for "stop".
    u.Ask("position fen k7/8/2K5/8/8/8/8/1Q6 w - - 0 1");
    u.s.SetMark();
    u.s.Send("go infinite");
    ASSERT_TRUE(u.s.WaitForPrefix("info depth 5 "));  // a mate at depth 5 ends the search
    EXPECT_TRUE(u.ReadyWithoutBestMove());
    u.s.Send("stop");
    EXPECT_EQ(u.UntilBestMove().back(), "bestmove b1b7");
}

TEST(UciSearch, PonderhitTurnsPonderingIntoTheNormalSearch) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    u.Ask("debug on");
    u.Ask("position startpos moves e2e4 e7e5 g1f3");
    u.s.SetMark();
    u.s.Send("go ponder wtime 60000 btime 30000");
    ASSERT_TRUE(u.s.WaitForPrefix("info depth 3 "));
    // While pondering there is no budget and no move.
    EXPECT_TRUE(u.ReadyWithoutBestMove());
    EXPECT_TRUE(u.NoBestMoveSince(0));
    for (size_t i = 0; i < u.s.Lines().size(); i++)
        EXPECT_FALSE(StartsWith(u.s.Lines()[i], "info string search time")) << u.s.Lines()[i];
    // At the hit Black's clock is budgeted and the search ends by itself.
    u.s.Send("ponderhit");
    auto budget = u.s.WaitForPrefix("info string search time");
    ASSERT_TRUE(budget) << u.s.Transcript();
    EXPECT_EQ(u.s.Lines()[*budget], "info string search time 949 ms (shortest 237, longest 3796)");
    const std::vector<std::string> said = u.UntilBestMove();
    Position pos;
    EXPECT_TRUE(PlayLine(pos, "", {"e2e4", "e7e5", "g1f3", BestMove(said)}));

    // A miss: the GUI stops the pondering and gets a (legal) move it ignores.
    u.s.SetMark();
    u.s.Send("go ponder wtime 60000 btime 30000");
    ASSERT_TRUE(u.s.WaitForPrefix("info depth 2 "));
    u.s.Send("stop");
    EXPECT_FALSE(u.UntilBestMove().empty());
    EXPECT_TRUE(u.Ask("isready").empty());
}

TEST(UciSearch, LinesDuringASearchWaitForItsEndOrEndAnInfiniteOne) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    // All at once, as a script sends them: the depth-5 search runs to its
    // end, then the next position is set and searched.
    u.s.SetMark();
    u.s.SendRaw("position startpos\ngo depth 5\nposition startpos moves e2e4\ngo depth 1 searchmoves e7e5\n");
    std::vector<std::string> first = u.UntilBestMove();
    std::string lastInfo;
    for (const std::string& l : first)
        if (IsInfoWithPv(l)) lastInfo = l;
    EXPECT_EQ(Field(lastInfo, "depth"), "5") << u.s.Transcript();
    EXPECT_EQ(BestMove(u.UntilBestMove()), "e7e5");

    // An infinite search that the GUI forgets to stop ends at the next position.
    u.s.SetMark();
    u.s.Send("go infinite");
    ASSERT_TRUE(u.s.WaitForPrefix("info depth 2 "));
    u.s.Send("position startpos moves d2d4");
    u.s.Send("go depth 1 searchmoves d7d5");
    EXPECT_FALSE(u.UntilBestMove().empty());
    EXPECT_EQ(BestMove(u.UntilBestMove()), "d7d5");
}

TEST(UciSearch, EndOfInputDuringASearch) {
    // A search with a limit of its own finishes and gives its move.
    {
        UciSession u;
        ASSERT_TRUE(u.Start());
        u.s.SendRaw("setoption name OwnBook value false\nposition startpos\ngo depth 5\n");
        u.s.CloseInput();
        EXPECT_EQ(u.s.WaitExit(), 0);
        std::string lastInfo;
        for (const std::string& l : u.s.Lines())
            if (IsInfoWithPv(l)) lastInfo = l;
        EXPECT_EQ(Field(lastInfo, "depth"), "5");
        EXPECT_TRUE(StartsWith(u.s.Lines().back(), "bestmove "));
    }
    // An infinite one ends with its move.
    {
        UciSession u;
        ASSERT_TRUE(u.Start());
        u.s.Send("go infinite");
        ASSERT_TRUE(u.s.WaitForPrefix("info depth 2 "));
        u.s.CloseInput();
        EXPECT_EQ(u.s.WaitExit(), 0);
        EXPECT_TRUE(StartsWith(u.s.Lines().back(), "bestmove ")) << u.s.Transcript();
    }
    // "quit" during a search ends the program at once.
    {
        UciSession u;
        ASSERT_TRUE(u.Start());
        u.s.Send("go infinite");
        ASSERT_TRUE(u.s.WaitForPrefix("info depth 2 "));
        u.s.Send("quit");
        EXPECT_EQ(u.s.WaitExit(), 0);
    }
}

// Once input has ended nobody can send "stop": every search that would wait
// for it (infinite, pondering, without any limit, a mate or depth beyond the
// deepest search, a keyword without its number) ends with its move, also
// one that only starts from a line read before the end, and the program
// exits 0. One with a limit of its own finishes first.
TEST(UciSearch, EveryOpenEndedSearchEndsAtTheEndOfInput) {
    const struct {
        const char* script;
        size_t bestMoves;
    } cases[] = {
        {"go depth 3\ngo infinite\n", 2},
        {"go\n", 1},
        {"go mate 252\n", 1},
        {"go depth 40\n", 1},
        {"go ponder\n", 1},
        {"go ponder wtime 60000 btime 60000\nponderhit\n", 1},
        {"go binc\n", 1},
        {"go infinite\ngo\n", 2},
        {"go movetime 50\ngo nodes 5000\n", 2},
    };
    for (const auto& c : cases) {
        UciSession u;
        ASSERT_TRUE(u.Start({"bookfile=none"}));
        u.s.SendRaw(std::string("position startpos moves e2e4\n") + c.script);
        u.s.CloseInput();
        EXPECT_EQ(u.s.WaitExit(), 0) << c.script;
        Position afterE4;
        afterE4.StdStart();
        SimpleMove m;
        ASSERT_EQ(afterE4.ReadCoordMove(m, "e2e4"), OK);
        afterE4.DoSimpleMove(m);
        size_t bestMoves = 0;
        for (const std::string& l : u.s.Lines())
            if (StartsWith(l, "bestmove ")) {
                bestMoves++;
                EXPECT_EQ(afterE4.ReadCoordMove(m, Words(l).at(1).c_str()), OK) << c.script << l;
            }
        EXPECT_EQ(bestMoves, c.bestMoves) << c.script << u.s.Transcript();
    }
}

// ---- Options

// The total node count of a fresh depth-limited search of a middlegame position.
uint64_t FreshSearchNodes(UciSession& u, const std::string& go = "go depth 6") {
    u.Ask("ucinewgame");
    u.Ask("position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    const std::vector<std::string> said = u.Go(go);
    return said.size() >= 2 ? std::stoull(Field(said[said.size() - 2], "nodes")) : 0;
}

TEST(UciOptions, SetoptionNamesIgnoreCaseAndBadValuesAreRefused) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    const char* good[] = {
        "setoption name Hash value 8",
        "setoption name hash value 0",
        "setoption name HASH value 1",
        "setoption name Clear Hash",
        "setoption name clear   hash",
        "setoption name Ponder value true",
        "setoption name OwnBook value FALSE",
        "setoption name PawnHash value 2",
        "setoption name futility pruning value true",
        "setoption name IID value false",
        "setoption name MultiPV value 8",
        "setoption name MultiPV value 1",
        "setoption name threads value 3",
        "setoption name move overhead value 250",
        "setoption name UCI_AnalyseMode value true",
    };
    for (const char* line : good) EXPECT_EQ(u.Ask(line), std::vector<std::string>{}) << line;
    // The options of the level each answer with the level in force.
    const char* levels[] = {
        "setoption name uci_limitstrength value true", "setoption name UCI_Elo value 800",
        "setoption name UCI_Elo value 1234",           "setoption name skill level value 0",
        "setoption name Skill Level value 7",
    };
    for (const char* line : levels) {
        const std::vector<std::string> said = u.Ask(line);
        ASSERT_EQ(said.size(), 1u) << line;
        EXPECT_TRUE(StartsWith(said[0], "info string Strength: ")) << said[0];
    }
    const char* bad[] = {
        "setoption name Hash value -1",
        "setoption name Hash value lots",
        "setoption name Hash value 0x10",
        "setoption name Hash value 16abc",
        "setoption name Hash",
        "setoption name Ponder value maybe",
        "setoption name MultiPV value 0",
        "setoption name MultiPV value 9",
        "setoption name PawnHash value -1",
        "setoption name Threads value 0",
        "setoption name Threads value four",
        "setoption name Move Overhead value -5",
        "setoption name Move Overhead value 5001",
        "setoption name UCI_LimitStrength value maybe",
        "setoption name UCI_Elo value -800",
        "setoption name UCI_Elo value 1900x",
        "setoption name Skill Level value -1",
        "setoption name",
        "setoption Hash 8",
    };
    for (const char* line : bad) {
        const std::vector<std::string> said = u.Ask(line);
        ASSERT_EQ(said.size(), 1u) << line;
        EXPECT_TRUE(StartsWith(said[0], "info string setoption: ")) << said[0];
    }
    // The values set are the defaults "uci" shows now, the level's options
    // showing the level in force; the refused ones changed nothing.
    const std::vector<std::string> said = u.Ask("uci");
    for (const std::string& line : std::vector<std::string>{
             "option name Hash type spin default 1 min 0 max 65535", "option name Ponder type check default true",
             "option name OwnBook type check default false", "option name PawnHash type spin default 2 min 0 max 4095",
             "option name Futility Pruning type check default true", "option name IID type check default false",
             "option name MultiPV type spin default 1 min 1 max 8",
             "option name Threads type spin default 3 min 1 max 256",
             "option name Move Overhead type spin default 250 min 0 max 5000",
             "option name UCI_AnalyseMode type check default true",
             "option name UCI_LimitStrength type check default true",
             "option name UCI_Elo type spin default " + std::to_string(skillLevelElo(7)) + " min 800 max " +
                 std::to_string(STRENGTH_TOP_ELO),
             "option name Skill Level type spin default 7 min 0 max 20"})
        EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
}

TEST(UciOptions, PruningIidHashAndClearHashChangeTheSearch) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    const uint64_t plain = FreshSearchNodes(u);
    ASSERT_GT(plain, 0u);
    EXPECT_EQ(FreshSearchNodes(u), plain);  // a new game searches the same tree again

    u.Ask("setoption name Futility Pruning value true");
    const uint64_t pruned = FreshSearchNodes(u);
    EXPECT_NE(pruned, plain);
    u.Ask("setoption name Futility Pruning value false");
    u.Ask("setoption name IID value false");
    EXPECT_NE(FreshSearchNodes(u), plain);
    u.Ask("setoption name IID value true");
    EXPECT_EQ(FreshSearchNodes(u), plain);

    // A table too small for the tree changes it; back to the old size, the old tree.
    u.Ask("setoption name Hash value 0");
    EXPECT_NE(FreshSearchNodes(u), plain);
    u.Ask("setoption name Hash value 16");
    EXPECT_EQ(FreshSearchNodes(u), plain);

    // The table remembers the last search, unless it is cleared.
    const std::string fen = "position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
    u.Ask(fen);
    std::vector<std::string> again = u.Go("go depth 6");
    EXPECT_LT(std::stoull(Field(again[again.size() - 2], "nodes")), plain);
    u.Ask("setoption name Clear Hash");
    u.Ask(fen);
    again = u.Go("go depth 6");
    EXPECT_EQ(std::stoull(Field(again[again.size() - 2], "nodes")), plain);
}

TEST(UciOptions, MultiPVReportsEachOfTheBestMovesOnItsOwnLine) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name MultiPV value 3");
    u.Ask("position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    const std::vector<std::string> said = u.Go("go depth 4");
    std::map<int, std::vector<std::pair<int, std::string>>> byDepth;  // depth: (multipv, first move)
    std::map<int, std::vector<int>> scores;
    for (const std::string& l : said) {
        if (!IsInfoWithPv(l)) continue;
        byDepth[std::stoi(Field(l, "depth"))].push_back({std::stoi(Field(l, "multipv")), PvMoves(l).at(0)});
        if (Field(l, "score") == "cp") scores[std::stoi(Field(l, "depth"))].push_back(std::stoi(Field(l, "cp")));
    }
    ASSERT_EQ(byDepth.size(), 4u) << u.s.Transcript();
    for (const auto& [depth, lines] : byDepth) {
        ASSERT_EQ(lines.size(), 3u) << depth;
        std::set<std::string> moves;
        for (size_t k = 0; k < 3; k++) {
            EXPECT_EQ(lines[k].first, int(k + 1));
            moves.insert(lines[k].second);
        }
        EXPECT_EQ(moves.size(), 3u) << "three different root moves at depth " << depth;
        const std::vector<int>& s = scores[depth];
        EXPECT_TRUE(std::is_sorted(s.rbegin(), s.rend())) << "best line first at depth " << depth;
    }
    // The move played is the best line's.
    EXPECT_EQ(BestMove(said), byDepth[4][0].second);

    // MultiPV 1 is the plain search: the same tree as a session that never changed it.
    u.Ask("setoption name MultiPV value 1");
    const uint64_t single = FreshSearchNodes(u);
    UciSession fresh;
    ASSERT_TRUE(fresh.Start());
    EXPECT_EQ(FreshSearchNodes(fresh), single);
}

// A book of one line, 1.e4 e5 2.Nf3, made by the engine's own book maker.
std::string MakeBook() {
    TolvaneSession maker;
    if (!maker.Start()) return "";
    maker.WriteFile("line.txt", "10 1.e4\n10 1.e4 e5\n10 1.e4 e5 2.Nf3\n");
    maker.Send("makebook line.txt");
    if (!maker.WaitFor("# Wrote ")) return "";
    maker.Send("quit");
    maker.WaitExit();
    return maker.ReadFile("line.tbk");
}

TEST(UciOptions, OwnBookBookFileAndAnalyseMode) {
    const std::string book = MakeBook();
    ASSERT_FALSE(book.empty());
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.s.WriteFile("line.tbk", book);
    EXPECT_EQ(u.Ask("setoption name BookFile value line.tbk"),
              std::vector<std::string>{"info string opening book (line.tbk): 3 positions"});
    u.Ask("position startpos");
    // The book move is played at once, said so, with the book's reply to ponder on.
    EXPECT_EQ(u.Go("go wtime 60000 btime 60000"),
              (std::vector<std::string>{"info string book move e2e4", "bestmove e2e4 ponder e7e5"}));
    u.Ask("position startpos moves e2e4 e7e5");
    EXPECT_EQ(u.Go("go depth 3"), (std::vector<std::string>{"info string book move g1f3", "bestmove g1f3"}));
    // Without OwnBook, or in analysis, the engine searches.
    for (const char* off : {"setoption name OwnBook value false", "setoption name UCI_AnalyseMode value true"}) {
        u.Ask("setoption name OwnBook value true");
        u.Ask("setoption name UCI_AnalyseMode value false");
        u.Ask(off);
        u.Ask("position startpos");
        const std::vector<std::string> said = u.Go("go depth 3");
        EXPECT_TRUE(InfoStrings(said).empty()) << off;
        EXPECT_TRUE(IsInfoWithPv(said.front())) << off;
    }
    // The same name again keeps the book; a file that is not there, or not
    // a sound book, leaves the book in use as it was; an empty name switches
    // the book off.
    u.s.WriteFile("line.tbk", "");
    EXPECT_EQ(u.Ask("setoption name BookFile value line.tbk"),
              std::vector<std::string>{"info string opening book (line.tbk): 3 positions"});
    u.Ask("setoption name UCI_AnalyseMode value false");
    u.s.WriteFile("cut.tbk", book.substr(0, book.size() - 3));
    EXPECT_EQ(u.Ask("setoption name BookFile value no such.tbk"),
              std::vector<std::string>{"info string opening book no such.tbk not loaded (the file cannot be opened); 3 "
                                       "positions of line.tbk stay in use"});
    EXPECT_EQ(u.Ask("setoption name BookFile value cut.tbk"),
              std::vector<std::string>{"info string opening book cut.tbk not loaded (the file has corrupt data); 3 "
                                       "positions of line.tbk stay in use"});
    u.Ask("position startpos");
    EXPECT_EQ(InfoStrings(u.Go("go depth 2")), std::vector<std::string>{"info string book move e2e4"});
    EXPECT_EQ(u.Ask("setoption name BookFile value <empty>"),
              std::vector<std::string>{"info string opening book (): 0 positions"});
    EXPECT_TRUE(InfoStrings(u.Go("go depth 2")).empty());
}

TEST(UciOptions, UcinewgameStartsFromTheStartingPosition) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    ASSERT_TRUE(u.Allows("e1g1"));
    EXPECT_TRUE(u.Ask("ucinewgame").empty());
    EXPECT_TRUE(u.Allows("b1c3"));
}

// ---- Play at a chosen strength

// A middle-game position where every level has a real choice.
constexpr const char* LEVEL_FEN = "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9";

// The nodes a search visits past its node budget: those of the unwinding.
constexpr uint64_t UNWINDING_NODES = 100;

// The node total of the search that ended with the bestmove line.
uint64_t SearchNodes(const std::vector<std::string>& said) {
    for (auto l = said.rbegin(); l != said.rend(); ++l)
        if (StartsWith(*l, "info time ")) return std::stoull(Field(*l, "nodes"));
    return 0;
}

// Each way of choosing a level limits the search of a move to the level's
// node budget, on a clock that would give a full-strength search many
// seconds (longer than the tests wait): the move comes at once and it is
// legal. Without a limit a search of six plies takes more than the weak
// levels' whole budgets.
TEST(UciStrength, ALimitedSearchStaysWithinTheLevelsBudget) {
    struct Case {
        std::vector<std::string> options;
        uint32_t elo;
    };
    const Case cases[] = {
        {{"UCI_LimitStrength value true", "UCI_Elo value 800"}, 800},
        {{"UCI_LimitStrength value true", "UCI_Elo value 1400"}, 1400},
        {{"UCI_Elo value 1850", "UCI_LimitStrength value true"}, 1850},
        {{"Skill Level value 0"}, 800},
        {{"Skill Level value 10"}, skillLevelElo(10)},
        // The last one set wins: UCI_Elo while UCI_LimitStrength is on, or
        // when it is turned on, and the skill level when it comes last.
        {{"Skill Level value 0", "UCI_Elo value 1400"}, 1400},
        {{"UCI_LimitStrength value true", "UCI_Elo value 1400", "Skill Level value 0"}, 800},
        {{"UCI_LimitStrength value true", "Skill Level value 0", "UCI_Elo value 1400"}, 1400},
    };
    for (const Case& c : cases) {
        UciSession u;
        ASSERT_TRUE(u.Start());
        u.Ask("setoption name OwnBook value false");
        std::vector<std::string> confirmed;
        for (const std::string& option : c.options) confirmed = u.Ask("setoption name " + option);
        ASSERT_FALSE(confirmed.empty());
        EXPECT_TRUE(StartsWith(confirmed.back(), "info string Strength: " + std::to_string(c.elo) + " Elo"))
            << confirmed.back();
        u.Ask(std::string("position fen ") + LEVEL_FEN);
        const std::vector<std::string> said = u.Go("go wtime 600000 btime 600000 winc 5000 binc 5000");
        const uint64_t nodes = SearchNodes(said);
        EXPECT_GT(nodes, 0u) << c.elo;
        EXPECT_LE(nodes, strengthLevel(c.elo).nodes + UNWINDING_NODES) << c.elo;
        Position pos;
        EXPECT_TRUE(PlayLine(pos, LEVEL_FEN, {BestMove(said)})) << c.elo;
        EXPECT_TRUE(InfoStrings(said).empty()) << c.elo;
    }
    UciSession full;
    ASSERT_TRUE(full.Start());
    full.Ask("setoption name OwnBook value false");
    full.Ask("setoption name UCI_LimitStrength value false");
    full.Ask(std::string("position fen ") + LEVEL_FEN);
    const uint64_t unlimited = SearchNodes(full.Go("go depth 6"));
    for (uint32_t elo : {800u, 1400u}) EXPECT_GT(unlimited, strengthLevel(elo).nodes + UNWINDING_NODES) << elo;
}

// Analysis ignores the level and says so: an infinite search and the
// analysis mode search past the budget, and stop still ends them.
TEST(UciStrength, AnalysisRunsAtFullStrength) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    u.Ask("setoption name UCI_LimitStrength value true");
    u.Ask("setoption name UCI_Elo value 800");
    u.Ask(std::string("position fen ") + LEVEL_FEN);
    const uint64_t budget = strengthLevel(800).nodes;
    const std::string note = "info string analysis at full strength: the strength setting (800 Elo) limits play only";
    for (const char* go : {"go infinite", "go depth 7"}) {
        if (std::string(go) == "go depth 7") u.Ask("setoption name UCI_AnalyseMode value true");
        u.s.SetMark();
        u.s.Send(go);
        ASSERT_TRUE(u.s.WaitForLine(note)) << go << "\n" << u.s.Transcript();
        auto deep = u.s.WaitForLine(
            [&](const std::string& l) { return IsInfoWithPv(l) && std::stoull(Field(l, "nodes")) > budget; });
        ASSERT_TRUE(deep) << go << "\n" << u.s.Transcript();
        u.s.Send("stop");
        EXPECT_FALSE(u.UntilBestMove().empty()) << go;
    }
}

// A level ponders and uses several threads: the pondering search ends at
// the budget and waits; at the hit the move comes; a miss is stopped.
TEST(UciStrength, PonderingAndThreadsAtALevel) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    for (const char* option : {"OwnBook value false", "Threads value 2", "Ponder value true", "UCI_Elo value 1700",
                               "UCI_LimitStrength value true"})
        u.Ask(std::string("setoption name ") + option);
    const std::vector<std::string> game = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"};
    std::vector<std::string> moves;
    for (const std::string& m : game) {
        moves.push_back(m);
        std::string position = "position startpos moves";
        for (const std::string& played : moves) position += " " + played;
        u.Ask(position);
        u.s.SetMark();
        const size_t from = u.s.LineMark();
        u.s.Send("go ponder wtime 60000 btime 60000");
        // The search of the budget ends, and the move waits for the hit.
        ASSERT_TRUE(u.s.WaitForPrefix("info depth ")) << u.s.Transcript();
        u.Ask("isready");
        EXPECT_TRUE(u.NoBestMoveSince(from));
        u.s.SetLineMark(from);
        u.s.Send(moves.size() % 2 == 1 ? "ponderhit" : "stop");
        const std::vector<std::string> said = u.UntilBestMove();
        EXPECT_LE(SearchNodes(said), strengthLevel(1700).nodes + UNWINDING_NODES);
        Position pos;
        std::vector<std::string> line = moves;
        line.push_back(BestMove(said));
        EXPECT_TRUE(PlayLine(pos, "", line)) << BestMove(said);
    }
}

// ---- Whole games

// Plays a game between two UCI sessions as a GUI does: the whole move list
// with every "position", the clocks with every "go". Checks every move and
// every ponder move against the rules and ends the game as a GUI
// adjudicates it. Returns the result ("1-0", "0-1", "1/2-1/2") or "" on a fault.
std::string PlayGame(UciSession& white, UciSession& black, const std::string& goLimits, int maxPlies) {
    Position pos;
    pos.StdStart();
    std::vector<std::string> moves;
    std::vector<uint32_t> keys;
    for (UciSession* side : {&white, &black}) side->Ask("ucinewgame");
    for (int ply = 0; ply < maxPlies; ply++) {
        UciSession& mover = pos.GetToMove() == WHITE ? white : black;
        std::string command = "position startpos";
        if (!moves.empty()) command += " moves";
        for (const std::string& m : moves) command += " " + m;
        EXPECT_TRUE(mover.Ask(command).empty()) << command;
        const std::vector<std::string> said = mover.Go("go " + goLimits);
        if (said.empty()) return "";
        const std::vector<std::string> best = Words(said.back());

        MoveList legal;
        pos.GenerateMoves(&legal);
        if (legal.Size() == 0) {
            EXPECT_EQ(said.back(), "bestmove 0000");
            if (!pos.IsKingInCheck()) return "1/2-1/2";
            return pos.GetToMove() == WHITE ? "0-1" : "1-0";
        }
        SimpleMove m;
        if (!ReadMove(pos, best.at(1), m)) {
            ADD_FAILURE() << "illegal move " << best[1] << " after " << command;
            return "";
        }
        if (best.size() == 4) {
            Position after;
            std::vector<std::string> line = moves;
            line.push_back(best[1]);
            line.push_back(best[3]);
            EXPECT_TRUE(PlayLine(after, "", line)) << "illegal ponder move " << best[3] << " after " << command;
        }
        pos.DoSimpleMove(m);
        moves.push_back(best[1]);
        // The GUI's own adjudication: repetition, fifty moves, bare kings.
        keys.push_back(pos.HashKey ^ uint32_t(pos.GetToMove()));
        if (std::count(keys.begin(), keys.end(), keys.back()) >= 3) return "1/2-1/2";
        if (pos.FiftyMoveCounter >= 100) return "1/2-1/2";
        if (pos.SideCount[WHITE] + pos.SideCount[BLACK] == 2) return "1/2-1/2";
    }
    return "1/2-1/2";
}

TEST(UciGame, AWholeGameBetweenTwoUciSessions) {
    UciSession white, black;
    ASSERT_TRUE(white.Start());
    ASSERT_TRUE(black.Start({"pruning=on"}));
    // Fixed node counts keep the game short on any machine; Black uses a clock.
    white.Ask("setoption name Hash value 4");
    const std::string result = PlayGame(white, black, "nodes 4000", 400);
    EXPECT_FALSE(result.empty());
    for (UciSession* side : {&white, &black}) {
        side->s.Send("quit");
        EXPECT_EQ(side->s.WaitExit(), 0);
    }
}

std::string PositionCommand(const std::vector<std::string>& moves) {
    std::string command = "position startpos";
    if (!moves.empty()) command += " moves";
    for (const std::string& m : moves) command += " " + m;
    return command;
}

TEST(UciGame, AGameOnTheClockWithPonderHits) {
    // One engine plays both sides on a fast clock with an increment. After
    // each of its moves the opponent plays the expected reply, which the
    // engine has pondered on: every answer comes after the ponder hit.
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name Ponder value true");
    u.Ask("setoption name OwnBook value false");
    Position pos;
    pos.StdStart();
    std::vector<std::string> moves;
    int64_t clock[2] = {3000, 3000};
    int hits = 0;
    auto play = [&](const std::string& text) {
        SimpleMove m;
        if (!ReadMove(pos, text, m)) return false;
        clock[pos.GetToMove()] += 50;
        pos.DoSimpleMove(m);
        moves.push_back(text);
        return true;
    };
    auto clockText = [&] {
        return "wtime " + std::to_string(clock[WHITE]) + " btime " + std::to_string(clock[BLACK]) + " winc 50 binc 50";
    };
    for (int round = 0; round < 20; round++) {
        u.Ask(PositionCommand(moves));
        std::vector<std::string> best = Words(u.Go("go " + clockText()).back());
        if (best.at(1) == "0000") break;
        ASSERT_TRUE(play(best[1])) << PositionCommand(moves) << " " << best[1];
        if (best.size() < 4) continue;
        ASSERT_TRUE(play(best[3])) << PositionCommand(moves) << " ponder " << best[3];
        u.Ask(PositionCommand(moves));
        u.s.SetMark();
        const size_t from = u.s.LineMark();
        u.s.Send("go ponder " + clockText());
        u.s.Send("isready");
        ASSERT_TRUE(u.s.WaitForLine("readyok"));
        EXPECT_TRUE(u.NoBestMoveSince(from));
        u.s.Send("ponderhit");
        const std::vector<std::string> answer = u.UntilBestMove();
        ASSERT_FALSE(answer.empty());
        hits++;
        const std::string reply = Words(answer.back()).at(1);
        if (reply == "0000") break;
        ASSERT_TRUE(play(reply)) << PositionCommand(moves) << " " << reply;
    }
    EXPECT_GT(hits, 0);
    u.s.Send("quit");
    EXPECT_EQ(u.s.WaitExit(), 0);
}

// ---- Several threads

// With four threads: a timed search, an infinite one ended by "stop", and
// pondering turned into the normal search by "ponderhit"; every move is
// legal, and the nodes reported are those of all threads.
TEST(UciThreads, FourThreadsSearchStopAndPonder) {
    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    EXPECT_EQ(u.Ask("setoption name Threads value 4"), std::vector<std::string>{});
    u.Ask("position startpos moves e2e4 e7e5 g1f3");
    std::vector<std::string> said = u.Go("go movetime 300");
    ASSERT_FALSE(said.empty());
    Position pos;
    EXPECT_TRUE(PlayLine(pos, "", {"e2e4", "e7e5", "g1f3", BestMove(said)})) << u.s.Transcript();

    u.s.SetMark();
    const size_t goAt = u.s.Lines().size();
    u.s.Send("go infinite");
    ASSERT_TRUE(u.s.WaitForPrefix("info depth 3 ")) << u.s.Transcript();
    u.Ask("isready");  // answered while the search goes on
    EXPECT_TRUE(u.NoBestMoveSince(goAt)) << u.s.Transcript();
    u.s.Send("stop");
    said = u.UntilBestMove();
    ASSERT_FALSE(said.empty());
    pos.StdStart();
    EXPECT_TRUE(PlayLine(pos, "", {"e2e4", "e7e5", "g1f3", BestMove(said)})) << u.s.Transcript();

    u.s.SetMark();
    u.s.Send("go ponder wtime 60000 btime 30000");
    ASSERT_TRUE(u.s.WaitForPrefix("info depth 3 ")) << u.s.Transcript();
    u.s.Send("ponderhit");
    said = u.UntilBestMove();
    ASSERT_FALSE(said.empty());
    pos.StdStart();
    EXPECT_TRUE(PlayLine(pos, "", {"e2e4", "e7e5", "g1f3", BestMove(said)})) << u.s.Transcript();
    u.s.Send("quit");
    EXPECT_EQ(u.s.WaitExit(), 0);
}

}  // namespace

// ---- the search setting

// The nodes of a search to depth 5 from a fresh table, read from the totals
// line before the best move.
unsigned long long UciSearchNodes(UciSession& u) {
    u.Ask("setoption name Clear Hash");
    u.Ask("position startpos moves e2e4 e7e5 g1f3 b8c6");
    const std::vector<std::string> said = u.Go("go depth 5");
    if (said.size() < 2 || !StartsWith(said[said.size() - 2], "info time ")) {
        ADD_FAILURE() << "no totals line\n" << u.s.Transcript();
        return 0;
    }
    const std::vector<std::string> w = Words(said[said.size() - 2]);
    return w.size() > 4 ? std::stoull(w[4]) : 0;
}

// "setoption name Search" switches the search of the next "go": the strong
// search's count is the one a session started with it gives, and switching
// back gives the classic count again. A bad value changes nothing.
TEST(UciOptions, SearchSwitchesTheSearchOfTheNextGo) {
    UciSession started;
    ASSERT_TRUE(started.Start({"search=strong"}));
    started.Ask("setoption name OwnBook value false");
    const unsigned long long strongFromStart = UciSearchNodes(started);

    UciSession u;
    ASSERT_TRUE(u.Start());
    u.Ask("setoption name OwnBook value false");
    const unsigned long long classic = UciSearchNodes(u);
    ASSERT_GT(classic, 0u);
    EXPECT_TRUE(u.Ask("setoption name Search value strong").empty());
    const unsigned long long strong = UciSearchNodes(u);
    EXPECT_NE(strong, classic);
    EXPECT_EQ(strong, strongFromStart);
    const std::vector<std::string> bad = u.Ask("setoption name Search value quick");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0], "info string setoption: bad value 'quick' for Search (classic or strong)");
    EXPECT_EQ(UciSearchNodes(u), strong);
    u.Ask("setoption name Search value classic");
    EXPECT_EQ(UciSearchNodes(u), classic);

    // Sent while a search runs, the setting waits for that search to end.
    u.Ask("setoption name Clear Hash");
    u.Ask("position startpos moves e2e4 e7e5 g1f3 b8c6");
    u.s.SetMark();
    u.s.Send("go depth 5");
    u.s.Send("setoption name Search value strong");
    const std::vector<std::string> said = u.UntilBestMove();
    ASSERT_GE(said.size(), 2u) << u.s.Transcript();
    const std::vector<std::string> w = Words(said[said.size() - 2]);
    ASSERT_GT(w.size(), 4u);
    EXPECT_EQ(std::stoull(w[4]), classic) << u.s.Transcript();
    EXPECT_EQ(UciSearchNodes(u), strong);
}
