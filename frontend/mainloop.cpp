// Start-up and the main loop: configuration, table sizes, the log, the
// banner and the book, then for ever: ponder, read a command, and when the
// engine is to move adjudicate, answer from the book or search and reply.
#include <algorithm>
#include <cstdlib>

#include "frontend/book.h"
#include "frontend/tolvane.h"

[[noreturn]] void quitProgram() {
    stopLogging();
    exit(0);
}

// Megabytes from the configuration to the kilobytes the engine takes, in
// 64-bit arithmetic so that large settings cannot wrap.
static uint32_t megabytesToKilobytes(uint32_t mb) {
    return uint32_t(std::min<uint64_t>(uint64_t(mb) * 1024, UINT32_MAX));
}

// The size a table of 16-byte entries really has, in whole megabytes.
static uint32_t tableMegabytes(uint64_t entries) { return uint32_t(entries * 16 / (1024 * 1024)); }

// Sizes the pawn table. Its sizing takes kilobytes times 1024 in 32 bits,
// so the request is held below 4 GB where that would wrap to a tiny or
// empty table; when the memory cannot be had, half the size is tried until
// a table fits, and a comment line says so.
static void sizePawnTable(Engine& engine, uint32_t mb) {
    constexpr uint32_t MAX_PAWN_KB = UINT32_MAX / 1024;
    uint32_t kb = std::min(megabytesToKilobytes(mb), MAX_PAWN_KB);
    uint64_t wanted = uint64_t(kb) * 1024 / sizeof(PawnTableEntry);
    engine.SetPawnTableKilobytes(kb);
    while (engine.NumPawnTableEntries() == 0 && kb > 1) {
        kb /= 2;
        engine.SetPawnTableKilobytes(kb);
    }
    if (engine.NumPawnTableEntries() < wanted)
        output("# Pawn hash table of %u MB could not be allocated; using %u MB.\n", tableMegabytes(wanted),
               tableMegabytes(engine.NumPawnTableEntries()));
}

void sizeHashTables(Engine& engine) {
    engine.SetHashTableKilobytes(megabytesToKilobytes(config.hash));
    sizePawnTable(engine, config.pawnhash);
}

void reportHashTables(const Engine& engine) {
    output("# Main hash table size: %3u MB = %8u entries.\n", tableMegabytes(engine.NumHashTableEntries()),
           engine.NumHashTableEntries());
    output("# Pawn hash table size: %3u MB = %8u entries.\n", tableMegabytes(engine.NumPawnTableEntries()),
           engine.NumPawnTableEntries());
}

void startUp(Engine& engine, int argc, char** argv, const char* dataDir) {
    engine.SetXBoardMode(false);
    engine.SetCallbackFunction(callback, nullptr);

    const std::string configFile = findDataFile(CONFIG_FILE_NAME, dataDir);
    bool configLoaded = readConfigFile(config, configFile.c_str());
    // -hash=64, /hash=64, --hash=64 and hash=64 all mean the same.
    for (int i = 1; i < argc; i++) {
        const char* text = argv[i];
        while (*text == '/' || *text == '-') text++;
        if (!readConfigLine(text, config)) output("Unrecognised command-line parameter: %s\n", argv[i]);
    }

    sizeHashTables(engine);
    engine.SetPruning(config.pruning);

    if (config.log) {
        startLogging(config.logfile.c_str());
        engine.SetLogFile(logFile);
    }

    output("# Tolvane %s   %s\n", TOLVANE_VERSION, TOLVANE_ORIGIN);
    output("# Configuration file (%s) was %s.\n", configFile.c_str(), configLoaded ? "loaded" : "not loaded");
    output("# Log file (%s): %s.\n", config.logfile.c_str(), isLogging() ? "on" : "off");
    output("# Futility pruning: %s.\n", config.pruning ? "on" : "off");
    reportHashTables(engine);
    const std::string bookFile = findDataFile(config.bookfile, dataDir);
    uint32_t positions = readBook(bookFile.c_str());
    output("# Opening book (%s): %u positions.\n", bookFile.c_str(), positions);
}

bool adjudicate(Engine& engine) {
    if (engine.NoMatingMaterial()) {
        output("1/2-1/2 {No mating material}\n");
        return true;
    }
    if (engine.FiftyMoveDraw()) {
        output("1/2-1/2 {Draw by 50 move rule}\n");
        return true;
    }
    if (engine.RepeatedPosition() >= 3) {
        output("1/2-1/2 {Draw by repetition}\n");
        return true;
    }
    return false;
}

// Plays a book move at once; in xboard's post mode a thinking line of
// zeros shows it.
static void playBookMove(Engine& engine, SimpleMove move) {
    char san[16];
    engine.gamePos.WriteSAN(move, san);
    engine.PlayMove(move);
    if (engine.InXBoardMode() && engine.InPostMode()) output(" 0  0  0  0  %s\n", san);
    output("move %s\n", san);
}

void mainLoop(Engine& engine) {
    for (;;) {
        ponderHit = false;
        // Analyze mode: the engine searches the game position and never
        // moves; a command that changes the position restarts the search.
        if (analyzeMode) {
            analyzeGame(engine);
            executeCommand(engine);
            continue;
        }
        if (ponderMode && !forceMode && !inputReady()) {
            SimpleMove guess;
            if (guessPonderMove(engine, guess)) ponder(engine, guess);
        }
        if (ponderHit) {
            engine.PlayMove(expectedMove);
        } else if (!executeCommand(engine)) {
            continue;
        }
        if (forceMode) continue;
        if (adjudicate(engine)) continue;

        MoveList list;
        engine.gamePos.GenerateMoves(&list);
        if (ponderHit) {
            int32_t index = list.Find(ponderReply);
            if (index >= 0) list.MoveToFront(uint32_t(index));
            if (engine.InXBoardMode()) engine.PrintHeldBackLine();
            makeReply(engine, list, ponderScore);
            continue;
        }
        if (list.Size() == 1) {
            makeReply(engine, list, 0);
            continue;
        }
        int32_t bookIndex = lookupBook(engine.gamePos, list);
        if (bookIndex >= 0) {
            playBookMove(engine, list.Get(uint32_t(bookIndex)));
            continue;
        }
        setSearchTime(engine);
        searchState = SEARCH_THINKING;
        int32_t score = engine.Think(&list);
        searchState = SEARCH_IDLE;
        // A move found within xboard's 50 ms silence still shows its score.
        if (engine.InXBoardMode()) engine.PrintHeldBackLine();
        makeReply(engine, list, score);
    }
}
