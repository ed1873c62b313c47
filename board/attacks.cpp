// Attack detection, checks and pins.
#include "board/position.h"

uint32_t Position::CalcAttacks(colorT, squareT, SquareList* attackers) const {
    if (attackers) attackers->Clear();
    return 0;  // placeholder
}

bool Position::IsKingInCheckDir(directionT) const { return false; }

void Position::CalcPins() {
    for (int i = 0; i < 16; i++) PinDirection[i] = NO_DIRECTION;
}

void Position::CalcPinsDir(directionT, pieceT) {}
