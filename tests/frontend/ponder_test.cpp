// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Pondering: the guess of the opponent's answer (in process), and with the
// real program over pipes: pondering after the reply, a ponder hit that
// needs no second search, a miss, and what prevents pondering.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/book.h"
#include "frontend/tolvane.h"
#include "support/tempdir.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

std::string San(Position& pos, const SimpleMove& m) {
    SimpleMove copy = m;
    char text[32];
    pos.WriteSAN(copy, text);
    return text;
}

// ---- guessPonderMove in process

class GuessTest : public ::testing::Test {
protected:
    FrontEndState state;  // the front end's state, as the program hands it on
    void SetUp() override { readBook("no-such-book.tbk"); }
    void TearDown() override { readBook("no-such-book.tbk"); }
    void SetFen(const char* fen) { SetEngineFEN(engine, fen); }
    Engine engine;
};

TEST_F(GuessTest, NoGuessAtTheStartOrWithoutLegalMoves) {
    SimpleMove guess;
    EXPECT_FALSE(guessPonderMove(engine, state, guess)) << "standard starting position";
    // White is checkmated (fool's mate): nothing to expect.
    SetFen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_FALSE(guessPonderMove(engine, state, guess)) << "checkmated";
    SetFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(guessPonderMove(engine, state, guess)) << "stalemated";
}

// After the engine's own search and reply, the second move of its principal
// variation is the expected answer.
TEST_F(GuessTest, PrincipalVariationGivesTheExpectedAnswer) {
    SetFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    engine.Think(&list, TimeRequest(60000, 5));
    const PVLine* pv = engine.GetPV();
    ASSERT_GE(pv->length, 2u);
    ASSERT_TRUE(pv->moves[0].SameMove(list.Get(0)));
    SimpleMove predicted = pv->moves[1];
    engine.PlayMove(list.Get(0));

    SimpleMove guess;
    ASSERT_TRUE(guessPonderMove(engine, state, guess));
    EXPECT_TRUE(guess.SameMove(predicted))
        << San(engine.GamePosition(), guess) << " instead of " << San(engine.GamePosition(), predicted);
    EXPECT_EQ(engine.Worker().limits.time, 60000) << "no ordering search ran";
}

// The principal variation's second move is the guess whenever it is legal,
// also when the line began with another move than the one played (as after
// a move the engine chose without that search).
TEST_F(GuessTest, SecondMoveOfAnOlderLineStillPredicts) {
    SetFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    MoveList list;
    engine.GamePosition().GenerateMoves(&list);
    engine.Think(&list, TimeRequest(60000, 5));
    const PVLine* pv = engine.GetPV();
    ASSERT_GE(pv->length, 2u);
    const SimpleMove predicted = pv->moves[1];
    // Another move of White's after which the line's answer is still legal.
    Position& pos = engine.GamePosition();
    int32_t other = -1;
    for (uint32_t i = 1; i < list.Size() && other < 0; i++) {
        SimpleMove m = list.Get(i);
        pos.DoSimpleMove(m);
        MoveList answers;
        pos.GenerateMoves(&answers);
        if (answers.Find(predicted) >= 0) other = int32_t(i);
        pos.UndoSimpleMove(m);
    }
    ASSERT_GE(other, 0);
    engine.PlayMove(list.Get(uint32_t(other)));

    SimpleMove guess;
    ASSERT_TRUE(guessPonderMove(engine, state, guess));
    EXPECT_TRUE(guess.SameMove(predicted)) << San(engine.GamePosition(), guess);
    EXPECT_EQ(engine.Worker().limits.time, 60000) << "no ordering search ran";
}

// Without a prediction a 10 ms search orders the opponent's moves.
TEST_F(GuessTest, ShortSearchFindsTheAnswer) {
    // Black's queen is en prise to the knight: the obvious answer is Nxd4.
    SetFen("4k3/8/8/8/3q4/8/4N3/4K3 w - - 0 1");
    ASSERT_EQ(engine.GetPV()->length, 0u);
    SimpleMove guess;
    ASSERT_TRUE(guessPonderMove(engine, state, guess));
    EXPECT_EQ(San(engine.GamePosition(), guess), "Nxd4");
    EXPECT_EQ(engine.Worker().limits.time, 10);
}

// Candidates after which the book has a move are skipped: the engine would
// answer those from the book at once.
TEST_F(GuessTest, AnswersThatLeadIntoTheBookAreSkipped) {
    // After 1.e4 e5 2.Nf3 Nc6 3.Bb5, whatever the guess is.
    Position& pos = engine.GamePosition();
    for (const char* text : {"e4", "e5", "Nf3", "Nc6", "Bb5"}) {
        SimpleMove m;
        ASSERT_EQ(pos.ParseMove(m, text), OK) << text;
        engine.PlayMove(m);
    }
    SimpleMove first;
    ASSERT_TRUE(guessPonderMove(engine, state, first));

    // A book whose lines continue after the expected answer, then one that
    // continues after every answer.
    std::string moves;
    for (uint32_t i = 0; i < engine.NumGameMoves(); i++) {
        Position replay;
        replay.StdStart();
        for (uint32_t j = 0; j < i; j++) {
            SimpleMove m = engine.GetGame().gameMoves[j];
            replay.DoSimpleMove(m);
        }
        moves += " " + San(replay, engine.GetGame().gameMoves[i]);
    }
    MoveList answers;
    pos.GenerateMoves(&answers);
    auto lineAfter = [&](const SimpleMove& answer) {
        SimpleMove a = answer;
        std::string text = moves + " " + San(pos, a);
        pos.DoSimpleMove(a);
        MoveList next;
        pos.GenerateMoves(&next);
        text += " " + San(pos, next.Get(0));
        pos.UndoSimpleMove(a);
        return "1" + text + "\n";
    };
    std::string dirTemplate = TempTemplate("tolvane-book");
    char* dir = dirTemplate.data();
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string one = std::string(dir) + "/one.txt", all = std::string(dir) + "/all.txt";
    std::ofstream(one) << lineAfter(first);
    {
        std::ofstream out(all);
        for (uint32_t i = 0; i < answers.Size(); i++) out << lineAfter(answers.Get(i));
    }
    testing::internal::CaptureStdout();
    makeBook(one.c_str());
    makeBook(all.c_str());
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(readBook((std::string(dir) + "/one.tbk").c_str()), 1u);
    SimpleMove second;
    ASSERT_TRUE(guessPonderMove(engine, state, second));
    EXPECT_FALSE(second.SameMove(first)) << "the expected answer leads into the book";
    EXPECT_NE(answers.Find(second), -1);

    ASSERT_EQ(readBook((std::string(dir) + "/all.tbk").c_str()), answers.Size());
    SimpleMove none;
    EXPECT_FALSE(guessPonderMove(engine, state, none)) << "every answer leads into the book";

    for (const char* name : {"/one.txt", "/all.txt", "/one.tbk", "/all.tbk"}) unlink((dir + std::string(name)).c_str());
    rmdir(dir);
}

// ---- The real program over pipes

// The first move of a thinking line's principal variation, without its
// move number ("2.Nf3" and "1...e5" give "Nf3" and "e5").
std::string FirstPVMove(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while ((i = line.find_first_not_of(' ', i)) != std::string::npos) {
        size_t end = line.find(' ', i);
        fields.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end;
    }
    // Console format: depth, a label that may be empty, score, time, nodes, line.
    bool labelled = fields.size() > 1 && (fields[1] == "++" || fields[1] == "--" || fields[1] == ">>>");
    size_t first = labelled ? 5 : 4;
    if (fields.size() <= first) return "";
    const std::string& m = fields[first];
    size_t start = m.find_first_not_of("0123456789.");
    return start == std::string::npos ? "" : m.substr(start);
}

bool IsPonderLine(const std::string& s) { return s.rfind("# Pondering: ", 0) == 0; }

// A thinking line of the second iteration or later.
bool PastDepthOne(const std::string& s) { return ThinkingDepth(s) >= 2; }

// The search time in milliseconds of a console thinking line (depth, a
// label that may be missing, score, time, nodes, line), or -1 for any other
// line.
long ThinkingMillis(const std::string& line) {
    if (ThinkingDepth(line) < 0) return -1;
    std::istringstream in(line);
    std::vector<std::string> fields{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    const bool labelled = fields[1] == "++" || fields[1] == "--" || fields[1] == ">>>";
    const size_t at = labelled ? 3 : 2;
    return at < fields.size() ? std::atol(fields[at].c_str()) : -1;
}

// A thinking line of a search that has run for longer than "st 1" allows
// (one second less the margin kept for the move to arrive): a search held
// to that limit would have ended before printing it.
bool PastOneSecond(const std::string& s) { return ThinkingMillis(s) >= 1000; }

// An engine at the console (so that every thinking line is shown, also in
// a search's first 50 ms), ponder mode on, post mode on.
class PonderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Start({"hash=1"}));
        engine.Send("hard");
        engine.Send("post");
        engine.Send("ping 0");
        ASSERT_TRUE(engine.WaitForLine("pong 0")) << engine.Transcript();
        engine.SetMark();
        game.StdStart();
    }
    // Plays a move on the test's copy of the game.
    void Track(const std::string& san) {
        SimpleMove m;
        ASSERT_EQ(game.ParseMove(m, san.c_str()), OK) << san << "\n" << engine.Transcript();
        game.DoSimpleMove(m);
    }
    // Sends the opponent's move and waits for the engine's reply and for the
    // "# Pondering" line that follows; returns the expected move's text.
    std::string PlayAndWaitForPondering(const std::string& move) {
        engine.Send(move);
        Track(move);
        auto reply = engine.WaitForLine(IsMoveLine);
        EXPECT_TRUE(reply) << engine.Transcript();
        if (!reply) return "";
        Track(engine.Lines()[*reply].substr(5));
        auto pondering = engine.WaitForLine(IsPonderLine, WAIT_MS, *reply);
        EXPECT_TRUE(pondering) << "no pondering after the reply\n" << engine.Transcript();
        if (!pondering) return "";
        engine.SetLineMark(*pondering);
        return engine.Lines()[*pondering].substr(13);
    }
    size_t Count(size_t from, size_t to, bool (*pred)(const std::string&)) {
        size_t n = 0;
        for (size_t i = from; i < to && i < engine.Lines().size(); i++) n += pred(engine.Lines()[i]);
        return n;
    }
    int MinDepth(size_t from, size_t to) {
        int least = 1000;
        for (size_t i = from; i < to && i < engine.Lines().size(); i++) {
            int d = ThinkingDepth(engine.Lines()[i]);
            if (d >= 0 && d < least) least = d;
        }
        return least;
    }
    int MaxDepth(size_t from, size_t to) {
        int most = -1;
        for (size_t i = from; i < to && i < engine.Lines().size(); i++)
            most = std::max(most, ThinkingDepth(engine.Lines()[i]));
        return most;
    }

    TolvaneSession engine;
    Position game;
};

// A setting that the pondering search does not read is set while it goes
// on; one that it reads stops it, and pondering starts again (a new
// "# Pondering" line before the next thinking line).
TEST_F(PonderTest, OnlySettingsTheSearchReadsRestartThePondering) {
    engine.Send("st 1");
    ASSERT_FALSE(PlayAndWaitForPondering("e4").empty());
    const struct {
        const char* line;
        const char* reply;
        bool restarts;
    } cases[] = {
        {"option Hash=8", "# Main hash table: 8 MB from the next new game.", false},
        {"option Resign=0", "# Resigning: off.", false},
        {"memory 20", "# Memory 20 MB: main hash table 19 MB, pawn hash table 1 MB from the next new game.", false},
        {"bk", "   No book information.", false},
        {"option IID=0", "# Internal iterative deepening: off.", true},
    };
    int serial = 10;
    for (const auto& c : cases) {
        const size_t from = engine.Lines().size();
        engine.Send(c.line);
        const std::string pong = "pong " + std::to_string(serial);
        engine.Send("ping " + std::to_string(serial++));
        auto is = [](const std::string& text) { return [text](const std::string& l) { return l == text; }; };
        auto answered = engine.WaitForLine(is(pong), WAIT_MS, from);
        ASSERT_TRUE(answered) << c.line << "\n" << engine.Transcript();
        auto reply = engine.WaitForLine(is(c.reply), WAIT_MS, from);
        ASSERT_TRUE(reply) << c.line << "\n" << engine.Transcript();
        EXPECT_LT(*reply, *answered) << c.line;
        if (c.restarts) {
            // The search stopped; pondering starts again after the settings.
            EXPECT_TRUE(engine.WaitForLine(IsPonderLine, WAIT_MS, from)) << c.line << "\n" << engine.Transcript();
            continue;
        }
        // The same search goes on: its next line is at least as deep as its
        // last one before the setting, with no new pondering between.
        const int depth = MaxDepth(engine.LineMark(), from);
        auto next = engine.WaitForLine([](const std::string& l) { return ThinkingDepth(l) >= 0; }, WAIT_MS, *answered);
        ASSERT_TRUE(next) << c.line << "\n" << engine.Transcript();
        EXPECT_GE(ThinkingDepth(engine.Lines()[*next]), depth) << c.line << "\n" << engine.Transcript();
        EXPECT_EQ(Count(from, *next, IsPonderLine), 0u) << c.line << "\n" << engine.Transcript();
        EXPECT_EQ(Count(from, *next, IsMoveLine), 0u) << c.line;
    }
}

TEST_F(PonderTest, PondersOnItsPredictionAfterItsReply) {
    engine.Send("st 1");
    std::string expected = PlayAndWaitForPondering("e4");
    ASSERT_FALSE(expected.empty());
    SimpleMove m;
    EXPECT_EQ(game.ParseMove(m, expected.c_str()), OK) << "a legal move of the opponent: " << expected;
    // The pondering search shows its thinking and runs on without a limit:
    // past the time of "st 1", and still answering input as it goes.
    ASSERT_TRUE(engine.WaitForLine(PastOneSecond)) << engine.Transcript();
    engine.Send("ping 1");
    auto pong = engine.WaitForLine("pong 1");
    ASSERT_TRUE(pong) << engine.Transcript();
    EXPECT_EQ(Count(engine.LineMark(), *pong, IsMoveLine), 0u) << engine.Transcript();
}

// The expected move continues the running search as the engine's own: the
// time spent pondering counts against the limit, so once the pondering has
// outrun "st 1" the reply comes before the search reads another line (a
// search begun again on the hit would answer the ping sent after the move
// first); no search starts again at depth 1, and the move played is the
// pondering search's best.
TEST_F(PonderTest, PonderHitRepliesWithoutASecondSearch) {
    engine.Send("st 1");
    std::string expected = PlayAndWaitForPondering("e4");
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(engine.WaitForLine(PastOneSecond)) << engine.Transcript();
    size_t hitAt = engine.Lines().size();
    int depthBefore = MaxDepth(engine.LineMark(), hitAt);
    ASSERT_GT(depthBefore, 1) << engine.Transcript();
    engine.Send(expected);
    engine.Send("ping 2");
    auto reply = engine.WaitForLine(IsMoveLine, WAIT_MS, hitAt);
    ASSERT_TRUE(reply) << engine.Transcript();
    auto pong = engine.WaitForLine([](const std::string& l) { return l == "pong 2"; }, WAIT_MS, hitAt);
    ASSERT_TRUE(pong) << engine.Transcript();
    EXPECT_LT(*reply, *pong) << "the search went on after the hit\n" << engine.Transcript();
    EXPECT_GE(MinDepth(hitAt, *reply), depthBefore) << "a second search began\n" << engine.Transcript();

    std::string lastBest;
    for (size_t i = engine.LineMark(); i < *reply; i++)
        if (ThinkingDepth(engine.Lines()[i]) >= 0) lastBest = FirstPVMove(engine.Lines()[i]);
    EXPECT_EQ("move " + lastBest, engine.Lines()[*reply]) << engine.Transcript();
    Track(expected);
    Track(engine.Lines()[*reply].substr(5));
}

// Another move stops pondering and gets a search of its own.
TEST_F(PonderTest, OtherMoveIsAnsweredByAFreshSearch) {
    engine.Send("st 1");
    std::string expected = PlayAndWaitForPondering("e4");
    ASSERT_FALSE(expected.empty());
    // The pondering search is past depth 1, so a depth-1 line after the miss
    // comes from a new search.
    ASSERT_TRUE(engine.WaitForLine(PastDepthOne)) << engine.Transcript();
    MoveList list;
    game.GenerateMoves(&list);
    std::string other;
    for (uint32_t i = 0; i < list.Size() && other.empty(); i++) {
        std::string text = San(game, list.Get(i));
        if (text != expected) other = text;
    }
    ASSERT_FALSE(other.empty());
    size_t missAt = engine.Lines().size();
    engine.Send(other);
    Track(other);
    auto reply = engine.WaitForLine(IsMoveLine, WAIT_MS, missAt);
    ASSERT_TRUE(reply) << engine.Transcript();
    EXPECT_EQ(MinDepth(missAt, *reply), 1) << "a fresh search starts at depth 1\n" << engine.Transcript();
    Track(engine.Lines()[*reply].substr(5));
}

// A pondering search that ends by itself (here at the depth limit) leaves
// the engine waiting; the expected move then gets an ordinary search. The
// move is sent once the last iteration has been shown: from then on the
// pondering search reads no more input.
TEST_F(PonderTest, PonderingThatEndsByItselfLeavesAnOrdinarySearch) {
    engine.Send("sd 3");
    std::string expected = PlayAndWaitForPondering("e4");
    ASSERT_FALSE(expected.empty());
    auto lastIteration = [](const std::string& s) {
        return ThinkingDepth(s) == 3 && s.find(" >>> ") != std::string::npos;
    };
    ASSERT_TRUE(engine.WaitForLine(lastIteration)) << "the pondering search ends at depth 3\n" << engine.Transcript();
    size_t sentAt = engine.Lines().size();
    engine.Send(expected);
    auto reply = engine.WaitForLine(IsMoveLine, WAIT_MS, sentAt);
    ASSERT_TRUE(reply) << engine.Transcript();
    EXPECT_EQ(MinDepth(sentAt, *reply), 1) << engine.Transcript();
}

// A promotion to another piece than the expected one is not a hit.
TEST(PonderPromotion, OnlyTheSamePromotionIsAHit) {
    struct Case {
        const char* piece;
        bool hit;
    };
    for (const Case c : {Case{"Q", true}, Case{"N", false}}) {
        SCOPED_TRACE(c.piece);
        TolvaneSession engine;
        ASSERT_TRUE(engine.Start({"hash=1"}));
        // Black to move cannot stop b8=Q; otim keeps the losing engine from resigning.
        engine.Send("setboard 6k1/1P3ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
        engine.Send("otim 1000");
        engine.Send("hard");
        engine.Send("post");
        engine.Send("st 1");
        engine.Send("go");
        auto pondering = engine.WaitForLine(IsPonderLine, WAIT_MS, 0);
        ASSERT_TRUE(pondering) << engine.Transcript();
        ASSERT_EQ(engine.Lines()[*pondering].rfind("# Pondering: b8=Q", 0), 0u) << engine.Transcript();
        ASSERT_TRUE(engine.WaitForLine(PastDepthOne, WAIT_MS, *pondering)) << engine.Transcript();
        size_t sentAt = engine.Lines().size();
        int depthBefore = 0;
        for (size_t i = *pondering; i < sentAt; i++)
            depthBefore = std::max(depthBefore, ThinkingDepth(engine.Lines()[i]));
        ASSERT_GT(depthBefore, 1) << engine.Transcript();
        engine.Send(std::string("b8=") + c.piece);
        auto reply = engine.WaitForLine(IsMoveLine, WAIT_MS, sentAt);
        ASSERT_TRUE(reply) << engine.Transcript();
        int least = 1000;
        for (size_t i = sentAt; i < *reply; i++) {
            int d = ThinkingDepth(engine.Lines()[i]);
            if (d >= 0) least = std::min(least, d);
        }
        if (c.hit) EXPECT_GE(least, depthBefore) << engine.Transcript();
        else EXPECT_EQ(least, 1) << engine.Transcript();
    }
}

// What keeps the engine from pondering: after the first pondering has
// begun, a command that stops it and turns pondering off (or sets force
// mode) keeps it from pondering again; "post", which also stops it, does
// not, so the engine ponders a second time.
TEST(PonderStop, EasyAndForceEndPondering) {
    struct Case {
        const char* command;
        size_t ponderings;
    };
    for (const Case c : {Case{"easy", 1}, Case{"force", 1}, Case{"post", 2}}) {
        SCOPED_TRACE(c.command);
        TolvaneSession engine;
        ASSERT_TRUE(engine.Start({"hash=1"}));
        engine.Send("hard");
        engine.Send("post");
        engine.Send("st 1");
        engine.Send("e4");
        auto pondering = engine.WaitForLine(IsPonderLine, WAIT_MS, 0);
        ASSERT_TRUE(pondering) << engine.Transcript();
        // The pondering search runs: it has shown a thinking line.
        ASSERT_TRUE(engine.WaitForLine([](const std::string& s) { return ThinkingDepth(s) >= 0; }, WAIT_MS, *pondering))
            << engine.Transcript();
        size_t sentAt = engine.Lines().size();
        engine.Send(c.command);
        engine.Send("ping 1");
        ASSERT_TRUE(engine.WaitForLine("pong 1")) << engine.Transcript();
        // A second pondering must come, however long the machine takes to
        // start it; the pause then gives one that must not come its chance.
        if (c.ponderings > 1) {
            EXPECT_TRUE(engine.WaitForLine(IsPonderLine, WAIT_MS, sentAt)) << engine.Transcript();
        }
        engine.Drain(700);
        size_t ponderings = 0;
        for (const std::string& s : engine.Lines()) ponderings += IsPonderLine(s);
        EXPECT_EQ(ponderings, c.ponderings) << engine.Transcript();
    }
}

TEST(PonderStop, NoPonderingAfterEasyInForceModeOrAtTheStart) {
    struct Case {
        const char* name;
        const char* commands;
        bool replies;  // the engine answers the last move
    };
    const Case cases[] = {
        {"easy", "easy\nst 1\ne4", true},
        {"force", "force\ne4\ne5\nNf3", false},
        // White to move in the starting position: nothing to guess.
        {"start", "new", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TolvaneSession engine;
        ASSERT_TRUE(engine.Start({"hash=1"}));
        engine.Send("hard");
        engine.Send("post");
        engine.Send(c.commands);
        if (c.replies) {
            ASSERT_TRUE(engine.WaitForLine(IsMoveLine, WAIT_MS, 0)) << engine.Transcript();
        }
        engine.Send("ping 1");
        ASSERT_TRUE(engine.WaitForLine("pong 1")) << engine.Transcript();
        engine.Drain(300);
        size_t ponderings = 0;
        for (const std::string& s : engine.Lines()) ponderings += IsPonderLine(s);
        EXPECT_EQ(ponderings, 0u) << engine.Transcript();
    }
}

// With input already waiting after the reply the engine reads it first and
// ponders only afterwards. The reply here is forced (one legal move), so no
// search runs that could take the waiting line early.
TEST_F(PonderTest, WaitingInputIsReadBeforePondering) {
    engine.Send("setboard k7/8/2K5/8/8/8/8/7R w - - 0 1");
    engine.SendRaw("Kc7\nping 5\n");
    auto reply = engine.WaitForLine("move Ka7");
    ASSERT_TRUE(reply) << engine.Transcript();
    auto pong = engine.WaitForLine("pong 5");
    ASSERT_TRUE(pong) << engine.Transcript();
    auto pondering = engine.WaitForLine(IsPonderLine, WAIT_MS, *reply);
    ASSERT_TRUE(pondering) << engine.Transcript();
    EXPECT_GT(*pondering, *pong) << "pondering began before the waiting line was read\n" << engine.Transcript();
}

// Closing the input while pondering (a search without a time limit) ends
// the program with status 0 at once.
TEST_F(PonderTest, ClosedInputWhilePonderingEndsTheProgram) {
    engine.Send("st 1");
    ASSERT_FALSE(PlayAndWaitForPondering("e4").empty());
    ASSERT_TRUE(engine.WaitForLine([](const std::string& s) { return ThinkingDepth(s) >= 0; }))
        << "the pondering search runs\n"
        << engine.Transcript();
    engine.CloseInput();
    auto closed = TolvaneSession::Clock::now();
    EXPECT_EQ(engine.WaitExit(), 0) << engine.Transcript();
    EXPECT_LT(MillisSince(closed), PROMPT_MS);
}

}  // namespace
