// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main loop: configuration, table sizes, the log, the
// banner and the book, then for ever: ponder, read a command, and when the
// engine is to move adjudicate, answer from the book or search and reply.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "frontend/book.h"
#include "frontend/settings.h"
#include "frontend/tolvane.h"

// The engine of the run, so that quitting can stop a running search's
// helper threads before the program's static objects go away.
static Engine* programEngine = nullptr;

[[noreturn]] void quitProgram() {
    if (programEngine != nullptr) programEngine->ShutDownPool();
    stopLogging();
    exit(0);
}

void applySearchOptions(Engine& engine) {
    SearchOptions options;
    options.useIID = config.useIID;
    options.pruning = config.pruning;
    options.kind = config.search;
    options.network = config.network;
    engine.SetSearchOptions(options);
}

// The strong search's network: the built-in one for an empty name. A file
// that is no sound network is refused with a line (prefix: "# " or
// "info string "), and the network in use stays; true when it was taken.
bool setNetworkFile(Engine& engine, const std::string& name, const char* prefix) {
    std::string why;
    if (!engine.SetNetworkFile(name, &why)) {
        output("%sError (network not loaded: %s): %s\n", prefix, why.c_str(), name.c_str());
        return false;
    }
    config.evalfile = name;
    output("%sEvaluation: %s.\n", prefix, evaluationText().c_str());
    return true;
}

std::string evaluationText() {
    if (!config.network) return "hand-written terms";
    return config.evalfile.empty() ? "network (built in)" : "network (" + config.evalfile + ")";
}

uint32_t maxUsefulThreads() {
    const uint32_t hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? MAX_THREADS : std::min(MAX_THREADS, 2 * hardware);
}

// More threads than the machine runs (twice its hardware threads, and never
// above the engine's limit) only make every search pay for their start.
uint32_t capThreads(int64_t wanted) {
    const uint32_t most = maxUsefulThreads();
    if (wanted < 1) return 1;
    if (wanted <= int64_t(most)) return uint32_t(wanted);
    output("# %lld search threads are more than this machine runs; using %u.\n", (long long)wanted, most);
    return most;
}

void startUp(Engine& engine, FrontEndState& /*state*/, int argc, char** argv, const char* dataDir) {
    programEngine = &engine;
    engine.SetXBoardMode(false);

    const std::string configFile = findDataFile(CONFIG_FILE_NAME, dataDir);
    bool configLoaded = readConfigFile(config, configFile.c_str());
    // -hash=64, /hash=64, --hash=64 and hash=64 all mean the same.
    for (int i = 1; i < argc; i++) {
        const char* text = argv[i];
        while (*text == '/' || *text == '-') text++;
        std::string why;
        const configLineT result = readSettingLine(text, config, why);
        if (result == CONFIG_UNKNOWN) output("Unrecognised command-line parameter: %s\n", argv[i]);
        if (result == CONFIG_BAD_VALUE) output("Error (bad value, %s): %s\n", why.c_str(), argv[i]);
    }

    sizeHashTables(engine);
    applySearchOptions(engine);
    if (!config.evalfile.empty()) {
        const std::string file = config.evalfile;
        config.evalfile.clear();
        std::string why;
        if (engine.SetNetworkFile(file, &why)) config.evalfile = file;
        else output("# Error (network not loaded: %s): %s\n", why.c_str(), file.c_str());
    }
    engine.SetThreads(config.threads);  // after the pawn table: each helper gets one of its size

    if (config.log) {
        startLogging(config.logfile.c_str());
        engine.SetLogFile(currentLog());
    }

    output("# Tolvane %s\n", TOLVANE_VERSION);
    output("# Configuration file (%s) was %s.\n", configFile.c_str(), configLoaded ? "loaded" : "not loaded");
    output("# Log file (%s): %s.\n", config.logfile.c_str(), isLogging() ? "on" : "off");
    output("# Futility pruning: %s.\n", config.pruning ? "on" : "off");
    output("# Search: %s.\n", searchKindName(config.search));
    output("# Evaluation (the strong search's): %s.\n", evaluationText().c_str());
    if (config.strength != 0) output("# Strength: %s.\n", strengthText().c_str());
    reportHashTables(engine);
    output("# Search threads: %u.\n", config.threads);
    const std::string bookFile = findDataFile(config.bookfile, dataDir);
    uint32_t positions = readBook(bookFile.c_str());
    output("# Opening book (%s): %u positions.\n", bookFile.c_str(), positions);
}

const char* drawByRule(Engine& engine) {
    if (engine.NoMatingMaterial()) return "1/2-1/2 {No mating material}\n";
    if (engine.FiftyMoveDraw()) return "1/2-1/2 {Draw by 50 move rule}\n";
    if (engine.RepetitionsByRule() >= 3) return "1/2-1/2 {Draw by repetition}\n";
    return nullptr;
}

// The result line is the engine's reply, so it ends a draw offer too.
bool adjudicate(Engine& engine, FrontEndState& state) {
    const char* result = drawByRule(engine);
    if (result == nullptr) return false;
    output("%s", result);
    state.drawOffered = false;
    return true;
}

// Whether to think on the opponent's time now: pondering is on, the engine
// plays a side and it is the other side's turn, the game goes on, and no
// input is waiting.
static bool mayPonder(Engine& engine, const FrontEndState& state) {
    if (!state.ponderMode || state.forceMode || state.gameEnded) return false;
    if (engine.GamePosition().GetToMove() == state.engineSide) return false;
    if (drawByRule(engine) != nullptr) return false;
    return !inputReady(state);
}

// Plays a book move at once; in xboard's post mode a thinking line of
// zeros shows it.
static void playBookMove(Engine& engine, FrontEndState& state, SimpleMove move) {
    char san[16];
    engine.GamePosition().WriteSAN(move, san);
    engine.PlayMove(move);
    if (engine.InXBoardMode() && engine.InPostMode()) output(" 0  0  0  0  %s\n", san);
    output("move %s\n", san);
    state.drawOffered = false;
}

void mainLoop(Engine& engine, FrontEndState& state) {
    for (;;) {
        state.ponderHit = false;
        // Analyze mode: the engine searches the game position and never
        // moves; a command that changes the position restarts the search.
        if (state.analyzeMode) {
            analyzeGame(engine, state);
            executeCommand(engine, state);
            continue;
        }
        if (mayPonder(engine, state)) {
            SimpleMove guess;
            if (guessPonderMove(engine, state, guess)) ponder(engine, state, guess);
        }
        if (state.ponderHit) {
            engine.PlayMove(state.expectedMove);
        } else if (!executeCommand(engine, state)) {
            continue;
        }
        // "force" or "result" ended the search begun on a ponder hit.
        if (state.searchAbandoned) {
            state.searchAbandoned = false;
            continue;
        }
        if (state.forceMode) continue;
        state.engineSide = engine.GamePosition().GetToMove();
        if (adjudicate(engine, state)) continue;

        MoveList list;
        engine.GamePosition().GenerateMoves(&list);
        if (state.ponderHit) {
            int32_t index = list.Find(state.ponderReply);
            if (index >= 0) list.MoveToFront(uint32_t(index));
            if (engine.InXBoardMode()) engine.PrintHeldBackLine();
            makeReply(engine, state, list, state.ponderScore);
            continue;
        }
        SimpleMove move;
        const shortcutT shortcut = moveWithoutSearch(engine, list, true, move);
        if (shortcut == ONLY_MOVE) {
            makeReply(engine, state, list, 0);
            continue;
        }
        if (shortcut == BOOK_MOVE) {
            playBookMove(engine, state, move);
            continue;
        }
        const SearchRequest request = playRequest(engine, state);
        state.searchState = SEARCH_THINKING;
        int32_t score = thinkAtLevel(engine, list, request);
        state.searchState = SEARCH_IDLE;
        // A move found within xboard's 50 ms silence still shows its score.
        if (engine.InXBoardMode()) engine.PrintHeldBackLine();
        // After "force" or "result" no move is sent. At the end of input the
        // best move found so far is, and the next read ends the program.
        if (state.searchAbandoned) {
            state.searchAbandoned = false;
            continue;
        }
        makeReply(engine, state, list, score);
    }
}
