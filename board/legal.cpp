// Legality of single moves and positions, and mate detection.
#include "board/movelist.h"
#include "board/position.h"

bool Position::IsLegalMove(SimpleMove&) { return false; }

bool Position::IsLegal() { return true; }

bool Position::IsKingInMate() { return false; }
