// Reading a position from FEN, and printing the board.
#include "board/position.h"

errorT Position::ReadFromFEN(const char*) {
    return ERROR_InvalidFEN;  // placeholder
}

void Position::DumpBoard(FILE*) const {}
