/*
 * Scores every position as 0 and reports no square as an outpost.
 */
#include "engine/engine.h"

int32_t Engine::Score(int32_t, int32_t) { return 0; }
bool Engine::isOutpost(squareT, colorT) const { return false; }
