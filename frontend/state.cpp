// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The front-end state shared by the main loop, the interpreter, time
// control, replies, pondering and input polling.
#include "frontend/tolvane.h"

uint32_t movesPerControl;
int32_t ownClock;
uint32_t opponentClock;
uint32_t incrementSeconds;
int64_t incrementMillis;
int32_t controlBase;
bool fixedTime;
bool forceMode;
bool ponderMode;
searchStateT searchState;
bool drawOffered;
uint32_t drawScoreCount;
SimpleMove expectedMove;
SimpleMove ponderReply;
int32_t ponderScore;
bool ponderHit;
char pendingCommand[INPUT_LINE_SIZE];
colorT engineSide;
bool gameEnded;
bool searchAbandoned;
bool inputEnded;
FILE* logFile = nullptr;
bool analyzeMode;

// The values of a fresh run: 40 seconds on both clocks, the whole game in
// one control, the engine idle and ready to move.
void initFrontEndState() {
    movesPerControl = 0;
    ownClock = 4000;
    opponentClock = 4000;
    incrementSeconds = 0;
    incrementMillis = 0;
    controlBase = 0;
    fixedTime = false;
    forceMode = false;
    ponderMode = false;
    searchState = SEARCH_IDLE;
    drawOffered = false;
    drawScoreCount = 0;
    expectedMove = SimpleMove{};
    ponderReply = SimpleMove{};
    ponderScore = 0;
    ponderHit = false;
    pendingCommand[0] = '\0';
    analyzeMode = false;
    engineSide = BLACK;
    gameEnded = false;
    searchAbandoned = false;
    inputEnded = false;
}
