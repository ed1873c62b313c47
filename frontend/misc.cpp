// The one-time table set-up and the string and file routines.
#include "frontend/misc.h"

#include "board/common.h"

directionT SquareDirection[66][66];

void tolv_Init() {
    static uint32_t calls = 0;
    if (calls > 0) return;
    calls++;
    for (int a = 0; a < 66; a++)
        for (int b = 0; b < 66; b++) SquareDirection[a][b] = NO_DIRECTION;
    const directionT dirs[8] = {UP, DOWN, LEFT, RIGHT, UP_LEFT, UP_RIGHT, DOWN_LEFT, DOWN_RIGHT};
    for (int a = 0; a < 64; a++)
        for (directionT d : dirs)
            for (squareT s = SquareStep[a][d]; s != NO_SQUARE; s = SquareStep[s][d])
                SquareDirection[a][s] = d;
}
