// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong search's evaluation network: an efficiently updated network of
// piece-square inputs. Each side's view of the board (its perspective) is a
// set of active inputs, one for every piece: its colour relative to the
// viewer, its type and its square as the viewer sees it (rank-flipped for
// Black), optionally within a bucket chosen by the viewer's king square. A
// first layer sums the weight rows of the active inputs into an accumulator
// of Hidden integers per perspective; the search keeps one accumulator a ply
// and updates it with the pieces a move adds and removes, which is much
// cheaper than the sum afresh. The evaluation clips both halves (CReLU, or
// SCReLU: clipped and squared), multiplies them by an output layer chosen by
// the number of pieces on the board, and gives centipawns for the side to
// move. Everything after training is integers, and every instruction-set
// path gives the same score.
//
// The interface takes plain numbers, independent of any board: colour 0
// White, 1 Black; piece type 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen, 6
// king; square a1 = 0 ... h8 = 63.
//
// One network is in use at a time: the one built into the program, or one
// loaded from a file (LoadNetwork). Loading is for between searches; the
// evaluation functions only read the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace strong::nnue {

constexpr int Inputs = 768;  // per king bucket: 2 colours * 6 types * 64 squares
constexpr int Hidden = 256;  // accumulator entries per perspective (fixed: other files are refused)
constexpr int MaxInputBuckets = 32;
constexpr int MaxOutputBuckets = 8;
// Scores are kept within this bound, below the search's mate scores.
constexpr int MaxScore = 30000;

enum Activation : uint32_t { CReLU = 0, SCReLU = 1 };

struct PieceSquare {
    int color;   // 0 White, 1 Black
    int type;    // 1 pawn ... 6 king
    int square;  // a1 = 0 ... h8 = 63
};

// The first layer's sums for both perspectives: v[0] White's view, v[1]
// Black's. The search keeps one per ply.
struct Accumulator {
    alignas(64) int16_t v[2][Hidden];
};

// A network, read and checked from its file form (tools/nnue/README.md has
// the layout): header with magic tag, version, dimensions, quantisation and
// checksum, then the integer weights.
class Network {
public:
    Network();
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Reads a network from its file bytes. On refusal (wrong size, magic,
    // version, dimensions, checksum, or weights whose sums could overflow)
    // returns false with the reason in *error and leaves this network as it
    // was.
    bool Read(const void* bytes, size_t size, std::string* error);
    bool Loaded() const { return weights != nullptr; }

    int InputBuckets() const { return inputBuckets; }
    int OutputBuckets() const { return outputBuckets; }
    Activation Kind() const { return activation; }

    // The input of a piece for a perspective whose king stands on
    // kingSquare: bucket * 768 + (own piece ? 0 : 384) + (type - 1) * 64 +
    // the square seen from the perspective (a8 ... h1 for Black, mirrored
    // left to right when the network says so and the king is on files e-h).
    int FeatureIndex(int perspective, int color, int type, int square, int kingSquare) const;
    // True when a perspective's inputs are the same with its king on either
    // square (same bucket, same mirroring), so that a king move from one to
    // the other can be an update rather than a refresh.
    bool SameInputs(int perspective, int kingFrom, int kingTo) const;

    // One perspective's accumulator afresh from all the pieces on the board.
    void Refresh(Accumulator& acc, int perspective, const PieceSquare* pieces, int count, int kingSquare) const;
    // Both perspectives; kingSquares[c] is colour c's king.
    void Refresh(Accumulator& acc, const PieceSquare* pieces, int count, const int kingSquares[2]) const;
    // `to` becomes `from` with the pieces removed and added (a piece that
    // moves is removed from its square and added on the other), for one
    // perspective or both, at most 32 pieces each way. Each perspective's
    // king must have kept its inputs (SameInputs); kingSquares are the
    // kings after the move. `to` may be `from`.
    void Update(const Accumulator& from, Accumulator& to, int perspective, const PieceSquare* added, int addedCount,
                const PieceSquare* removed, int removedCount, int kingSquare) const;
    void Update(const Accumulator& from, Accumulator& to, const PieceSquare* added, int addedCount,
                const PieceSquare* removed, int removedCount, const int kingSquares[2]) const;
    // Centipawns for the side to move (0 White, 1 Black); pieceCount, kings
    // included, picks the output bucket.
    int Evaluate(const Accumulator& acc, int sideToMove, int pieceCount) const;

private:
    struct Deleter {
        void operator()(int16_t* p) const;
    };
    Activation activation = CReLU;
    int inputBuckets = 0, outputBuckets = 0;
    bool mirror = false;
    int32_t qa = 0, qb = 0, scale = 0;
    int shift = 0;
    uint8_t bucketOf[64] = {};
    // One aligned block: feature weights [inputBuckets * 768][Hidden],
    // biases [Hidden], output weights [outputBuckets][2 * Hidden].
    std::unique_ptr<int16_t[], Deleter> weights;
    const int16_t* featureWeights = nullptr;
    const int16_t* biases = nullptr;
    const int16_t* outputWeights = nullptr;
    int32_t outputBiases[MaxOutputBuckets] = {};
};

// ---- The network in use.
const Network& Current();
// The network built into the program, checked on first use.
const Network& BuiltIn();
// Reads a network file (or its bytes) and uses it from now on. On refusal,
// false with the reason in *error; the network in use stays.
bool LoadNetwork(const std::string& path, std::string* error);
// Reads a network file whole and checks it, without using it: true with
// its bytes, or false with the reason.
bool ReadNetworkFile(const std::string& path, std::vector<unsigned char>& bytes, std::string* error);
bool LoadNetwork(const void* bytes, size_t size, std::string* error);
// Goes back to the built-in network.
void UseBuiltInNetwork();

// The same operations on the network in use.
inline void Refresh(Accumulator& acc, const PieceSquare* pieces, int count, const int kingSquares[2]) {
    Current().Refresh(acc, pieces, count, kingSquares);
}
inline void Update(const Accumulator& from, Accumulator& to, const PieceSquare* added, int addedCount,
                   const PieceSquare* removed, int removedCount, const int kingSquares[2]) {
    Current().Update(from, to, added, addedCount, removed, removedCount, kingSquares);
}
inline int Evaluate(const Accumulator& acc, int sideToMove, int pieceCount) {
    return Current().Evaluate(acc, sideToMove, pieceCount);
}

// ---- Instruction-set paths. The best the processor offers is chosen at
// start-up; all give the same results. Tests and benchmarks may pick one.
enum class Kernel { Portable, Sse2, Avx2, Avx512 };
bool KernelSupported(Kernel kernel);
// Uses that path from now on (for tests and benchmarks, between searches);
// false, and no change, when the processor or the build lacks it.
bool UseKernel(Kernel kernel);
Kernel ActiveKernel();
const char* KernelName(Kernel kernel);

}  // namespace strong::nnue
