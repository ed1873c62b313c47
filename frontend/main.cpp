// Program entry: set up, then hand over to the main loop.
#include <cstdio>
#include <cstring>

#include "board/position.h"

int main() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    Position game;
    game.StdStart();
    printf("# Tolvane 3.6.1 (IID) KV\n");
    char line[512];
    while (fgets(line, sizeof(line), stdin) != nullptr) {
        line[strcspn(line, "\r\n")] = '\0';
        if (strcmp(line, "quit") == 0) break;
    }
    return 0;
}
