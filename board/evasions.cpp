// Generation of the legal moves of a side in check.
#include "board/movelist.h"
#include "board/position.h"

void Position::GenCheckEvasions(MoveList* list, int, const SquareList&) {
    list->Clear();  // placeholder
}
