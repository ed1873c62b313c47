// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The network's inner loops in SSE2, the vector instructions every x86-64
// processor has: the path of processors without AVX2.
#include "engine/strong/nnue_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace strong::nnue::detail {
namespace {

constexpr int LANES = 8;      // int16 entries a register
constexpr int REGISTERS = 8;  // registers summed at a time
// Both loops below rely on this: they step through whole blocks and have no code for a remainder.
// One block is 8 * 8 = 64 entries, and the 16-entry step of the output loop divides that too.
static_assert(Hidden % (LANES * REGISTERS) == 0);

// Writes in, plus each add row, minus each sub row, to out. A block of 64 entries stays in
// registers while all the rows pass over it, so it is loaded and stored once however many rows
// there are. The 16-bit sums wrap, so a passing overflow does no harm when the final value fits.
// All pointers must be aligned to 16 bytes; with both counts zero this is a plain copy.
__attribute__((target("sse2"))) void update(int16_t* out, const int16_t* in, const int16_t* const* add, int addCount,
                                            const int16_t* const* sub, int subCount) {
    for (int base = 0; base < Hidden; base += LANES * REGISTERS) {
        __m128i r[REGISTERS];
#pragma GCC unroll 8
        for (int k = 0; k < REGISTERS; k++)
            r[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + base + k * LANES));
        for (int a = 0; a < addCount; a++) {
            const int16_t* row = add[a] + base;
#pragma GCC unroll 8
            for (int k = 0; k < REGISTERS; k++)
                r[k] = _mm_add_epi16(r[k], _mm_load_si128(reinterpret_cast<const __m128i*>(row + k * LANES)));
        }
        for (int s = 0; s < subCount; s++) {
            const int16_t* row = sub[s] + base;
#pragma GCC unroll 8
            for (int k = 0; k < REGISTERS; k++)
                r[k] = _mm_sub_epi16(r[k], _mm_load_si128(reinterpret_cast<const __m128i*>(row + k * LANES)));
        }
#pragma GCC unroll 8
        // The block is stored only after its last read, so out may be the same array as in.
        for (int k = 0; k < REGISTERS; k++) _mm_store_si128(reinterpret_cast<__m128i*>(out + base + k * LANES), r[k]);
    }
}

__attribute__((target("sse2"))) int32_t horizontalSum(__m128i v) {
    // Swaps the two halves and adds: 1, 2, 3, 4 becomes 4, 6, 4, 6. The next line swaps neighbours
    // and adds, which leaves the total, 10, in the lowest lane.
    __m128i s = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

// The squares of entries up to 255 fit 16 bits unsigned, and so do they
// with the rounding term; the logical shift brings them under 2^15.
template <bool Squared>
__attribute__((target("sse2"))) int32_t output(const int16_t* us, const int16_t* them, const int16_t* weights,
                                               int32_t qa, int shift) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(int16_t(qa));
    // Half of the divisor, so that the shift rounds to nearest; a shift of 0 gets no term, as 1 <<
    // -1 would be undefined. With qa at 255 the shift may be 9 at most: 65025 + 256 fits 16 bits,
    // while 65025 + 512 would wrap to 1.
    const __m128i round = _mm_set1_epi16(int16_t(shift > 0 ? 1 << (shift - 1) : 0));
    const __m128i count = _mm_cvtsi32_si128(shift);
    __m128i sum0 = zero, sum1 = zero;
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        // The weights lie in two runs of Hidden entries, the side to move's first, so swapping us
        // and them changes the result.
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += 2 * LANES) {
            __m128i v0 =
                _mm_min_epi16(_mm_max_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(acc + i)), zero), top);
            __m128i v1 = _mm_min_epi16(
                _mm_max_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(acc + i + LANES)), zero), top);
            if (Squared) {
                // The low 16 bits of the product hold the whole square, read as unsigned. An entry
                // of 200 gives 40000, negative as an int16, which is why the shift must be
                // logical: with a shift of 8, (40000 + 128) >> 8 = 156.
                v0 = _mm_srl_epi16(_mm_add_epi16(_mm_mullo_epi16(v0, v0), round), count);
                v1 = _mm_srl_epi16(_mm_add_epi16(_mm_mullo_epi16(v1, v1), round), count);
            }
            // The multiply-add reads both operands as signed 16-bit values and adds neighbouring
            // products into 32-bit lanes. Those lanes wrap without notice, so the weights must be
            // small enough for the sums to fit.
            sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(v0, _mm_load_si128(reinterpret_cast<const __m128i*>(w + i))));
            sum1 = _mm_add_epi32(sum1,
                                 _mm_madd_epi16(v1, _mm_load_si128(reinterpret_cast<const __m128i*>(w + i + LANES))));
        }
    }
    return horizontalSum(_mm_add_epi32(sum0, sum1));
}

__attribute__((target("sse2"))) int32_t outputCReLU(const int16_t* us, const int16_t* them, const int16_t* weights,
                                                    int32_t qa) {
    // The shift of 0 is a filler: without squaring nothing is shifted, and the clamped entries go
    // straight to the weights.
    return output<false>(us, them, weights, qa, 0);
}

__attribute__((target("sse2"))) int32_t outputSCReLU(const int16_t* us, const int16_t* them, const int16_t* weights,
                                                     int32_t qa, int shift) {
    return output<true>(us, them, weights, qa, shift);
}

// Filled by position, so the order here must follow the fields of KernelTable.
const KernelTable table = {update, outputCReLU, outputSCReLU};

}  // namespace

const KernelTable* Sse2Kernels() { return &table; }

}  // namespace strong::nnue::detail

#else

namespace strong::nnue::detail {
// On other processors the function still exists for its callers to link against, but they must
// check for null before using the table.
const KernelTable* Sse2Kernels() { return nullptr; }
}  // namespace strong::nnue::detail

#endif
