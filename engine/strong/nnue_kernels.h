// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The network's inner loops, one table of them per instruction set: the
// portable one (nnue.cpp), SSE2 (nnue_sse2.cpp), AVX2 (nnue_avx2.cpp) and
// AVX-512 (nnue_avx512.cpp),
// each compiled for its own target so that one program runs on any x86-64
// processor and takes the best the processor has. All compute the same
// integers: the network's checks on loading rule out every overflow.
#pragma once

#include <cstdint>

#include "engine/strong/nnue.h"

namespace strong::nnue::detail {

struct KernelTable {
    // out = in + the sum of the `add` rows - the sum of the `sub` rows, each
    // Hidden entries (wrapping in 16 bits); out may be in.
    void (*update)(int16_t* out, const int16_t* in, const int16_t* const* add, int addCount, const int16_t* const* sub,
                   int subCount);
    // The output layer's sum over both halves, us with weights[0, Hidden) and
    // them with weights[Hidden, 2 * Hidden), of each entry clipped to
    // [0, qa] (CReLU), or clipped, squared, rounded and shifted right by
    // `shift` bits (SCReLU), times its weight.
    int32_t (*outputCReLU)(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t qa);
    int32_t (*outputSCReLU)(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t qa, int shift);
};

extern const KernelTable PortableKernels;
// The tables of the wider instruction sets, or nullptr where the build has
// none (a processor other than x86-64). Whether the processor has the
// instructions is for the caller to check.
const KernelTable* Sse2Kernels();
const KernelTable* Avx2Kernels();
const KernelTable* Avx512Kernels();

}  // namespace strong::nnue::detail
