// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The network's inner loops in AVX2, compiled for that target whatever the
// build's own, and used only where the processor has it.
#include "engine/strong/nnue_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace strong::nnue::detail {
namespace {

// Both loops walk the 256 accumulator entries in blocks of whole registers, the update 128 entries
// at a time and the output sum 32. The assertion below matters because there is no tail loop: a
// Hidden that is not a multiple of 128 would make the last block run past the rows.
constexpr int LANES = 16;     // int16 entries a register
constexpr int REGISTERS = 8;  // registers summed at a time
static_assert(Hidden % (LANES * REGISTERS) == 0);

// Each block stays in registers while all added and then all subtracted rows are applied, so
// memory is read and written once per block however many rows there are. A block is fully loaded
// before it is stored, which is what lets out be in. Every pointer must be 32-byte aligned, as the
// loads and stores are the aligned forms.
__attribute__((target("avx2"))) void update(int16_t* out, const int16_t* in, const int16_t* const* add, int addCount,
                                            const int16_t* const* sub, int subCount) {
    for (int base = 0; base < Hidden; base += LANES * REGISTERS) {
        __m256i r[REGISTERS];
#pragma GCC unroll 8
        for (int k = 0; k < REGISTERS; k++)
            r[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + base + k * LANES));
        for (int a = 0; a < addCount; a++) {
            const int16_t* row = add[a] + base;
#pragma GCC unroll 8
            for (int k = 0; k < REGISTERS; k++)
                r[k] = _mm256_add_epi16(r[k], _mm256_load_si256(reinterpret_cast<const __m256i*>(row + k * LANES)));
        }
        for (int s = 0; s < subCount; s++) {
            const int16_t* row = sub[s] + base;
#pragma GCC unroll 8
            for (int k = 0; k < REGISTERS; k++)
                r[k] = _mm256_sub_epi16(r[k], _mm256_load_si256(reinterpret_cast<const __m256i*>(row + k * LANES)));
        }
#pragma GCC unroll 8
        for (int k = 0; k < REGISTERS; k++)
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + base + k * LANES), r[k]);
    }
}

// Folds eight 32-bit lanes to four, two and one: the high half is added to the low, then 0x4E
// swaps the 64-bit halves and 0xB1 the neighbours within each.
__attribute__((target("avx2"))) int32_t horizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

// The squares of entries up to 255 fit 16 bits unsigned, and so do they
// with the rounding term; the logical shift brings them under 2^15.
template <bool Squared>
__attribute__((target("avx2"))) int32_t output(const int16_t* us, const int16_t* them, const int16_t* weights,
                                               int32_t qa, int shift) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(int16_t(qa));
    // A shift of 0 gets no rounding term, since 1 << -1 would be undefined.
    const __m256i round = _mm256_set1_epi16(int16_t(shift > 0 ? 1 << (shift - 1) : 0));
    const __m128i count = _mm_cvtsi32_si128(shift);
    __m256i sum0 = zero, sum1 = zero;
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += 2 * LANES) {
            __m256i v0 = _mm256_min_epi16(
                _mm256_max_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i)), zero), top);
            __m256i v1 = _mm256_min_epi16(
                _mm256_max_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i + LANES)), zero), top);
            if (Squared) {
                // With qa 255 and shift 8, a full entry gives 65025, plus 128 is 65153, shifted to
                // 254. An arithmetic shift would take 65153 for a negative number.
                v0 = _mm256_srl_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v0, v0), round), count);
                v1 = _mm256_srl_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v1, v1), round), count);
            }
            // The multiply-add reads both operands as signed 16-bit and adds neighbouring products
            // into 32-bit lanes, so v0 must already be below 2^15.
            sum0 = _mm256_add_epi32(sum0,
                                    _mm256_madd_epi16(v0, _mm256_load_si256(reinterpret_cast<const __m256i*>(w + i))));
            sum1 = _mm256_add_epi32(
                sum1, _mm256_madd_epi16(v1, _mm256_load_si256(reinterpret_cast<const __m256i*>(w + i + LANES))));
        }
    }
    return horizontalSum(_mm256_add_epi32(sum0, sum1));
}

__attribute__((target("avx2"))) int32_t outputCReLU(const int16_t* us, const int16_t* them, const int16_t* weights,
                                                    int32_t qa) {
    return output<false>(us, them, weights, qa, 0);
}

__attribute__((target("avx2"))) int32_t outputSCReLU(const int16_t* us, const int16_t* them, const int16_t* weights,
                                                     int32_t qa, int shift) {
    return output<true>(us, them, weights, qa, shift);
}

// Filled by position, so the order must follow the fields of KernelTable.
const KernelTable table = {update, outputCReLU, outputSCReLU};

}  // namespace

const KernelTable* Avx2Kernels() { return &table; }

}  // namespace strong::nnue::detail

#else

namespace strong::nnue::detail {
// Keeps the symbol defined on other processors, so callers link unchanged and test for null.
const KernelTable* Avx2Kernels() { return nullptr; }
}  // namespace strong::nnue::detail

#endif
