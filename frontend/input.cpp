// Input polling during a search.
#include "frontend/tolvane.h"

bool inputReady() { return pendingCommand[0] != '\0'; }

bool callback(Engine* engine, void*) {
    if (!inputReady()) return false;
    return executeCommand(*engine);
}
