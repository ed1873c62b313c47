// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Endgame recognizers with pawns: king and pawn against king, bishop and
// rook-file pawns, a minor piece against a pawn, and queen or rook against a
// pawn with the two draw tables.
#include <array>

#include "engine/classic/recog.h"

namespace {

// The winning score of king and pawn against king: a base and a step per
// rank the pawn has advanced.
constexpr int32_t KPK_WIN_BASE = 500;
constexpr int32_t KPK_WIN_PER_RANK = 5;

// The draw tables, in the orientation of their recognizers: the pawn belongs
// to Black, moves down, and stands on files a to d. Each row is the pawn's
// square, its king's square, then the squares of the other king on which the
// position is a draw, ended by NO_SQUARE; a further NO_SQUARE ends the table.
// clang-format off
constexpr squareT KQKPDrawRuns[] = {
    // a2, b1: g1, h1, f2-h2, g3, h3, f4-h4, e5-h5, a6, c6-h6, rank 7, rank 8
    A2, B1, G1, H1, F2, G2, H2, G3, H3, F4, G4, H4, E5, F5, G5, H5, A6, C6, D6, E6, F6, G6, H6, A7,
    B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // a2, b2: f1-h1, g2, h2, f3-h3, f4-h4, f5-h5, a6, c6-h6, rank 7, rank 8
    A2, B2, F1, G1, H1, G2, H2, F3, G3, H3, F4, G4, H4, F5, G5, H5, A6, C6, D6, E6, F6, G6, H6, A7,
    B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c2, c1: h6, rank 7, rank 8
    C2, C1, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c2, d1: f6-h6, rank 7, rank 8
    C2, D1, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c2, d2: f6-h6, rank 7, rank 8
    C2, D2, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    NO_SQUARE};
// clang-format on

// clang-format off
constexpr squareT KRKPDrawRuns[] = {
    // a2, b2: d1, d2, d3, c4
    A2, B2, D1, D2, D3, C4, NO_SQUARE,
    // a2, b3: e1-h1, d4-h4, rank 5, rank 6, a7, b7
    A2, B3, E1, F1, G1, H1, D4, E4, F4, G4, H4, A5, B5, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6,
    F6, G6, H6, A7, B7, NO_SQUARE,
    // b2, c1: f1-h1, f2-h2, e3-h3, a4, d4-h4, a5, c5-h5, a6, c6-h6, a7, c7-h7, a8, c8-h8
    B2, C1, F1, G1, H1, F2, G2, H2, E3, F3, G3, H3, A4, D4, E4, F4, G4, H4, A5, C5, D5, E5, F5, G5,
    H5, A6, C6, D6, E6, F6, G6, H6, A7, C7, D7, E7, F7, G7, H7, A8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE,
    // b2, a2: e1-h1, e2-h2, e3-h3, d4-h4, b5-h5, rank 6, rank 7, rank 8
    B2, A2, E1, F1, G1, H1, E2, F2, G2, H2, E3, F3, G3, H3, D4, E4, F4, G4, H4, B5, C5, D5, E5, F5,
    G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8,
    G8, H8, NO_SQUARE,
    // b2, c2: e1, e2, e3, c4, d4
    B2, C2, E1, E2, E3, C4, D4, NO_SQUARE,
    // b2, a3: f2-h2, f3-h3, f4-h4, a5, e5, g5, h5, a6-f6, h6, a7-g7, rank 8
    B2, A3, F2, G2, H2, F3, G3, H3, F4, G4, H4, A5, E5, G5, H5, A6, B6, C6, D6, E6, F6, H6, A7, B7,
    C7, D7, E7, F7, G7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b2, b3: f2-h2, f3-h3, f4-h4, a5-e5, g5, h5, a6-f6, h6, a7-g7, rank 8
    B2, B3, F2, G2, H2, F3, G3, H3, F4, G4, H4, A5, B5, C5, D5, E5, G5, H5, A6, B6, C6, D6, E6, F6,
    H6, A7, B7, C7, D7, E7, F7, G7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b2, c3: e3, a5-e5, a6-d6, a7-c7, a8-c8
    B2, C3, E3, A5, B5, C5, D5, E5, A6, B6, C6, D6, A7, B7, C7, A8, B8, C8, NO_SQUARE,
    // c2, d1: g1, h1, g2, h2, f3-h3, a4, b4, e4-h4, a5, b5, d5-h5, a6, b6, d6-h6, a7, b7, d7-h7,
    //     a8, b8, d8-h8
    C2, D1, G1, H1, G2, H2, F3, G3, H3, A4, B4, E4, F4, G4, H4, A5, B5, D5, E5, F5, G5, H5, A6, B6,
    D6, E6, F6, G6, H6, A7, B7, D7, E7, F7, G7, H7, A8, B8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c2, b2: a4, b4, b5, b6, b7, b8
    C2, B2, A4, B4, B5, B6, B7, B8, NO_SQUARE,
    // c2, b3: a5-d5, a6-d6, b7-e7, b8-e8
    C2, B3, A5, B5, C5, D5, A6, B6, C6, D6, B7, C7, D7, E7, B8, C8, D8, E8, NO_SQUARE,
    // c2, d3: f3, b5-f5, a6-e6, a7-d7, a8-d8
    C2, D3, F3, B5, C5, D5, E5, F5, A6, B6, C6, D6, E6, A7, B7, C7, D7, A8, B8, C8, D8, NO_SQUARE,
    // d2, c1: g1, h1, g2, h2, a3, g3, h3, a4, b4, e4-h4, a5, b5, e5-h5, a6, b6, e6-h6, a7, b7,
    //     e7-h7, a8, b8, e8-h8
    D2, C1, G1, H1, G2, H2, A3, G3, H3, A4, B4, E4, F4, G4, H4, A5, B5, E5, F5, G5, H5, A6, B6, E6,
    F6, G6, H6, A7, B7, E7, F7, G7, H7, A8, B8, E8, F8, G8, H8, NO_SQUARE,
    // d2, d1: h1, h2, h3, a4, g4, h4, rank 5, rank 6, rank 7, rank 8
    D2, D1, H1, H2, H3, A4, G4, H4, A5, B5, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d2, e1: a1, h1, a2, h2, a3, g3, h3, a4-c4, f4-h4, a5-c5, e5-h5, a6-c6, e6-h6, a7-c7, e7-h7,
    //     a8-c8, e8-h8
    D2, E1, A1, H1, A2, H2, A3, G3, H3, A4, B4, C4, F4, G4, H4, A5, B5, C5, E5, F5, G5, H5, A6, B6,
    C6, E6, F6, G6, H6, A7, B7, C7, E7, F7, G7, H7, A8, B8, C8, E8, F8, G8, H8, NO_SQUARE,
    // d2, c3: a3, a5-e5, b6-e6, c7-f7, c8-f8
    D2, C3, A3, A5, B5, C5, D5, E5, B6, C6, D6, E6, C7, D7, E7, F7, C8, D8, E8, F8, NO_SQUARE,
    // d2, d3: h2, h3, h4, a5-g5, rank 6, rank 7, rank 8
    D2, D3, H2, H3, H4, A5, B5, C5, D5, E5, F5, G5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7,
    E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d2, e3: g3, c5-g5, c6-f6, b7-e7, b8-e8
    D2, E3, G3, C5, D5, E5, F5, G5, C6, D6, E6, F6, B7, C7, D7, E7, B8, C8, D8, E8, NO_SQUARE,
    // a3, b2: e1-h1, e2-h2, d3-h3, d4-h4, d5-h5, rank 6, rank 7, rank 8
    A3, B2, E1, F1, G1, H1, E2, F2, G2, H2, D3, E3, F3, G3, H3, D4, E4, F4, G4, H4, D5, E5, F5, G5,
    H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8,
    H8, NO_SQUARE,
    // a3, b3: f1-h1, f2-h2, f3-h3, d4-h4, d5-h5, rank 6, rank 7, rank 8
    A3, B3, F1, G1, H1, F2, G2, H2, F3, G3, H3, D4, E4, F4, G4, H4, D5, E5, F5, G5, H5, A6, B6, C6,
    D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // a3, b4: g1, h1, g2, h2, g3, h3, g4, h4, d5-h5, rank 6, rank 7, rank 8
    A3, B4, G1, H1, G2, H2, G3, H3, G4, H4, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7,
    B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b3, a2: f1-h1, f2-h2, f3-h3, f4-h4, e5-h5, b6-h6, rank 7, rank 8
    B3, A2, F1, G1, H1, F2, G2, H2, F3, G3, H3, F4, G4, H4, E5, F5, G5, H5, B6, C6, D6, E6, F6, G6,
    H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b3, b2: g1, h1, g2, h2, g3, h3, g4, h4, f5-h5, f6-h6, rank 7, rank 8
    B3, B2, G1, H1, G2, H2, G3, H3, G4, H4, F5, G5, H5, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b3, c2: f1-h1, g2, h2, e3-h3, e4-h4, a5, b5, d5-h5, rank 6, rank 7, rank 8
    B3, C2, F1, G1, H1, G2, H2, E3, F3, G3, H3, E4, F4, G4, H4, A5, B5, D5, E5, F5, G5, H5, A6, B6,
    C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE,
    // b3, a3: g1, h1, g2, h2, g3, h3, g4, h4, g5, h5, f6-h6, rank 7, rank 8
    B3, A3, G1, H1, G2, H2, G3, H3, G4, H4, G5, H5, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8,
    B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b3, c3: g1, h1, g2, h2, g3, h3, e4-h4, c5-h5, rank 6, rank 7, rank 8
    B3, C3, G1, H1, G2, H2, G3, H3, E4, F4, G4, H4, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6,
    G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b3, a4: h1, h2, h3, h4, h5, h6, g7, h7, rank 8
    B3, A4, H1, H2, H3, H4, H5, H6, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b3, b4: g1, h1, g2, h2, g3, h3, g4, h4, f5-h5, rank 6, rank 7, rank 8
    B3, B4, G1, H1, G2, H2, G3, H3, G4, H4, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7,
    D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b3, c4: h1, h2, h3, h4, e5-h5, c6-h6, rank 7, rank 8
    B3, C4, H1, H2, H3, H4, E5, F5, G5, H5, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, b2: g1, h1, g2, h2, g3, h3, g4, h4, a5, c5-h5, rank 6, rank 7, rank 8
    C3, B2, G1, H1, G2, H2, G3, H3, G4, H4, A5, C5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6,
    H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, c2: h1, h2, h3, h4, g5, h5, rank 6, rank 7, rank 8
    C3, C2, H1, H2, H3, H4, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, d2: g1, h1, h2, f3-h3, f4-h4, a5-c5, e5-h5, rank 6, rank 7, rank 8
    C3, D2, G1, H1, H2, F3, G3, H3, F4, G4, H4, A5, B5, C5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6,
    G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, b3: h1, h2, h3, h4, a5, b5, h5, rank 6, rank 7, rank 8
    C3, B3, H1, H2, H3, H4, A5, B5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7,
    H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, d3: h1, h2, h3, f4-h4, d5-h5, rank 6, rank 7, rank 8
    C3, D3, H1, H2, H3, F4, G4, H4, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7,
    D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, b4: a6, b6, rank 7, rank 8
    C3, B4, A6, B6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, c4: h1, h2, h3, h4, g5, h5, rank 6, rank 7, rank 8
    C3, C4, H1, H2, H3, H4, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c3, d4: f5-h5, d6-h6, rank 7, rank 8
    C3, D4, F5, G5, H5, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8,
    G8, H8, NO_SQUARE,
    // d3, c2: h1, h2, a3, h3, a4, h4, a5, b5, d5-h5, rank 6, rank 7, rank 8
    D3, C2, H1, H2, A3, H3, A4, H4, A5, B5, D5, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7,
    B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d3, d2: h5, rank 6, rank 7, rank 8
    D3, D2, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8,
    F8, G8, H8, NO_SQUARE,
    // d3, e2: h1, h2, g3, h3, g4, h4, a5-d5, f5-h5, rank 6, rank 7, rank 8
    D3, E2, H1, H2, G3, H3, G4, H4, A5, B5, C5, D5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7,
    B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d3, c3: a4, a5-c5, rank 6, rank 7, rank 8
    D3, C3, A4, A5, B5, C5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8,
    C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d3, e3: g4, h4, e5-h5, rank 6, rank 7, rank 8
    D3, E3, G4, H4, E5, F5, G5, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d3, c4: a5, a6-c6, rank 7, rank 8
    D3, C4, A5, A6, B6, C6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE,
    // d3, d4: h5, rank 6, rank 7, rank 8
    D3, D4, H5, A6, B6, C6, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8,
    F8, G8, H8, NO_SQUARE,
    // d3, e4: g5, h5, e6-h6, rank 7, rank 8
    D3, E4, G5, H5, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE,
    // a4, a3: h1, h2, h3, h4, h5, h6, h7, h8
    A4, A3, H1, H2, H3, H4, H5, H6, H7, H8, NO_SQUARE,
    // a4, b3: g1, h1, g2, h2, g3, h3, g4, h4, e5-h5, e6-h6, rank 7, rank 8
    A4, B3, G1, H1, G2, H2, G3, H3, G4, H4, E5, F5, G5, H5, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7,
    G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // a4, b4: h1, h2, h3, h4, h5, d6-h6, rank 7, rank 8
    A4, B4, H1, H2, H3, H4, H5, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8,
    E8, F8, G8, H8, NO_SQUARE,
    // a4, a5: a7, rank 8
    A4, A5, A7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // a4, b5: rank 7, rank 8
    A4, B5, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b4, a3: h1, h2, h3, h4, h5, h6, g7, h7, rank 8
    B4, A3, H1, H2, H3, H4, H5, H6, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b4, b3: h6, g7, h7, rank 8
    B4, B3, H6, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b4, c3: h1, h2, h3, h4, e5-h5, d6-h6, rank 7, rank 8
    B4, C3, H1, H2, H3, H4, E5, F5, G5, H5, D6, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8,
    B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b4, a4: g7, h7, f8-h8
    B4, A4, G7, H7, F8, G8, H8, NO_SQUARE,
    // b4, c4: d6-h6, d7-h7, rank 8
    B4, C4, D6, E6, F6, G6, H6, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b4, a5: h8
    B4, A5, H8, NO_SQUARE,
    // b4, c5: e7-h7, e8-h8
    B4, C5, E7, F7, G7, H7, E8, F8, G8, H8, NO_SQUARE,
    // c4, b3: a6, rank 7, rank 8
    C4, B3, A6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c4, c3: f7-h7, rank 8
    C4, C3, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c4, d3: f5-h5, e6-h6, rank 7, rank 8
    C4, D3, F5, G5, H5, E6, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8,
    H8, NO_SQUARE,
    // c4, b4: a6, a7, h7, rank 8
    C4, B4, A6, A7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c4, d4: e6-h6, e7-h7, rank 8
    C4, D4, E6, F6, G6, H6, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // c4, d5: f7-h7, f8-h8
    C4, D5, F7, G7, H7, F8, G8, H8, NO_SQUARE,
    // d4, c3: a5, a6, b6, rank 7, rank 8
    D4, C3, A5, A6, B6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d4, d3: a7, g7, h7, rank 8
    D4, D3, A7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d4, e3: g5, h5, f6-h6, rank 7, rank 8
    D4, E3, G5, H5, F6, G6, H6, A7, B7, C7, D7, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE,
    // d4, c4: a6, b6, a7, b7, rank 8
    D4, C4, A6, B6, A7, B7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d4, e4: f6-h6, f7-h7, rank 8
    D4, E4, F6, G6, H6, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // d4, c5: a7, a8
    D4, C5, A7, A8, NO_SQUARE,
    // d4, d5: a8, b8, f8-h8
    D4, D5, A8, B8, F8, G8, H8, NO_SQUARE,
    // d4, e5: g7, h7, g8, h8
    D4, E5, G7, H7, G8, H8, NO_SQUARE,
    // a5, b4: e7-h7, rank 8
    A5, B4, E7, F7, G7, H7, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // a5, b5: rank 8
    A5, B5, A8, B8, C8, D8, E8, F8, G8, H8, NO_SQUARE,
    // b5, c4: e7-h7, e8-h8
    B5, C4, E7, F7, G7, H7, E8, F8, G8, H8, NO_SQUARE,
    // b5, c5: f8-h8
    B5, C5, F8, G8, H8, NO_SQUARE,
    NO_SQUARE};
// clang-format on
constexpr size_t KQKP_ROWS = 5;
constexpr size_t KRKP_ROWS = 75;

// Turns the square runs into one bit set per row. A table whose runs do not
// make exactly the stated number of rows fails to compile.
template <size_t Rows, size_t N>
constexpr std::array<DrawTableRow, Rows> buildDrawTable(const squareT (&runs)[N]) {
    std::array<DrawTableRow, Rows> table{};
    size_t i = 0;
    for (size_t row = 0; row < Rows; row++) {
        if (i + 2 >= N || runs[i] == NO_SQUARE) throw "draw table has too few rows";
        table[row].pawn = runs[i++];
        table[row].king = runs[i++];
        while (runs[i] != NO_SQUARE) table[row].squares |= uint64_t(1) << runs[i++];
        i++;
    }
    if (i + 1 != N || runs[i] != NO_SQUARE) throw "draw table has too many rows";
    return table;
}

constexpr auto KQKPDraws = buildDrawTable<KQKP_ROWS>(KQKPDrawRuns);
constexpr auto KRKPDraws = buildDrawTable<KRKP_ROWS>(KRKPDrawRuns);

// Whether the table lists sq for this pawn and pawn king.
bool drawListed(std::span<const DrawTableRow> table, squareT pawn, squareT king, squareT sq) {
    for (const DrawTableRow& row : table)
        if (row.pawn == pawn && row.king == king) return (row.squares >> sq) & 1;
    return false;
}

// Queen or rook against a pawn: orients the pawn's side as Black with its
// pawn on files a to d and looks the other king up in the draw table.
int32_t majorAgainstPawn(const Position& pos, colorT strong, bool seventhOnly, std::span<const DrawTableRow> table) {
    const colorT weak = color_Flip(strong);
    squareT sk = recog_Orient(pos.PieceList[strong][0], strong);
    squareT wk = recog_Orient(pos.PieceList[weak][0], strong);
    squareT p = recog_Orient(pos.PieceList[weak][1], strong);
    if (seventhOnly && square_Rank(p) != 1) return RECOG_NO_KNOWLEDGE;
    if (!square_Adjacent(wk, p)) return RECOG_NO_KNOWLEDGE;
    if (square_Fyle(p) >= 4) {
        sk = square_FlipFyle(sk);
        wk = square_FlipFyle(wk);
        p = square_FlipFyle(p);
    }
    return drawListed(table, p, wk, sk) ? RECOG_DRAW : RECOG_NO_KNOWLEDGE;
}

}  // namespace

std::span<const DrawTableRow> KQKPDrawTable() { return KQKPDraws; }
std::span<const DrawTableRow> KRKPDrawTable() { return KRKPDraws; }

// King and pawn against king: a win when the defending king is behind the
// pawn or the attacking king controls the queening path; a draw when the
// defender blocks in front or the attacker's king is too far away.
int32_t KPK(const Position& pos) {
    const colorT strong = pos.MaterialCount[WP] == 1 ? WHITE : BLACK;
    const colorT weak = color_Flip(strong);
    const bool strongToMove = pos.SideToMove == strong;
    const squareT sk = recog_Orient(pos.PieceList[strong][0], strong);
    const squareT wk = recog_Orient(pos.PieceList[weak][0], strong);
    const squareT p = recog_Orient(pos.PieceList[strong][1], strong);
    const int pr = square_Rank(p), pf = square_Fyle(p);
    const int wkRank = square_Rank(wk), wkFile = square_Fyle(wk);
    const int skRank = square_Rank(sk), skFile = square_Fyle(sk);

    const int32_t winScore = KPK_WIN_BASE + KPK_WIN_PER_RANK * pr;
    const int32_t win = strongToMove ? recogValue(RECOG_LOWER, winScore) : recogValue(RECOG_UPPER, -winScore);

    // The defending king is not ahead of the pawn.
    if (wkRank <= pr) {
        if (strongToMove) return wkRank < pr ? win : RECOG_NO_KNOWLEDGE;
        return wkRank < pr - 1 ? win : RECOG_NO_KNOWLEDGE;
    }

    const int race = square_Distance(sk, p) - square_Distance(wk, p);
    if (race > (strongToMove ? 3 : 2)) return RECOG_DRAW;
    if ((pf == 0 || pf == 7) && wkFile == pf) return RECOG_DRAW;
    // The defending king blocks right in front of the pawn.
    if (wkFile == pf && ((pr < 5 && (wkRank == pr + 1 || wkRank == pr + 2)) || (pr == 5 && wkRank == 6)))
        return RECOG_DRAW;
    if (skRank == pr + 2 && (skFile == pf || skFile == pf + 1)) return win;
    if (skFile == pf && wkFile == pf && skRank == pr + 1 && wkRank == pr + 3)
        return pr < 4 && strongToMove ? RECOG_DRAW : win;
    return RECOG_NO_KNOWLEDGE;
}

// Bishop and rook-file pawns against a bare king: a draw when the bishop
// does not control the queening corner and the defending king holds it.
int32_t KBPK(const Position& pos) {
    const colorT strong = pos.MaterialCount[WB] ? WHITE : BLACK;
    const colorT weak = color_Flip(strong);
    const pieceT bishop = piece_Make(strong, BISHOP);
    const pieceT pawn = piece_Make(strong, PAWN);
    const bool lightBishop = pos.CountOnSquareColor[bishop][WHITE] > 0;
    // The rook file whose queening square the bishop does not cover.
    int wrongFile;
    if (strong == WHITE) wrongFile = lightBishop ? 7 : 0;
    else wrongFile = lightBishop ? 0 : 7;
    if (pos.CountOnFyle[pawn][wrongFile] != pos.MaterialCount[pawn]) return RECOG_NO_KNOWLEDGE;
    const squareT corner = square_Make(fyleT(wrongFile), strong == WHITE ? 7 : 0);
    return square_Adjacent(pos.PieceList[weak][0], corner) ? RECOG_DRAW : RECOG_NO_KNOWLEDGE;
}

// A minor piece against a pawn: the minor piece's side cannot win, except
// for the odd mate of a king cornered by its own pawn.
int32_t KMKP(const Position& pos) {
    const uint8_t* m = pos.MaterialCount;
    const colorT minorSide = (m[WB] || m[WN]) ? WHITE : BLACK;
    const colorT pawnSide = color_Flip(minorSide);
    const squareT pk = pos.PieceList[pawnSide][0];
    const squareT p = pos.PieceList[pawnSide][1];
    const squareT mk = pos.PieceList[minorSide][0];
    if (pos.SideToMove == minorSide) {
        if (recog_IsCorner(pk) && square_Adjacent(pk, p) && square_Distance(pk, mk) == 2) return RECOG_NO_KNOWLEDGE;
        return recogValue(RECOG_UPPER, 0);
    }
    return recogValue(RECOG_LOWER, 0);
}

// Queen against a pawn one step from promotion and supported by its king:
// the rook and bishop pawns draw when the queen's king is too far away.
int32_t KQKP(const Position& pos) {
    const colorT strong = pos.MaterialCount[WQ] ? WHITE : BLACK;
    return majorAgainstPawn(pos, strong, true, KQKPDraws);
}

// Rook against a pawn supported by its king: drawn when the rook's king is
// too far away to help.
int32_t KRKP(const Position& pos) {
    const colorT strong = pos.MaterialCount[WR] ? WHITE : BLACK;
    return majorAgainstPawn(pos, strong, false, KRKPDraws);
}
