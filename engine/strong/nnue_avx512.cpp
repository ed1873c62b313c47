// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The network's inner loops in AVX-512 (with its 16-bit instructions, BW),
// compiled for that target whatever the build's own, and used only where
// the processor has it.
#include "engine/strong/nnue_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define TOLVANE_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace strong::nnue::detail {
namespace {

constexpr int LANES = 32;     // int16 entries a register
constexpr int REGISTERS = 8;  // registers summed at a time
static_assert(Hidden % (LANES * REGISTERS) == 0);

TOLVANE_AVX512 void update(int16_t* out, const int16_t* in, const int16_t* const* add, int addCount,
                           const int16_t* const* sub, int subCount) {
    for (int base = 0; base < Hidden; base += LANES * REGISTERS) {
        __m512i r[REGISTERS];
#pragma GCC unroll 8
        for (int k = 0; k < REGISTERS; k++) r[k] = _mm512_load_si512(in + base + k * LANES);
        for (int a = 0; a < addCount; a++) {
            const int16_t* row = add[a] + base;
#pragma GCC unroll 8
            for (int k = 0; k < REGISTERS; k++) r[k] = _mm512_add_epi16(r[k], _mm512_load_si512(row + k * LANES));
        }
        for (int s = 0; s < subCount; s++) {
            const int16_t* row = sub[s] + base;
#pragma GCC unroll 8
            for (int k = 0; k < REGISTERS; k++) r[k] = _mm512_sub_epi16(r[k], _mm512_load_si512(row + k * LANES));
        }
#pragma GCC unroll 8
        for (int k = 0; k < REGISTERS; k++) _mm512_store_si512(out + base + k * LANES, r[k]);
    }
}

// The squares of entries up to 255 fit 16 bits unsigned, and so do they
// with the rounding term; the logical shift brings them under 2^15.
template <bool Squared>
TOLVANE_AVX512 int32_t output(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t qa, int shift) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i top = _mm512_set1_epi16(int16_t(qa));
    const __m512i round = _mm512_set1_epi16(int16_t(shift > 0 ? 1 << (shift - 1) : 0));
    const __m128i count = _mm_cvtsi32_si128(shift);
    __m512i sum0 = zero, sum1 = zero;
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += 2 * LANES) {
            __m512i v0 = _mm512_min_epi16(_mm512_max_epi16(_mm512_load_si512(acc + i), zero), top);
            __m512i v1 = _mm512_min_epi16(_mm512_max_epi16(_mm512_load_si512(acc + i + LANES), zero), top);
            if (Squared) {
                v0 = _mm512_srl_epi16(_mm512_add_epi16(_mm512_mullo_epi16(v0, v0), round), count);
                v1 = _mm512_srl_epi16(_mm512_add_epi16(_mm512_mullo_epi16(v1, v1), round), count);
            }
            sum0 = _mm512_add_epi32(sum0, _mm512_madd_epi16(v0, _mm512_load_si512(w + i)));
            sum1 = _mm512_add_epi32(sum1, _mm512_madd_epi16(v1, _mm512_load_si512(w + i + LANES)));
        }
    }
    // Summed through memory: the reduction intrinsics trip up GCC's
    // uninitialised-value warnings in sanitizer builds.
    alignas(64) int32_t lanes[16];
    _mm512_store_si512(lanes, _mm512_add_epi32(sum0, sum1));
    int32_t total = 0;
    for (int32_t x : lanes) total += x;
    return total;
}

TOLVANE_AVX512 int32_t outputCReLU(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t qa) {
    return output<false>(us, them, weights, qa, 0);
}

TOLVANE_AVX512 int32_t outputSCReLU(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t qa,
                                    int shift) {
    return output<true>(us, them, weights, qa, shift);
}

const KernelTable table = {update, outputCReLU, outputSCReLU};

}  // namespace

const KernelTable* Avx512Kernels() { return &table; }

}  // namespace strong::nnue::detail

#else

namespace strong::nnue::detail {
const KernelTable* Avx512Kernels() { return nullptr; }
}  // namespace strong::nnue::detail

#endif
