// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the opening-book tests: a scratch directory, byte-level
// file access, and the book keys of positions reached by move text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "frontend/book.h"
#include "support/tempdir.h"

using Bytes = std::vector<uint8_t>;

// A fresh directory for each test, removed afterwards; also empties the book
// in memory so that no test sees another's entries.
class BookTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dirTemplate = TempTemplate("tolvane-book");
        ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
        dir_ = dirTemplate;
        readBook("");
    }
    void TearDown() override {
        readBook("");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    void WriteBytes(const std::string& name, const Bytes& bytes) const {
        std::ofstream f(Path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream f(Path(name), std::ios::binary);
        f << text;
    }
    Bytes ReadBytes(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    std::string dir_;
};

// The four bytes of a value, most significant first.
inline Bytes BigEndian(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// The book identity of the position reached from the start by the moves.
struct BookPosition {
    uint32_t key;
    uint32_t pawnHash;
};
inline BookPosition PositionAfter(const char* moves) {
    Position pos;
    pos.StdStart();
    EXPECT_EQ(pos.ReadLine(moves), 0) << moves;
    uint32_t key = pos.HashValue();
    if (pos.GetToMove() == BLACK) key = ~key;
    return {key, pos.PawnHashValue()};
}

// Index in the legal move list of the move written in SAN, or -1.
inline int32_t IndexOf(Position& pos, MoveList& list, const char* san) {
    for (uint32_t i = 0; i < list.Size(); i++) {
        char text[16];
        pos.WriteSAN(list.Get(i), text);
        if (std::string(text) == san) return int32_t(i);
    }
    return -1;
}

// The SAN of the move lookupBook picks, or "" when the book has none.
inline std::string BookMove(Position& pos) {
    MoveList list;
    pos.GenerateMoves(&list);
    int32_t i = lookupBook(pos, list);
    if (i < 0) return "";
    EXPECT_LT(uint32_t(i), list.Size());
    char text[16];
    pos.WriteSAN(list.Get(uint32_t(i)), text);
    return text;
}
