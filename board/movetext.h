// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The shape of move text, apart from any position.
#pragma once

// True when the text's first word is written as a chess move: castling
// ("O-O", "0-0-0"), a coordinate move ("e2e4", "e7e8q", "g1-f3"), a pawn
// move or capture ("e4", "exd5", "exd", "e8=Q") or a piece move ("Nf3",
// "Nbd7", "R1xa2"), with check or annotation marks allowed at its end.
// Whether the move is legal anywhere is not asked.
bool IsMoveText(const char* text);

// When the text begins with castling written with zeros ("0-0", "0-0-0",
// as many PGN files have it), perhaps after a move number ("4.0-0",
// "12...0-0-0"), returns the text after it and sets queenSide; otherwise
// returns nullptr. The castling must end its word (check and annotation
// marks may follow), so that "0-1" and "0-0-1" are no castling.
const char* ReadZeroCastling(const char* text, bool& queenSide);
