// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The network: its file form and checks, the portable inner loops, the
// choice of instruction set and the network in use.
#include "engine/strong/nnue.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/strong/nnue_kernels.h"

// The built-in network's bytes (nnue_builtin.cpp).
extern "C" const unsigned char tolvane_nnue_builtin[];
// Marks one past the last byte; BuiltIn takes the network's size from the distance between the two
// symbols.
extern "C" const unsigned char tolvane_nnue_builtin_end[];

namespace strong::nnue {

namespace detail {
namespace {

// Written as whole-row loops, which compilers turn into vector code of the
// build's own target.
void updatePortable(int16_t* out, const int16_t* in, const int16_t* const* add, int addCount, const int16_t* const* sub,
                    int subCount) {
    // The sum is built in a local copy, so out and in may be the same array, as they are when
    // Refresh works in several turns.
    int16_t sum[Hidden];
    std::memcpy(sum, in, sizeof sum);
    for (int a = 0; a < addCount; a++) {
        const int16_t* __restrict row = add[a];
        for (int i = 0; i < Hidden; i++) sum[i] = int16_t(sum[i] + row[i]);  // wraps as the vector paths do
    }
    for (int s = 0; s < subCount; s++) {
        const int16_t* __restrict row = sub[s];
        // Additions come before subtractions, so a sum may leave 16 bits for a moment; arithmetic
        // modulo 65536 brings it back as long as the final value fits.
        for (int i = 0; i < Hidden; i++) sum[i] = int16_t(sum[i] - row[i]);
    }
    std::memcpy(out, sum, sizeof sum);
}

// The weights hold the side to move's half first, then the other side's from Hidden on. The 32-bit
// sum cannot overflow because Network::Read refuses weights that would allow it.
int32_t outputCReLUPortable(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t qa) {
    int32_t sum = 0;
    for (int i = 0; i < Hidden; i++) sum += std::clamp<int32_t>(us[i], 0, qa) * weights[i];
    for (int i = 0; i < Hidden; i++) sum += std::clamp<int32_t>(them[i], 0, qa) * weights[Hidden + i];
    return sum;
}

int32_t outputSCReLUPortable(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t qa, int shift) {
    // Half of the divisor, so that the shift rounds to nearest: with shift 3 the term is 4, and a
    // square of 100 becomes 104 >> 3 = 13 where plain shifting gives 12.
    const int32_t round = shift > 0 ? 1 << (shift - 1) : 0;
    int32_t sum = 0;
    for (int i = 0; i < Hidden; i++) {
        const int32_t v = std::clamp<int32_t>(us[i], 0, qa);
        sum += ((v * v + round) >> shift) * weights[i];
    }
    for (int i = 0; i < Hidden; i++) {
        const int32_t v = std::clamp<int32_t>(them[i], 0, qa);
        sum += ((v * v + round) >> shift) * weights[Hidden + i];
    }
    return sum;
}

}  // namespace

// The entries are matched by position, so their order must follow the fields of KernelTable.
const KernelTable PortableKernels = {updatePortable, outputCReLUPortable, outputSCReLUPortable};

}  // namespace detail

// ---- Instruction sets

namespace {

// Outside x86 every kernel but the portable one is refused. AVX-512 needs both the foundation and
// the byte and word instructions.
bool cpuHas(Kernel kernel) {
#if defined(__x86_64__) || defined(__i386__)
    if (kernel == Kernel::Sse2) return __builtin_cpu_supports("sse2");
    if (kernel == Kernel::Avx2) return __builtin_cpu_supports("avx2");
    if (kernel == Kernel::Avx512) return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
    return kernel == Kernel::Portable;
}

// The result may be null for a kernel without a table, so KernelSupported must be asked before the
// pointer is used.
const detail::KernelTable* tableOf(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable: return &detail::PortableKernels;
    case Kernel::Sse2: return detail::Sse2Kernels();
    case Kernel::Avx2: return detail::Avx2Kernels();
    case Kernel::Avx512: return detail::Avx512Kernels();
    }
    return nullptr;
}

struct KernelChoice {
    Kernel kind = Kernel::Portable;
    const detail::KernelTable* table = &detail::PortableKernels;
    KernelChoice() {
        // Runs from the narrowest set to the widest without stopping, so the last supported one
        // wins. KernelSupported does not call choice(), which would re-enter the static's
        // initialisation.
        for (Kernel k : {Kernel::Sse2, Kernel::Avx2, Kernel::Avx512}) {
            if (KernelSupported(k)) {
                kind = k;
                table = tableOf(k);
            }
        }
    }
};

KernelChoice& choice() {
    static KernelChoice c;
    return c;
}

const detail::KernelTable& kernels() { return *choice().table; }

}  // namespace

bool KernelSupported(Kernel kernel) { return tableOf(kernel) != nullptr && cpuHas(kernel); }

// An unsupported kernel leaves the choice as it was. Kind and table are set together so that
// ActiveKernel names the table that kernels() hands out.
bool UseKernel(Kernel kernel) {
    if (!KernelSupported(kernel)) return false;
    choice().kind = kernel;
    choice().table = tableOf(kernel);
    return true;
}

Kernel ActiveKernel() { return choice().kind; }

const char* KernelName(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable: return "portable";
    case Kernel::Sse2: return "SSE2";
    case Kernel::Avx2: return "AVX2";
    case Kernel::Avx512: return "AVX-512";
    }
    return "?";
}

// ---- The file form. Little-endian throughout.
//
// Header, 128 bytes:
//   0   "TOLVNNUE"
//   8   u32 version (1)
//   12  u32 hidden size (Hidden)
//   16  u32 input buckets (1 ... 32)
//   20  u32 output buckets (1 ... 8)
//   24  u32 activation (0 CReLU, 1 SCReLU)
//   28  u32 flags: bit 0 mirrors the board left to right for a king on
//       files e-h (of its own side's view)
//   32  u32 QA, the first layer's scale and the clipping bound
//   36  u32 QB, the output weights' scale
//   40  u32 centipawns per unit of the float network's output
//   44  u32 SCReLU's shift S (0 for CReLU)
//   48  u64 FNV-1a checksum of everything after the header
//   56  u8[64] input bucket by the perspective's king square (seen from
//       its own side, after mirroring)
//   120 u8[8] reserved
// Then: i16 feature weights [buckets * 768][Hidden]; i16 biases [Hidden];
// i16 output weights [output buckets][2 * Hidden] (the side to move's half
// first); i32 output biases [output buckets]. The first layer's values are
// the float weights times QA; the output weights times QB; the output
// biases times QA * QB (CReLU) or QA * QA * QB (SCReLU).

namespace {

constexpr char MAGIC[8] = {'T', 'O', 'L', 'V', 'N', 'N', 'U', 'E'};
constexpr uint32_t VERSION = 1;
constexpr size_t HEADER_SIZE = 128;
// Sizes the row arrays, bounds the overflow check in Read and divides the piece counts in
// outputBucket, so a change here touches all three.
constexpr int MAX_PIECES = 32;

// Assembled byte by byte, so the host's byte order and the data's alignment do not matter. Each
// byte is widened to unsigned first, as shifting a promoted int by 24 could reach the sign bit.
uint32_t read32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t read64(const unsigned char* p) { return uint64_t(read32(p)) | uint64_t(read32(p + 4)) << 32; }
int16_t read16(const unsigned char* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

uint64_t fnv1a(const unsigned char* p, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// Counts 2 to 32 map to 0 to 30 and are then spread over the buckets. With 8 buckets, 2 to 5
// pieces give 0, 6 to 9 give 1, and 32 pieces give 30 * 8 / 32 = 7.
int outputBucket(int pieceCount, int buckets) {
    const int n = std::clamp(pieceCount, 2, MAX_PIECES) - 2;
    return std::min(buckets - 1, n * buckets / MAX_PIECES);
}

}  // namespace

// The alignment must equal the one given to operator new[] in Read, since aligned memory has to be
// freed by the matching aligned form.
void Network::Deleter::operator()(int16_t* p) const { ::operator delete[](p, std::align_val_t(64)); }

Network::Network() = default;
Network::~Network() = default;

// Checks everything on local values and assigns the members only at the end, so a refused file
// leaves the network as it was. The dimensions are checked before the payload's size is computed
// from them, and the size before the payload is read.
bool Network::Read(const void* data, size_t size, std::string* error) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    auto refuse = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (bytes == nullptr || size < HEADER_SIZE) return refuse("too short for a network file");
    if (std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) return refuse("not a network file (no TOLVNNUE tag)");
    const uint32_t version = read32(bytes + 8);
    if (version != VERSION)
        return refuse("network file version " + std::to_string(version) + ", this program reads version " +
                      std::to_string(VERSION));
    const uint32_t hidden = read32(bytes + 12), inBuckets = read32(bytes + 16), outBuckets = read32(bytes + 20);
    const uint32_t kind = read32(bytes + 24), flags = read32(bytes + 28);
    const uint32_t fileQa = read32(bytes + 32), fileQb = read32(bytes + 36), fileScale = read32(bytes + 40);
    const uint32_t fileShift = read32(bytes + 44);
    if (hidden != uint32_t(Hidden))
        return refuse("the network has " + std::to_string(hidden) + " hidden entries, this program " +
                      std::to_string(Hidden));
    if (inBuckets < 1 || inBuckets > uint32_t(MaxInputBuckets) || outBuckets < 1 ||
        outBuckets > uint32_t(MaxOutputBuckets))
        return refuse("bucket counts out of range");
    if (kind > SCReLU || (flags & ~1u) != 0) return refuse("unknown activation or flags");
    // SCReLU's squares and their rounding term fit 16 bits unsigned, and
    // shifted, 15.
    const int64_t largestSquare = int64_t(fileQa) * fileQa + (fileShift > 0 ? int64_t(1) << (fileShift - 1) : 0);
    // The bounds on the square keep the SCReLU input within a signed 16-bit value. QA 255 squares
    // to 65025: with shift 0 that is over 32767 and refused, with shift 1 it becomes 65026 >> 1 =
    // 32513 and passes.
    if (fileQa < 1 || fileQa > 1024 || fileQb < 1 || fileQb > 32767 || fileScale < 1 || fileScale > 100000 ||
        fileShift > 15 || (kind == CReLU && fileShift != 0) ||
        (kind == SCReLU && (largestSquare > 65535 || (largestSquare >> fileShift) > 32767)))
        return refuse("quantisation constants out of range");
    // Every entry must name an existing bucket, because FeatureIndex turns it into a row of the
    // weights without a further check.
    uint8_t map[64];
    std::memcpy(map, bytes + 56, 64);
    for (uint8_t b : map)
        if (b >= inBuckets) return refuse("a king square names a bucket the network lacks");

    const size_t featureCount = size_t(inBuckets) * Inputs * Hidden;
    const size_t outputCount = size_t(outBuckets) * 2 * Hidden;
    const size_t payload = (featureCount + Hidden + outputCount) * 2 + size_t(outBuckets) * 4;
    // The size must match exactly; from here on the checksum and the weights can be read without
    // testing bounds again.
    if (size != HEADER_SIZE + payload)
        return refuse(size < HEADER_SIZE + payload ? "the network file is truncated"
                                                   : "the network file is longer than its dimensions say");
    if (fnv1a(bytes + HEADER_SIZE, payload) != read64(bytes + 48)) return refuse("bad checksum");

    const size_t count = featureCount + Hidden + outputCount;
    // One block holds feature weights, biases and output weights in the file's order. The
    // unique_ptr frees it when a later check refuses the network.
    std::unique_ptr<int16_t[], Deleter> block(
        static_cast<int16_t*>(::operator new[](count * sizeof(int16_t), std::align_val_t(64), std::nothrow)),
        Deleter{});
    if (!block) return refuse("no memory for the network");
    const unsigned char* p = bytes + HEADER_SIZE;
    for (size_t i = 0; i < count; i++) block[i] = read16(p + 2 * i);
    int32_t outBias[MaxOutputBuckets] = {};
    // The output biases follow the count 16-bit values, hence the offset 2 * count. Buckets the
    // file lacks keep the zero set above.
    for (uint32_t b = 0; b < outBuckets; b++) outBias[b] = int32_t(read32(p + 2 * count + 4 * b));

    // No sum may overflow: an accumulator of 32 pieces stays within 16
    // bits, and the output layer's sum within 32.
    const int16_t* fw = block.get();
    const int16_t* fb = fw + featureCount;
    const int16_t* ow = fb + Hidden;
    // Each hidden entry is judged by its bias plus 32 times its largest weight. A bias of 767 with
    // a largest weight of 1000 gives exactly 32767 and passes; a weight of 1001 is refused.
    for (int j = 0; j < Hidden; j++) {
        int32_t largest = 0;
        for (size_t f = 0; f < size_t(inBuckets) * Inputs; f++)
            largest = std::max(largest, std::abs(int32_t(fw[f * Hidden + j])));
        if (std::abs(int32_t(fb[j])) + MAX_PIECES * largest > 32767)
            return refuse("first-layer weights so large that an accumulator could overflow");
    }
    const int64_t largestInput = kind == SCReLU ? largestSquare >> fileShift : fileQa;
    for (uint32_t b = 0; b < outBuckets; b++) {
        int64_t total = std::abs(int64_t(outBias[b]));
        // Adds magnitudes at the largest input, so the bound holds for partial sums in any order
        // too, whichever way a kernel groups them.
        for (int i = 0; i < 2 * Hidden; i++) total += largestInput * std::abs(int64_t(ow[b * 2 * Hidden + i]));
        if (total > INT32_MAX) return refuse("output weights so large that the output sum could overflow");
    }

    // Nothing can fail from here on, so the members change together.
    activation = Activation(kind);
    inputBuckets = int(inBuckets);
    outputBuckets = int(outBuckets);
    mirror = (flags & 1) != 0;
    qa = int32_t(fileQa);
    qb = int32_t(fileQb);
    scale = int32_t(fileScale);
    shift = int(fileShift);
    std::memcpy(bucketOf, map, 64);
    std::copy_n(outBias, MaxOutputBuckets, outputBiases);
    weights = std::move(block);
    // The three pointers look into the block that weights now owns and are valid only as long as
    // it is.
    featureWeights = weights.get();
    biases = featureWeights + featureCount;
    outputWeights = biases + Hidden;
    return true;
}

// Maps a piece to its row: king bucket, then own or other colour (384 = 6 types * 64 squares),
// type counted from 1, and square. For perspective 1 with its king on e8 (60), the flip gives 4,
// and with mirroring on, m is 7 and the king counts as on 3. An own piece of type 1 on e7 (52)
// becomes 52 ^ 56 ^ 7 = 11, so the row is bucketOf[3] * Inputs + 11.
int Network::FeatureIndex(int perspective, int color, int type, int square, int kingSquare) const {
    const int flip = perspective == 0 ? 0 : 56;
    const int king = kingSquare ^ flip;
    const int m = mirror && (king & 7) >= 4 ? 7 : 0;
    return bucketOf[king ^ m] * Inputs + (color == perspective ? 0 : 384) + (type - 1) * 64 + (square ^ flip ^ m);
}

// Tells whether a king move leaves the rows of the other pieces unchanged, so that Update will do;
// otherwise that perspective needs a Refresh. The mirroring is compared as well as the bucket:
// with mirroring on, e1 to d1 looks up the same bucket entry twice, yet every piece changes its
// file.
bool Network::SameInputs(int perspective, int kingFrom, int kingTo) const {
    const int flip = perspective == 0 ? 0 : 56;
    const int a = kingFrom ^ flip, b = kingTo ^ flip;
    const int ma = mirror && (a & 7) >= 4 ? 7 : 0, mb = mirror && (b & 7) >= 4 ? 7 : 0;
    return ma == mb && bucketOf[a ^ ma] == bucketOf[b ^ mb];
}

void Network::Refresh(Accumulator& acc, int perspective, const PieceSquare* pieces, int count, int kingSquare) const {
    assert(Loaded());
    const int16_t* rows[MAX_PIECES];
    // The first turn starts from the biases and later ones from the accumulator itself. The loop
    // body runs once even for no pieces, which leaves the plain biases. 40 pieces take two turns,
    // of 32 and 8.
    const int16_t* in = biases;
    // More pieces than a position has are summed in turns.
    do {
        const int n = std::min(count, MAX_PIECES);
        for (int i = 0; i < n; i++) {
            const PieceSquare& p = pieces[i];
            rows[i] =
                featureWeights + size_t(FeatureIndex(perspective, p.color, p.type, p.square, kingSquare)) * Hidden;
        }
        kernels().update(acc.v[perspective], in, rows, n, nullptr, 0);
        in = acc.v[perspective];
        pieces += n;
        count -= n;
    } while (count > 0);
}

void Network::Refresh(Accumulator& acc, const PieceSquare* pieces, int count, const int kingSquares[2]) const {
    // Each perspective is summed with its own king's square, so the array is indexed by
    // perspective.
    for (int p = 0; p < 2; p++) Refresh(acc, p, pieces, count, kingSquares[p]);
}

void Network::Update(const Accumulator& from, Accumulator& to, int perspective, const PieceSquare* added,
                     int addedCount, const PieceSquare* removed, int removedCount, int kingSquare) const {
    // The row arrays below hold MAX_PIECES entries, and only this assertion checks the counts;
    // callers have to keep to them in release builds too.
    assert(Loaded() && addedCount <= MAX_PIECES && removedCount <= MAX_PIECES);
    const int16_t* add[MAX_PIECES];
    const int16_t* sub[MAX_PIECES];
    for (int i = 0; i < addedCount; i++) {
        const PieceSquare& p = added[i];
        // Added and removed rows are both computed from the one king square. The result is right
        // only if from was built with the same bucket and mirroring, which SameInputs tells for a
        // king move.
        add[i] = featureWeights + size_t(FeatureIndex(perspective, p.color, p.type, p.square, kingSquare)) * Hidden;
    }
    for (int i = 0; i < removedCount; i++) {
        const PieceSquare& p = removed[i];
        sub[i] = featureWeights + size_t(FeatureIndex(perspective, p.color, p.type, p.square, kingSquare)) * Hidden;
    }
    kernels().update(to.v[perspective], from.v[perspective], add, addedCount, sub, removedCount);
}

void Network::Update(const Accumulator& from, Accumulator& to, const PieceSquare* added, int addedCount,
                     const PieceSquare* removed, int removedCount, const int kingSquares[2]) const {
    for (int p = 0; p < 2; p++) Update(from, to, p, added, addedCount, removed, removedCount, kingSquares[p]);
}

// Picks the output weights by piece count, runs the active kernel with the side to move's half
// first and scales the sum to centipawns, so the score is from the side to move's view.
int Network::Evaluate(const Accumulator& acc, int sideToMove, int pieceCount) const {
    assert(Loaded());
    const int bucket = outputBucket(pieceCount, outputBuckets);
    const int16_t* w = outputWeights + size_t(bucket) * 2 * Hidden;
    const int16_t* us = acc.v[sideToMove];
    const int16_t* them = acc.v[sideToMove ^ 1];
    const int32_t sum = (activation == SCReLU ? kernels().outputSCReLU(us, them, w, qa, shift)
                                              : kernels().outputCReLU(us, them, w, qa)) +
                        outputBiases[bucket];
    const int64_t divisor = int64_t(qa) * qb * (activation == SCReLU ? qa : 1);
    // The factor 1 << shift gives back what the SCReLU kernel shifted out. With QA 255, QB 64,
    // shift 1 and scale 400, a sum of 520200 gives 520200 * 400 * 2 / 4161600 = 100. The largest
    // product Read admits, about 7.0e18, still fits 64 bits.
    const int64_t cp = int64_t(sum) * scale * (int64_t(1) << shift) / divisor;
    return int(std::clamp<int64_t>(cp, -MaxScore, MaxScore));
}

// ---- The network in use

namespace {

// Owns the network loaded last, while current is what readers follow; a null current stands for
// the built-in network.
std::unique_ptr<Network> loaded;
std::atomic<const Network*> current{nullptr};

}  // namespace

// Read on the first call, once even if several threads arrive together. A failure ends the
// program, since Current has nothing else to fall back on.
const Network& BuiltIn() {
    static const Network* network = [] {
        static Network n;
        std::string error;
        if (!n.Read(tolvane_nnue_builtin, size_t(tolvane_nnue_builtin_end - tolvane_nnue_builtin), &error)) {
            std::fprintf(stderr, "# The built-in network is unusable: %s\n", error.c_str());
            std::abort();
        }
        return &n;
    }();
    return *network;
}

const Network& Current() {
    // Pairs with the release store in LoadNetwork, so a thread that sees the new pointer also sees
    // the weights behind it.
    const Network* n = current.load(std::memory_order_acquire);
    return n != nullptr ? *n : BuiltIn();
}

bool LoadNetwork(const void* bytes, size_t size, std::string* error) {
    auto fresh = std::make_unique<Network>();
    if (!fresh->Read(bytes, size, error)) return false;
    // Published before the assignment to loaded, which destroys the previous network; the other
    // way round, current would point to freed memory for a moment. References to the previous
    // network that Current gave out end here.
    current.store(fresh.get(), std::memory_order_release);
    loaded = std::move(fresh);
    return true;
}

// On success bytes holds a file that Read has accepted; nothing is put into use. If the file
// cannot be opened bytes is untouched, and after a later failure it holds what was read so far.
bool ReadNetworkFile(const std::string& path, std::vector<unsigned char>& bytes, std::string* error) {
    // The largest file a valid network can be.
    constexpr size_t LARGEST =
        HEADER_SIZE + (size_t(MaxInputBuckets) * Inputs * Hidden + Hidden + size_t(MaxOutputBuckets) * 2 * Hidden) * 2 +
        MaxOutputBuckets * 4;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        if (error != nullptr) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    unsigned char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Stops a file that is too large after at most one buffer beyond the limit, instead of
        // taking all of it into memory.
        if (bytes.size() > LARGEST) break;
    }
    // The error flag belongs to the stream and must be asked for before fclose.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || bytes.size() > LARGEST) {
        if (error != nullptr) *error = failed ? "cannot read " + path : path + " is too large for a network file";
        return false;
    }
    // Parsed only for its verdict and then dropped; LoadNetwork parses the bytes again into the
    // network it keeps.
    Network check;
    return check.Read(bytes.data(), bytes.size(), error);
}

bool LoadNetwork(const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!ReadNetworkFile(path, bytes, error)) return false;
    return LoadNetwork(bytes.data(), bytes.size(), error);
}

void UseBuiltInNetwork() {
    // Readers are sent back to the built-in network before the loaded one is freed, for the same
    // reason as in LoadNetwork.
    current.store(nullptr, std::memory_order_release);
    loaded.reset();
}

}  // namespace strong::nnue
