// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in network: the bytes of the repository's network file
// (TOLVANE_NNUE_FILE, set by the build, which compiles this file again when
// the network changes), taken into the program by the assembler.
#ifndef TOLVANE_NNUE_FILE
#error "TOLVANE_NNUE_FILE must name the network file"
#endif

#if defined(__APPLE__)
#define TOLVANE_SYMBOL(name) "_" #name
#define TOLVANE_RODATA ".const_data"
#define TOLVANE_PREVIOUS ".text"
#else
#define TOLVANE_SYMBOL(name) #name
#define TOLVANE_RODATA ".section .rodata"
#define TOLVANE_PREVIOUS ".previous"
#endif

// A byte after the end keeps the end symbol inside the section.
__asm__(TOLVANE_RODATA "\n"
        ".balign 64\n"
        ".globl " TOLVANE_SYMBOL(tolvane_nnue_builtin) "\n" TOLVANE_SYMBOL(tolvane_nnue_builtin) ":\n"
        ".incbin \"" TOLVANE_NNUE_FILE "\"\n"
        ".globl " TOLVANE_SYMBOL(tolvane_nnue_builtin_end) "\n" TOLVANE_SYMBOL(tolvane_nnue_builtin_end) ":\n"
        ".byte 0\n" TOLVANE_PREVIOUS "\n");
