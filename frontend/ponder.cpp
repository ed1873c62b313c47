// Pondering on the opponent's time.
#include "frontend/tolvane.h"

bool guessPonderMove(Engine&, SimpleMove&) { return false; }

void ponder(Engine&, const SimpleMove&) {}
