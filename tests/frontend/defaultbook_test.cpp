// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The default opening book: its text replays line by line, covers every
// position on the way, builds into a book the engine loads, and makes a
// fresh engine open with book moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "frontend/book.h"
#include "frontend/book_fixture.h"
#include "support/testutil.h"
#include "support/tolvane_session.h"

namespace {

// Checks the book in three forms: the text as parsed by LoadBookText, the file makeBook builds
// from it, and the moves a running engine plays. LoadBookText works apart from the book maker, so
// its line count can serve as the expected number of positions. readBook loads the book that
// lookupBook, BookMove and bookEntryCount then consult without being handed it, so a test has to
// load before it asks. Tests that draw random book moves call srand first to start from a fixed
// seed.
const std::string kBookText = std::string(TOLVANE_SOURCE_DIR) + "/data/book.txt";

// One position line of the book text: its frequency and its moves.
struct BookLine {
    // Counted from 1 with comments and blank lines included, so a failure message points at the
    // line in the text file.
    int number;
    uint32_t frequency;
    std::string text;                // the whole line
    std::vector<std::string> moves;  // without move numbers
};

std::vector<BookLine> LoadBookText() {
    std::vector<BookLine> lines;
    std::ifstream f(kBookText);
    // The ASSERT macros return without a value and cannot be used in this function. An unreadable
    // file therefore gives an empty list, which the size check in the first test catches.
    EXPECT_TRUE(f.good()) << kBookText;
    std::string s;
    for (int number = 1; std::getline(f, s); number++) {
        size_t first = s.find_first_not_of(" \t\r");
        if (first == std::string::npos || s[first] == '#') continue;
        // strtoul gives 0 when the line does not start with a number, and the test for a frequency
        // above 0 then reports it.
        BookLine l{number, uint32_t(strtoul(s.c_str(), nullptr, 10)), s, {}};
        std::istringstream words(s);
        std::string w;
        words >> w;  // the frequency
        while (words >> w) {
            // Cuts through the last dot: "1.e4" becomes "e4", while a number standing alone, such
            // as "1.", becomes empty and is dropped.
            size_t dot = w.rfind('.');
            if (dot != std::string::npos) w.erase(0, dot + 1);
            if (!w.empty()) l.moves.push_back(w);
        }
        lines.push_back(l);
    }
    return lines;
}

// Joins the first n moves, so n may not exceed moves.size(). With one less than the size it gives
// the parent of a line: "e4 e5 Nf3" becomes "e4 e5".
std::string Join(const std::vector<std::string>& moves, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += (i ? " " : "") + moves[i];
    return s;
}

// The moves of the position that lead into the book, as SAN.
std::set<std::string> BookMovesFrom(Position& pos) {
    MoveList all;
    pos.GenerateMoves(&all);
    std::set<std::string> in;
    for (uint32_t i = 0; i < all.Size(); i++) {
        // lookupBook returns an index into the list it is given, or a negative number when no move
        // leads into the book. With a single move in the list there is nothing to choose, so 0
        // says that this very move is a book move.
        MoveList one;
        one.Push(all.Get(i));
        if (lookupBook(pos, one) == 0) {
            char text[16];
            pos.WriteSAN(all.Get(i), text);
            in.insert(text);
        }
    }
    return in;
}

TEST(DefaultBookText, EveryLineReplaysAndEveryPrefixIsPresent) {
    std::vector<BookLine> lines = LoadBookText();
    // Without this stop, an empty list would pass both loops below unnoticed.
    ASSERT_GT(lines.size(), 1000u);
    std::set<std::string> sequences;
    for (const BookLine& l : lines) {
        EXPECT_GT(l.frequency, 0u) << "line " << l.number << ": " << l.text;
        EXPECT_GE(l.moves.size(), 1u) << "line " << l.number;
        EXPECT_LE(l.moves.size(), 16u) << "line " << l.number;
        Position pos;
        pos.StdStart();
        // Skips the frequency: for "10 e4" this is 2, and ReadLine gets " e4".
        size_t digits = l.text.find_first_not_of("0123456789");
        EXPECT_EQ(pos.ReadLine(l.text.c_str() + digits), 0) << "line " << l.number << ": " << l.text;
        EXPECT_EQ(CheckConsistency(pos), "") << "line " << l.number;
        EXPECT_TRUE(sequences.insert(Join(l.moves, l.moves.size())).second)
            << "line " << l.number << " repeats an earlier line: " << l.text;
    }
    size_t leaves = 0;
    std::set<std::string> parents;
    // A second loop, because all sequences must be known first; a line may then stand before its
    // parent in the text. Checking only the direct parent is enough, since the parent is a line
    // too and has its own parent checked, down to a single move.
    for (const BookLine& l : lines) {
        if (l.moves.size() > 1) {
            std::string parent = Join(l.moves, l.moves.size() - 1);
            EXPECT_TRUE(sequences.count(parent)) << "line " << l.number << " lacks its prefix: " << parent;
            parents.insert(parent);
        }
    }
    // A sequence that is nobody's parent is the end of an opening line.
    for (const std::string& s : sequences) leaves += parents.count(s) ? 0 : 1;
    EXPECT_GE(leaves, 300u) << "opening lines (positions the book leaves from)";
}

class DefaultBookTest : public BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        // makeBook puts its result beside its input, as default.tbk next to default.txt, so
        // working on a copy keeps the source tree unchanged.
        std::filesystem::copy_file(kBookText, Path("default.txt"));
        testing::internal::CaptureStdout();
        makeBook(Path("default.txt").c_str());
        made_ = testing::internal::GetCapturedStdout();
        // A second capture keeps what the loader prints apart from the book maker's report, as the
        // tests compare each in full.
        testing::internal::CaptureStdout();
        count_ = readBook(Path("default.tbk").c_str());
        loadMessages_ = testing::internal::GetCapturedStdout();
    }
    std::string made_, loadMessages_;
    uint32_t count_ = 0;
};

TEST_F(DefaultBookTest, BuildsWithoutErrorsAndLoadsWhole) {
    size_t n = LoadBookText().size();
    EXPECT_EQ(made_, "# Read " + std::to_string(n) + " positions from " + Path("default.txt") + "\n# Wrote " +
                         std::to_string(n) + " positions to " + Path("default.tbk") + "\n");
    EXPECT_EQ(loadMessages_, "");
    EXPECT_EQ(count_, n);
    EXPECT_GT(count_, 0u);
}

// The book the build made beside the program is this same book.
TEST_F(DefaultBookTest, TheBuildsBookMatchesTheText) {
    std::string built = std::filesystem::path(TOLVANE_BINARY).parent_path() / "tolvane.tbk";
    ASSERT_TRUE(std::filesystem::exists(built)) << built << " (built by the 'book' target)";
    std::ifstream f(built, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Comparing bytes requires makeBook to give the same file for the same text each time; a built
    // book left over from a changed text fails here.
    EXPECT_EQ(bytes, ReadBytes("default.tbk"));
}

TEST_F(DefaultBookTest, CommonOpeningsAreAnsweredWithTheirMainMoves) {
    const struct {
        const char* moves;
        std::set<std::string> expected;  // moves that must be among the book moves
        const char* favourite;           // the most frequent choice
    } cases[] = {
        {"", {"e4", "d4", "Nf3", "c4"}, "e4"},
        {"e4", {"c5", "e5", "e6", "c6", "d6", "d5"}, "c5"},
        {"d4", {"Nf6", "d5"}, "Nf6"},
        {"c4", {"e5", "Nf6", "c5"}, nullptr},
        {"Nf3", {"Nf6", "d5"}, "Nf6"},
        {"e4 e5", {"Nf3"}, "Nf3"},
        {"e4 c5", {"Nf3", "c3", "Nc3"}, "Nf3"},
        {"e4 e5 Nf3", {"Nc6", "Nf6"}, "Nc6"},
        {"d4 Nf6", {"c4", "Nf3"}, "c4"},
        {"d4 d5", {"c4"}, "c4"},
        {"d4 d5 c4", {"e6", "c6", "dxc4"}, nullptr},
        {"e4 e6 d4 d5", {"Nc3", "Nd2", "e5"}, "Nc3"},
        {"e4 c6 d4 d5", {"e5", "Nc3", "exd5"}, nullptr},
        // Transpositions reach the same book positions.
        {"Nf3 d5 d4 Nf6 c4 e6", {"Nc3"}, nullptr},
        {"d4 e6 e4 d5", {"Nc3", "Nd2", "e5"}, "Nc3"},
    };
    for (const auto& c : cases) {
        Position pos;
        pos.StdStart();
        ASSERT_EQ(pos.ReadLine(c.moves), 0) << c.moves;
        std::set<std::string> in = BookMovesFrom(pos);
        // The expected moves are a minimum; the book may hold others as well.
        for (const std::string& m : c.expected) EXPECT_TRUE(in.count(m)) << "after '" << c.moves << "': " << m;
        // Seeding for each case keeps its counts independent of the cases before it.
        srand(2024);
        std::map<std::string, int> seen;
        for (int i = 0; i < 2000; i++) {
            std::string m = BookMove(pos);
            ASSERT_TRUE(in.count(m)) << "after '" << c.moves << "' the book chose '" << m << "'";
            seen[m]++;
        }
        if (c.favourite != nullptr) {
            // If the favourite was never drawn, seen[c.favourite] adds it with a count of 0, and
            // any other move then fails the check. Adding to a std::map does not disturb the loop
            // running over it. A tie passes.
            for (const auto& [move, times] : seen)
                EXPECT_LE(times, seen[c.favourite]) << "after '" << c.moves << "': " << move << " beat " << c.favourite;
        }
    }
}

// Book games from the start stay in the book for several moves, with
// legal moves all the way, and vary from game to game.
TEST_F(DefaultBookTest, BookGamesAreLongAndVaried) {
    std::set<std::string> games;
    // Seeded once for all games; seeding inside the loop would start every game from the same
    // draws.
    srand(77);
    for (int g = 0; g < 300; g++) {
        Position pos;
        pos.StdStart();
        std::string game;
        int plies = 0;
        for (;;) {
            MoveList list;
            pos.GenerateMoves(&list);
            int32_t i = lookupBook(pos, list);
            if (i < 0) break;
            ASSERT_LT(uint32_t(i), list.Size());
            char text[16];
            pos.WriteSAN(list.Get(uint32_t(i)), text);
            game += std::string(text) + " ";
            pos.DoSimpleMove(list.Get(uint32_t(i)));
            // Ends the test if book positions lead back to one another, which would otherwise keep
            // this loop running.
            ASSERT_LT(++plies, 40) << game;
        }
        EXPECT_EQ(CheckConsistency(pos), "");
        EXPECT_GE(plies, 8) << "the book ran out early: " << game;
        games.insert(game);
    }
    EXPECT_GE(games.size(), 150u) << "book games should rarely repeat";
}

// The engine loads the book the build made and opens with book moves.
TEST(DefaultBookEngine, AFreshEngineOpensFromTheBook) {
    std::string built = std::filesystem::path(TOLVANE_BINARY).parent_path() / "tolvane.tbk";
    ASSERT_TRUE(std::filesystem::exists(built));
    // The book is loaded into the test program too, so that BookMovesFrom can judge the engine's
    // moves and the count can be compared with the engine's own report.
    ASSERT_GT(readBook(built.c_str()), 0u);
    const uint32_t count = bookEntryCount();

    TolvaneSession engine;
    ASSERT_TRUE(engine.Start({"bookfile=" + built}));
    ASSERT_TRUE(engine.WaitForLine("# Opening book (" + built + "): " + std::to_string(count) + " positions."))
        << engine.Transcript();

    Position pos;
    pos.StdStart();
    std::set<std::string> first = BookMovesFrom(pos);
    engine.SetMark();
    engine.Send("new");
    engine.Send("go");
    auto at = engine.WaitForPrefix("move ");
    ASSERT_TRUE(at) << engine.Transcript();
    std::string move = engine.Lines()[*at].substr(5);
    EXPECT_TRUE(first.count(move)) << move;
    // Repeats the engine's move on the test's board, so that both stand at the same position when
    // the answer is chosen.
    ASSERT_EQ(pos.ReadLine(move.c_str()), 0);

    // Answer with a book move; the engine's reply comes from the book too.
    srand(11);
    std::string answer = BookMove(pos);
    ASSERT_NE(answer, "");
    ASSERT_EQ(pos.ReadLine(answer.c_str()), 0);
    // Collected after the answer is played, as these are the engine's choices at its next turn.
    std::set<std::string> replies = BookMovesFrom(pos);
    // The engine's first "move " line is still among the lines, so the mark is set again, before
    // sending, to wait for the new one.
    engine.SetMark();
    engine.Send(answer);
    at = engine.WaitForPrefix("move ");
    ASSERT_TRUE(at) << engine.Transcript();
    EXPECT_TRUE(replies.count(engine.Lines()[*at].substr(5))) << engine.Transcript();

    // In xboard mode with post mode on, a book move is announced first.
    engine.SetMark();
    engine.Send("xboard");
    engine.Send("post");
    engine.Send("new");
    engine.Send("go");
    at = engine.WaitForPrefix("move ");
    ASSERT_TRUE(at) << engine.Transcript();
    move = engine.Lines()[*at].substr(5);
    EXPECT_TRUE(first.count(move)) << move;
    // The announcement must be the line directly before the move and name the same move.
    EXPECT_EQ(engine.Lines()[*at - 1], " 0  0  0  0  " + move) << engine.Transcript();
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
    readBook("");
}

}  // namespace
