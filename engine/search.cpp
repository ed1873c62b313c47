// Iterative deepening, root search and main search (placeholder, being written).
#include "engine/engine.h"

int32_t Engine::Think(MoveList* list) {
    (void)list;
    // ThinkMultiPV passes this 0 straight on when asked for one line or none.
    return 0;
}
int32_t Engine::SearchRoot(int32_t depth, int32_t alpha, int32_t beta, MoveList& list) {
    (void)depth;
    (void)beta;
    (void)list;
    return alpha;
}
// Reads the flag alone and no clock.
bool Engine::OutOfTime() { return isOutOfTime; }
void Engine::PrintPV(int32_t depth, int32_t score, const char* label) {
    (void)depth;
    (void)score;
    (void)label;
}
void Engine::UpdatePV(const SimpleMove& m) { (void)m; }
int32_t Engine::Search(int32_t depth, int32_t alpha, int32_t beta, bool nullAllowed) {
    (void)depth;
    (void)beta;
    (void)nullAllowed;
    // searchRootFrom negates and swaps the window, so its first move scores beta: with -35 to 35
    // this returns -35, v becomes 35, and ThinkMultiPV searches again with the full window.
    return alpha;
}
bool Engine::MoveGivesCheck(const SimpleMove* m) {
    (void)m;
    return false;
}
