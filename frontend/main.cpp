// Program entry: set up, then hand over to the main loop.
#include <cstdio>
#include <memory>

#include "frontend/tolvane.h"

int main(int argc, char** argv) {
    setvbuf(stdin, nullptr, _IONBF, 0);
    setvbuf(stdout, nullptr, _IONBF, 0);
    initFrontEndState();
    auto engine = std::make_unique<Engine>();
    startUp(*engine, argc, argv);
    mainLoop(*engine);
}
