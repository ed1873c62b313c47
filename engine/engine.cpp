// The engine object (placeholder, being written).
#include "engine/engine.h"

Engine::Engine()
    : maxDepth(MAX_PLY), searchTime(1000), minSearchTime(1000), maxSearchTime(1000),
      postMode(false), xboardMode(false), pruning(false), engineLog(nullptr), nodeCount(0),
      isOutOfTime(false), ply(0), easyMove(false), hardMove(false), nullMoveCount(0),
      repStackSize(0), hashAge(0), hashTableSize(0), pawnTableSize(0),
      callbackFunction(nullptr), callbackData(nullptr), numGameMoves(0) {
    gamePos.StdStart();
    searchPos.StdStart();
    pv[0].length = 0;
    SetHashTableKilobytes(32);
    SetPawnTableKilobytes(1);
}
Engine::~Engine() = default;
void Engine::SetPosition(const Position*) {}
void Engine::PlayMove(const SimpleMove&) {}
void Engine::RetractMove() {}
void Engine::Output(const char*, ...) {}
void Engine::DoMove(SimpleMove&) {}
void Engine::UndoMove(SimpleMove&) {}
void Engine::PopRepeat() {}
uint32_t Engine::RepeatedPosition() const { return 1; }
bool Engine::NoMatingMaterial() const { return false; }
bool Engine::FiftyMoveDraw() const { return false; }
