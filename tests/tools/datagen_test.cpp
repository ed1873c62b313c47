// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The training-data generator: its records decode to legal positions with
// sane fields, and a resumed run continues the games of an uninterrupted
// one, repeating none.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "board/position.h"
#include "support/tempdir.h"

namespace {

struct RunResult {
    int status;
    std::string out;
};

RunResult Generate(const std::string& args) {
    RunResult r{-1, ""};
    FILE* p = popen((TOLVANE_BINARY_DIR "/tolvane-datagen " + args + " --progress 3600 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct ScratchDir {
    std::string path;
    ScratchDir() : path(TempTemplate("tolvane-datagen")) {
        if (mkdtemp(path.data()) == nullptr) path.clear();
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(int worker, const char* ext = "bin") const {
        char name[32];
        std::snprintf(name, sizeof name, "/worker-%02d.%s", worker, ext);
        return path + name;
    }
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t Little(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) v |= uint64_t(uint8_t(s[at + i])) << (8 * i);
    return v;
}

// One record, decoded by the layout of the format's description.
struct Decoded {
    std::string fen;
    int score, result, ply, pieces;
    bool blackToMove, firstOfGame, spareNibblesZero;
};

Decoded Decode(const std::string& file, size_t at) {
    Decoded d{};
    const uint64_t occupancy = Little(file, at, 8);
    char board[64] = {};
    int n = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (!(occupancy >> sq & 1)) continue;
        const int code = (uint8_t(file[at + 8 + n / 2]) >> (4 * (n % 2))) & 15;
        const int type = code & 7;
        board[sq] = type >= 1 && type <= 6 ? "PNBRQK"[type - 1] : '?';
        if (code >= 8) board[sq] = char(board[sq] - 'A' + 'a');
        if (code >= 16 || (code & 7) == 0 || (code & 7) == 7) board[sq] = '?';
        n++;
    }
    d.pieces = n;
    d.spareNibblesZero = true;
    for (int k = n; k < 32; k++)
        if ((uint8_t(file[at + 8 + k / 2]) >> (4 * (k % 2))) & 15) d.spareNibblesZero = false;
    for (int r = 7; r >= 0; r--) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
            const char c = board[r * 8 + f];
            if (c == 0) {
                empty++;
                continue;
            }
            if (empty > 0) d.fen += char('0' + empty);
            empty = 0;
            d.fen += c;
        }
        if (empty > 0) d.fen += char('0' + empty);
        if (r > 0) d.fen += '/';
    }
    d.score = int16_t(Little(file, at + 24, 2));
    d.result = uint8_t(file[at + 26]);
    const int flags = uint8_t(file[at + 27]);
    d.blackToMove = flags & 1;
    d.firstOfGame = flags & 32;
    std::string castling;
    if (flags & 2) castling += 'K';
    if (flags & 4) castling += 'Q';
    if (flags & 8) castling += 'k';
    if (flags & 16) castling += 'q';
    const int ep = uint8_t(file[at + 28]);
    std::string eps = ep == 64 ? "-" : std::string{char('a' + ep % 8), char('1' + ep / 8)};
    d.ply = int(Little(file, at + 30, 2));
    d.fen += std::string(d.blackToMove ? " b " : " w ") + (castling.empty() ? "-" : castling) + " " + eps + " " +
             std::to_string(uint8_t(file[at + 29])) + " 1";
    return d;
}

// Every record of a short run is a legal position, not in check, with a
// score that is no mate and a result, in games that begin with a flagged
// record and go on with growing plies and the same result for White; the
// header and the state file agree with the records.
TEST(Datagen, RecordsDecodeToLegalPositionsWithSaneFields) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const RunResult run = Generate("--out " + dir.path + " --workers 2 --games 2 --nodes 300 --seed 5");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("done: 4 games"), std::string::npos) << run.out;
    initHashValues();
    for (int w = 0; w < 2; w++) {
        SCOPED_TRACE("worker " + std::to_string(w));
        const std::string file = ReadAll(dir.File(w));
        ASSERT_GE(file.size(), 32u);
        EXPECT_EQ(file.substr(0, 8), "TOLVDATA");
        EXPECT_EQ(Little(file, 8, 2), 2u);    // version
        EXPECT_EQ(Little(file, 10, 2), 32u);  // record size
        EXPECT_EQ(Little(file, 12, 4), uint64_t(w));
        EXPECT_EQ(Little(file, 16, 8), 5u);    // seed
        EXPECT_EQ(Little(file, 24, 4), 300u);  // nodes
        EXPECT_EQ(Little(file, 28, 4), 0u);    // depth
        ASSERT_EQ((file.size() - 32) % 32, 0u);
        const size_t count = (file.size() - 32) / 32;
        EXPECT_GT(count, 10u);
        EXPECT_EQ(ReadAll(dir.File(w, "state")),
                  "games 2 positions " + std::to_string(count) + " bytes " + std::to_string(file.size()) + "\n");
        int games = 0, lastPly = -1, whiteResult = -1;
        for (size_t i = 0; i < count; i++) {
            const Decoded d = Decode(file, 32 + 32 * i);
            SCOPED_TRACE(d.fen);
            Position pos;
            ASSERT_EQ(pos.ReadFromFEN(d.fen.c_str()), OK);
            EXPECT_FALSE(pos.IsKingInCheck());
            EXPECT_TRUE(d.spareNibblesZero);
            EXPECT_LE(d.pieces, 32);
            EXPECT_LT(std::abs(d.score), 31960);
            ASSERT_LE(d.result, 2);
            EXPECT_GE(d.ply, 8);  // past the random opening
            const int forWhite = d.blackToMove ? 2 - d.result : d.result;
            EXPECT_EQ(d.firstOfGame, i == 0 || d.ply <= lastPly);
            if (d.firstOfGame) {
                games++;
                whiteResult = forWhite;
            } else {
                EXPECT_GT(d.ply, lastPly);
                EXPECT_EQ(forWhite, whiteResult);
            }
            lastPly = d.ply;
        }
        EXPECT_EQ(games, 2);
    }
}

// The first record of every game, from every worker's file.
std::vector<std::string> GameStarts(const ScratchDir& dir, int workers) {
    std::vector<std::string> starts;
    for (int w = 0; w < workers; w++) {
        const std::string file = ReadAll(dir.File(w));
        for (size_t at = 32; at + 32 <= file.size(); at += 32)
            if (uint8_t(file[at + 27]) & 32) starts.push_back(file.substr(at, 32));
    }
    return starts;
}

// A run stopped after two games a worker and taken up again (with a part of
// a game left over at the end of a file) writes what an uninterrupted run
// of four writes: the same games, none twice. A run with other settings is
// refused.
TEST(Datagen, AResumedRunContinuesWithoutRepeatingAGame) {
    ScratchDir resumed, whole;
    ASSERT_FALSE(resumed.path.empty());
    ASSERT_FALSE(whole.path.empty());
    const std::string settings = " --workers 2 --nodes 300 --seed 9";
    ASSERT_EQ(Generate("--out " + resumed.path + settings + " --games 2").status, 0);
    const std::string firstPart = ReadAll(resumed.File(0));
    std::ofstream(resumed.File(1), std::ios::binary | std::ios::app) << std::string(40, 'x');
    const RunResult again = Generate("--out " + resumed.path + settings + " --games 4");
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("done: 8 games"), std::string::npos) << again.out;
    ASSERT_EQ(Generate("--out " + whole.path + settings + " --games 4").status, 0);
    for (int w = 0; w < 2; w++) {
        EXPECT_EQ(ReadAll(resumed.File(w)), ReadAll(whole.File(w))) << "worker " << w;
        EXPECT_EQ(ReadAll(resumed.File(w, "state")), ReadAll(whole.File(w, "state"))) << "worker " << w;
    }
    EXPECT_EQ(ReadAll(resumed.File(0)).compare(0, firstPart.size(), firstPart), 0);
    const std::vector<std::string> starts = GameStarts(whole, 2);
    EXPECT_EQ(starts.size(), 8u);
    EXPECT_EQ(std::set<std::string>(starts.begin(), starts.end()).size(), starts.size());

    const RunResult other = Generate("--out " + resumed.path + " --workers 2 --nodes 400 --seed 9 --games 5");
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.out.find("made with other settings"), std::string::npos) << other.out;
}

}  // namespace
