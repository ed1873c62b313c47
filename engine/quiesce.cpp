// Quiescence search and exchange evaluation (placeholder, being written).
#include "engine/engine.h"

int32_t Engine::Quiesce(int32_t alpha, int32_t beta) {
    (void)beta;
    return alpha;
}
int32_t Engine::SEE(squareT from, squareT to) {
    (void)from;
    (void)to;
    return 0;
}
