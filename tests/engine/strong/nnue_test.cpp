// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's network: scores against a float reference of small
// random networks written by the test, every instruction-set path against
// the portable one, updates against refreshes, the refusal of bad files and
// the built-in network.
#include "engine/strong/nnue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "support/tempdir.h"

namespace {

using namespace strong::nnue;

constexpr int QA = 255, QB = 1024, SCALE = 400;

// A network in floats, the way training leaves it, and its file form.
struct FloatNet {
    int inBuckets = 1, outBuckets = 1;
    Activation act = CReLU;
    bool mirror = false;
    uint8_t map[64] = {};
    std::vector<double> ft, ftBias, out, outBias;

    FloatNet(int inputBuckets, int outputBuckets, Activation activation, bool mirrored, uint32_t seed)
        : inBuckets(inputBuckets), outBuckets(outputBuckets), act(activation), mirror(mirrored) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> small(-0.08, 0.08), bias(0.0, 0.6), outW(-0.5, 0.5);
        for (int sq = 0; sq < 64; sq++) map[sq] = uint8_t((sq / 8 + sq % 8) % inBuckets);
        for (int i = 0; i < inBuckets * Inputs * Hidden; i++) ft.push_back(small(rng));
        for (int i = 0; i < Hidden; i++) ftBias.push_back(bias(rng));
        for (int i = 0; i < outBuckets * 2 * Hidden; i++) out.push_back(outW(rng));
        for (int i = 0; i < outBuckets; i++) outBias.push_back(small(rng));
    }

    int Shift() const { return act == SCReLU ? 8 : 0; }
    double OutputBiasScale() const { return double(QA) * QB * (act == SCReLU ? QA : 1) / (1 << Shift()); }

    std::vector<unsigned char> Bytes() const {
        std::vector<unsigned char> b(128, 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
        };
        std::memcpy(b.data(), "TOLVNNUE", 8);
        put32(8, 1);
        put32(12, Hidden);
        put32(16, uint32_t(inBuckets));
        put32(20, uint32_t(outBuckets));
        put32(24, act);
        put32(28, mirror ? 1 : 0);
        put32(32, QA);
        put32(36, QB);
        put32(40, SCALE);
        put32(44, uint32_t(Shift()));
        std::memcpy(b.data() + 56, map, 64);
        auto push16 = [&](long v) {
            b.push_back(uint8_t(v & 0xFF));
            b.push_back(uint8_t((v >> 8) & 0xFF));
        };
        for (double w : ft) push16(std::lround(w * QA));
        for (double w : ftBias) push16(std::lround(w * QA));
        for (double w : out) push16(std::lround(w * QB));
        for (double w : outBias) {
            const uint32_t v = uint32_t(int32_t(std::lround(w * OutputBiasScale())));
            for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
        }
        Reseal(b);
        return b;
    }

    // The checksum of a file's payload, written into its header.
    static void Reseal(std::vector<unsigned char>& b) {
        uint64_t h = 0xCBF29CE484222325ull;
        for (size_t i = 128; i < b.size(); i++) h = (h ^ b[i]) * 0x100000001B3ull;
        for (int i = 0; i < 8; i++) b[48 + i] = uint8_t(h >> (8 * i));
    }

    // The input of a piece, from the rule of the file format.
    int Index(int persp, const PieceSquare& p, int king) const {
        const int flip = persp == 1 ? 56 : 0;
        int k = king ^ flip, s = p.square ^ flip;
        if (mirror && k % 8 >= 4) {
            k ^= 7;
            s ^= 7;
        }
        return map[k] * 768 + (p.color == persp ? 0 : 384) + (p.type - 1) * 64 + s;
    }

    // The score in centipawns for the side to move by the file format's
    // arithmetic, written plainly in doubles.
    double Score(const std::vector<PieceSquare>& pieces, int stm, const int kings[2]) const {
        double acc[2][Hidden];
        for (int persp = 0; persp < 2; persp++) {
            for (int j = 0; j < Hidden; j++) acc[persp][j] = std::round(ftBias[j] * QA);
            for (const PieceSquare& p : pieces) {
                const size_t row = size_t(Index(persp, p, kings[persp])) * Hidden;
                for (int j = 0; j < Hidden; j++) acc[persp][j] += std::round(ft[row + j] * QA);
            }
        }
        const int n = std::clamp(int(pieces.size()), 2, 32) - 2;
        const int bucket = std::min(outBuckets - 1, n * outBuckets / 32);
        double sum = std::round(outBias[bucket] * OutputBiasScale());
        for (int half = 0; half < 2; half++) {
            const double* a = acc[half == 0 ? stm : 1 - stm];
            for (int j = 0; j < Hidden; j++) {
                double v = std::clamp(a[j], 0.0, double(QA));
                if (act == SCReLU) v = std::floor((v * v + (Shift() > 0 ? 1 << (Shift() - 1) : 0)) / (1 << Shift()));
                sum += v * std::round(out[size_t(bucket) * 2 * Hidden + half * Hidden + j] * QB);
            }
        }
        return sum * SCALE / OutputBiasScale();
    }
};

struct RandomPosition {
    std::vector<PieceSquare> pieces;
    int kings[2];
};

// Two kings and up to 30 other pieces on distinct squares (legality is no
// concern of the network).
RandomPosition MakePosition(std::mt19937& rng) {
    RandomPosition pos;
    std::vector<int> squares(64);
    for (int i = 0; i < 64; i++) squares[i] = i;
    std::shuffle(squares.begin(), squares.end(), rng);
    const int count = 2 + int(rng() % 31);
    for (int i = 0; i < count; i++) {
        const int color = i < 2 ? i : int(rng() % 2);
        const int type = i < 2 ? 6 : 1 + int(rng() % 5);
        pos.pieces.push_back({color, type, squares[i]});
        if (i < 2) pos.kings[i] = squares[i];
    }
    return pos;
}

std::vector<Kernel> SupportedKernels() {
    std::vector<Kernel> kernels;
    for (Kernel k : {Kernel::Portable, Kernel::Sse2, Kernel::Avx2, Kernel::Avx512})
        if (KernelSupported(k)) kernels.push_back(k);
    return kernels;
}

// Puts the best path back when a test has picked another.
struct KernelGuard {
    Kernel saved = ActiveKernel();
    ~KernelGuard() { UseKernel(saved); }
};

struct NetCase {
    const char* name;
    int inBuckets, outBuckets;
    Activation act;
    bool mirror;
};
const NetCase NET_CASES[] = {
    {"crelu", 1, 1, CReLU, false},
    {"screlu", 1, 1, SCReLU, false},
    {"crelu, 8 output buckets", 1, 8, CReLU, false},
    {"screlu, 4 king buckets mirrored, 8 output buckets", 4, 8, SCReLU, true},
};

// The integer network gives the scores a float computation of the file's
// weights gives, but for the truncation of the last division.
TEST(Nnue, ScoresFollowTheFloatReference) {
    KernelGuard guard;
    for (const NetCase& c : NET_CASES) {
        SCOPED_TRACE(c.name);
        const FloatNet f(c.inBuckets, c.outBuckets, c.act, c.mirror, 7);
        Network net;
        std::string error;
        const std::vector<unsigned char> bytes = f.Bytes();
        ASSERT_TRUE(net.Read(bytes.data(), bytes.size(), &error)) << error;
        std::mt19937 rng(11);
        for (int i = 0; i < 200; i++) {
            const RandomPosition pos = MakePosition(rng);
            Accumulator acc;
            net.Refresh(acc, pos.pieces.data(), int(pos.pieces.size()), pos.kings);
            for (int stm = 0; stm < 2; stm++)
                EXPECT_NEAR(net.Evaluate(acc, stm, int(pos.pieces.size())), f.Score(pos.pieces, stm, pos.kings), 1.0);
        }
    }
}

// Every path the processor has computes the same integers as the portable
// one, for accumulators anywhere in the 16-bit range (wrapping sums, values
// below 0 and above the clipping bound).
TEST(Nnue, InstructionSetPathsAgreeWithThePortableOne) {
    KernelGuard guard;
    const std::vector<Kernel> kernels = SupportedKernels();
    std::printf("paths: ");
    for (Kernel k : kernels) std::printf("%s ", KernelName(k));
    std::printf("\n");
    for (const NetCase& c : NET_CASES) {
        SCOPED_TRACE(c.name);
        const FloatNet f(c.inBuckets, c.outBuckets, c.act, c.mirror, 3);
        Network net;
        std::string error;
        const std::vector<unsigned char> bytes = f.Bytes();
        ASSERT_TRUE(net.Read(bytes.data(), bytes.size(), &error)) << error;
        std::mt19937 rng(5);
        for (int i = 0; i < 100; i++) {
            Accumulator acc;
            for (auto& half : acc.v)
                for (int16_t& x : half) x = int16_t(rng());
            const RandomPosition pos = MakePosition(rng);
            const std::vector<PieceSquare> added(pos.pieces.begin(), pos.pieces.begin() + 2);
            const std::vector<PieceSquare> removed(pos.pieces.begin() + 2, pos.pieces.end());
            int expected[2] = {};
            Accumulator expectedUpdate, expectedRefresh;
            for (Kernel k : kernels) {
                SCOPED_TRACE(KernelName(k));
                ASSERT_TRUE(UseKernel(k));
                Accumulator updated, refreshed;
                net.Update(acc, updated, added.data(), 2, removed.data(), int(removed.size()), pos.kings);
                net.Refresh(refreshed, pos.pieces.data(), int(pos.pieces.size()), pos.kings);
                for (int stm = 0; stm < 2; stm++) {
                    const int score = net.Evaluate(acc, stm, int(pos.pieces.size()));
                    if (k == Kernel::Portable) expected[stm] = score;
                    EXPECT_EQ(score, expected[stm]);
                }
                if (k == Kernel::Portable) {
                    expectedUpdate = updated;
                    expectedRefresh = refreshed;
                }
                EXPECT_EQ(std::memcmp(&updated, &expectedUpdate, sizeof updated), 0);
                EXPECT_EQ(std::memcmp(&refreshed, &expectedRefresh, sizeof refreshed), 0);
            }
        }
    }
}

// Random moves, captures, promotions and king moves, each followed by an
// update of the previous ply's accumulator (or, for a king that changes its
// inputs, a refresh of its side's view), give the accumulator a refresh
// gives, on every path.
TEST(Nnue, UpdatesEqualRefreshes) {
    KernelGuard guard;
    const FloatNet f(4, 1, CReLU, true, 9);
    Network net;
    std::string error;
    const std::vector<unsigned char> bytes = f.Bytes();
    ASSERT_TRUE(net.Read(bytes.data(), bytes.size(), &error)) << error;
    for (Kernel k : SupportedKernels()) {
        SCOPED_TRACE(KernelName(k));
        ASSERT_TRUE(UseKernel(k));
        std::mt19937 rng(21);
        int refreshes = 0, kingUpdates = 0;
        for (int game = 0; game < 20; game++) {
            RandomPosition pos = MakePosition(rng);
            std::vector<Accumulator> stack(1);
            net.Refresh(stack[0], pos.pieces.data(), int(pos.pieces.size()), pos.kings);
            for (int step = 0; step < 60; step++) {
                std::vector<PieceSquare> added, removed;
                const size_t mover = rng() % pos.pieces.size();
                PieceSquare& p = pos.pieces[mover];
                int to = int(rng() % 64);
                while (std::any_of(pos.pieces.begin(), pos.pieces.end(),
                                   [&](const PieceSquare& q) { return q.square == to && q.type == 6; }) ||
                       to == p.square)
                    to = int(rng() % 64);
                removed.push_back(p);
                const auto victim = std::find_if(pos.pieces.begin(), pos.pieces.end(),
                                                 [&](const PieceSquare& q) { return q.square == to; });
                if (victim != pos.pieces.end()) removed.push_back(*victim);
                const int kingFrom = p.square;
                p.square = to;
                if (p.type == 1 && rng() % 4 == 0) p.type = 2 + int(rng() % 4);  // a promotion
                added.push_back(p);
                const PieceSquare moved = p;
                if (victim != pos.pieces.end()) pos.pieces.erase(victim);
                if (moved.type == 6) pos.kings[moved.color] = to;

                Accumulator next;
                for (int persp = 0; persp < 2; persp++) {
                    if (moved.type == 6 && moved.color == persp && !net.SameInputs(persp, kingFrom, to)) {
                        net.Refresh(next, persp, pos.pieces.data(), int(pos.pieces.size()), pos.kings[persp]);
                        refreshes++;
                    } else {
                        if (moved.type == 6 && moved.color == persp) kingUpdates++;
                        net.Update(stack.back(), next, persp, added.data(), int(added.size()), removed.data(),
                                   int(removed.size()), pos.kings[persp]);
                    }
                }
                stack.push_back(next);
                Accumulator fresh;
                net.Refresh(fresh, pos.pieces.data(), int(pos.pieces.size()), pos.kings);
                ASSERT_EQ(std::memcmp(&fresh, &stack.back(), sizeof fresh), 0) << "game " << game << " step " << step;
            }
        }
        // Both kinds of king move were met.
        EXPECT_GT(refreshes, 0);
        EXPECT_GT(kingUpdates, 0);
    }
}

std::string WriteScratch(const std::vector<unsigned char>& bytes) {
    std::string path = TempTemplate("tolvane-nnue");
    const int fd = mkstemp(path.data());
    if (fd >= 0) {
        if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) path.clear();
        close(fd);
    }
    return path;
}

// A file that is missing, cut short, too long, of another format, version
// or size, with a wrong checksum or weights that could overflow is refused
// with its reason, and the network in use stays; a sound file is taken, and
// the built-in network comes back on request.
TEST(Nnue, BadFilesAreRefusedAndTheNetworkInUseStays) {
    const std::vector<unsigned char> good = FloatNet(1, 8, SCReLU, false, 1).Bytes();
    struct Case {
        const char* name;
        void (*spoil)(std::vector<unsigned char>&);
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [](std::vector<unsigned char>& b) { b.clear(); }, "too short"},
        {"header only", [](std::vector<unsigned char>& b) { b.resize(128); }, "truncated"},
        {"a byte short", [](std::vector<unsigned char>& b) { b.pop_back(); }, "truncated"},
        {"a byte more", [](std::vector<unsigned char>& b) { b.push_back(0); }, "longer"},
        {"magic", [](std::vector<unsigned char>& b) { b[0] = 'X'; }, "TOLVNNUE"},
        {"version", [](std::vector<unsigned char>& b) { b[8] = 2; }, "version 2"},
        {"hidden size", [](std::vector<unsigned char>& b) { b[13] = 2; }, "512 hidden"},
        {"no input bucket", [](std::vector<unsigned char>& b) { b[16] = 0; }, "bucket counts"},
        {"nine output buckets", [](std::vector<unsigned char>& b) { b[20] = 9; }, "bucket counts"},
        {"activation", [](std::vector<unsigned char>& b) { b[24] = 2; }, "activation"},
        {"scale", [](std::vector<unsigned char>& b) { std::memset(&b[32], 0, 4); }, "quantisation"},
        {"bucket map", [](std::vector<unsigned char>& b) { b[60] = 1; }, "bucket the network lacks"},
        {"checksum", [](std::vector<unsigned char>& b) { b[1000] ^= 1; }, "checksum"},
        {"accumulator overflow",
         [](std::vector<unsigned char>& b) {
             b[128 + 2 * 77] = 0x00;
             b[128 + 2 * 77 + 1] = 0x7F;
             FloatNet::Reseal(b);
         },
         "accumulator could overflow"},
        {"squares beyond 16 bits", [](std::vector<unsigned char>& b) { b[44] = 0; }, "quantisation"},
        {"output overflow",
         [](std::vector<unsigned char>& b) {
             const size_t at = b.size() - 8 * 4 - 2 * 2 * Hidden * 8;
             for (size_t i = at; i < at + 2 * 2 * Hidden; i += 2) {
                 b[i] = 0xFF;
                 b[i + 1] = 0x7F;
             }
             FloatNet::Reseal(b);
         },
         "output sum could overflow"},
    };
    UseBuiltInNetwork();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = good;
        c.spoil(bytes);
        std::string error;
        EXPECT_FALSE(LoadNetwork(bytes.data(), bytes.size(), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(&Current(), &BuiltIn());
        // The same bytes from a file.
        const std::string path = WriteScratch(bytes);
        ASSERT_FALSE(path.empty());
        error.clear();
        EXPECT_FALSE(LoadNetwork(path, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(&Current(), &BuiltIn());
        std::remove(path.c_str());
    }
    std::string error;
    EXPECT_FALSE(LoadNetwork(std::string("/nonexistent/strong.nnue"), &error));
    EXPECT_NE(error.find("cannot open /nonexistent/strong.nnue"), std::string::npos) << error;

    const std::string path = WriteScratch(good);
    ASSERT_TRUE(LoadNetwork(path, &error)) << error;
    std::remove(path.c_str());
    const Network* loaded = &Current();
    EXPECT_NE(loaded, &BuiltIn());
    EXPECT_EQ(loaded->OutputBuckets(), 8);
    // A bad file leaves the loaded network in use, not the built-in one.
    EXPECT_FALSE(LoadNetwork(good.data(), 100, &error));
    EXPECT_EQ(&Current(), loaded);
    UseBuiltInNetwork();
    EXPECT_EQ(&Current(), &BuiltIn());
}

// The pieces of a position on the classic board.
std::vector<PieceSquare> PiecesOf(const char* fen, int* stm, int kings[2]) {
    Position pos;
    EXPECT_EQ(pos.ReadFromFEN(fen), OK) << fen;
    std::vector<PieceSquare> pieces;
    for (int sq = 0; sq < 64; sq++) {
        const pieceT p = pos.PieceOn[sq];
        if (p == EMPTY) continue;
        const int type = 7 - piece_Type(p);  // the board numbers king 1 ... pawn 6
        pieces.push_back({piece_Color(p), type, sq});
        if (type == 6) kings[piece_Color(p)] = sq;
    }
    *stm = pos.SideToMove;
    return pieces;
}

int BuiltInScore(const char* fen) {
    int stm = 0, kings[2] = {};
    const std::vector<PieceSquare> pieces = PiecesOf(fen, &stm, kings);
    Accumulator acc;
    BuiltIn().Refresh(acc, pieces.data(), int(pieces.size()), kings);
    return BuiltIn().Evaluate(acc, stm, int(pieces.size()));
}

// The built-in network is sound: it loads, scores a position and the same
// position with the colours exchanged alike, the start position about
// level, and a side a queen or a rook up well ahead.
TEST(Nnue, TheBuiltInNetworkLoadsAndScoresSensibly) {
    ASSERT_TRUE(BuiltIn().Loaded());
    const struct {
        const char* fen;
        const char* flipped;
    } pairs[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1",
         "r2qkb1r/pp1b1ppp/2n1pn2/2pp4/3P4/2N1PN2/PP2BPPP/R1BQ1RK1 b kq - 0 1"},
        {"8/5k2/8/3P4/8/2K5/8/8 w - - 0 1", "8/8/2k5/8/3p4/8/5K2/8 b - - 0 1"},
    };
    for (const auto& p : pairs) EXPECT_EQ(BuiltInScore(p.fen), BuiltInScore(p.flipped)) << p.fen;
    EXPECT_LT(std::abs(BuiltInScore("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")), 60);
    EXPECT_GT(BuiltInScore("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 300);
    EXPECT_LT(BuiltInScore("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), -300);
    EXPECT_GT(BuiltInScore("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"), 200);
}

}  // namespace
