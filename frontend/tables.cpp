// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of the engine's tables. Every table the engine holds is
// counted here, the tables of each search thread once per thread, and all
// of them together are held within the cap on table memory: when the
// settings ask for more, each table whose size is a setting is cut by the
// same share, and one line says so.
#include <algorithm>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "frontend/tolvane.h"

namespace {

constexpr uint64_t MB = 1024 * 1024;

// One kind of table: the bytes one copy asks for, whether each search
// thread holds a copy of its own, and whether its size is a setting; a
// table of a fixed size is counted but never cut. `grantedKb` is what each
// copy gets.
struct TableNeed {
    const char* name;
    uint64_t bytesEach;
    bool perThread;
    bool sized;
    uint64_t grantedKb = 0;
};

enum { MAIN_TABLE, PAWN_TABLES };

// Every table the engine holds with the settings in force. A new table is
// one more line here: the sum, the cut and the report take it in. The main
// table is the table of the search in use (only that one holds memory); the
// strong search's own tables of each thread are counted whichever search
// is chosen, so that choosing it later never passes the cap.
std::vector<TableNeed> tableNeeds() {
    return {
        {"main table", uint64_t(config.hash) * MB, false, true},
        {"pawn table", uint64_t(config.pawnhash) * MB, true, true},
        {"strong search's own tables", Engine::StrongThreadBytes(), true, false},
    };
}

// Gives each table what it asks for when all of them, for `threads`
// threads, fit in `capBytes`; otherwise the tables of a fixed size keep
// theirs and the others share what is left, each cut by the same share.
// False when nothing was cut; `asked` is what all of them asked for.
bool fitTables(std::vector<TableNeed>& needs, uint32_t threads, uint64_t capBytes, uint64_t& asked) {
    uint64_t fixed = 0, sized = 0;
    for (const TableNeed& t : needs) (t.sized ? sized : fixed) += t.bytesEach * (t.perThread ? threads : 1);
    asked = fixed + sized;
    const bool cut = asked > capBytes;
    const double share = !cut || sized == 0 ? 1.0 : double(capBytes > fixed ? capBytes - fixed : 0) / double(sized);
    for (TableNeed& t : needs)
        t.grantedKb = uint64_t(t.sized ? double(t.bytesEach) * share : double(t.bytesEach)) / 1024;
    return cut;
}

// "261 MB", or "188 KB" below a megabyte.
std::string sizeText(uint64_t kb) {
    return kb >= 1024 ? std::to_string(kb / 1024) + " MB" : std::to_string(kb) + " KB";
}

// Kilobytes as the engine takes them, in 32 bits.
uint32_t toKilobytes(uint64_t kb) { return uint32_t(std::min<uint64_t>(kb, UINT32_MAX)); }

// The size a table of 16-byte entries really has, in whole megabytes.
uint32_t tableMegabytes(uint64_t entries) { return uint32_t(entries * 16 / MB); }

// Sizes the pawn table. Its sizing takes kilobytes times 1024 in 32 bits,
// so the request is held below 4 GB where that would wrap to a tiny or
// empty table; when the memory cannot be had, half the size is tried until
// a table fits, and a line says so.
void sizePawnTable(Engine& engine, uint64_t wantedKb, const char* prefix) {
    constexpr uint32_t MAX_PAWN_KB = UINT32_MAX / 1024;
    uint32_t kb = uint32_t(std::min<uint64_t>(wantedKb, MAX_PAWN_KB));
    const uint64_t wanted = uint64_t(kb) * 1024 / sizeof(PawnTableEntry);
    if (engine.NumPawnTableEntries() == wanted) return;
    engine.SetPawnTableKilobytes(kb);
    while (engine.NumPawnTableEntries() == 0 && kb > 1) {
        kb /= 2;
        engine.SetPawnTableKilobytes(kb);
    }
    if (engine.NumPawnTableEntries() < wanted)
        output("%sPawn hash table of %u MB could not be allocated; using %u MB.\n", prefix, tableMegabytes(wanted),
               tableMegabytes(engine.NumPawnTableEntries()));
}

// The main table, left as it is when it has its size already (so that a
// repeated setting keeps what the table holds). A table that cannot be had
// whole is smaller, which the engine says; a UCI front end is told too.
void sizeMainTable(Engine& engine, uint64_t wantedKb, bool uci) {
    const uint32_t kb = toKilobytes(wantedKb);
    const uint64_t wanted = Engine::HashEntriesForKilobytes(kb);
    if (engine.NumHashTableEntries() == wanted) return;
    engine.SetHashTableKilobytes(kb);
    if (uci && engine.NumHashTableEntries() < wanted)
        output("info string hash table of %u MB could not be allocated; %u MB in use\n", tableMegabytes(wanted),
               tableMegabytes(engine.NumHashTableEntries()));
}

}  // namespace

void sizeHashTables(Engine& engine, bool uci) {
    const char* prefix = uci ? "info string " : "# ";
    const uint32_t threads = std::max(config.threads, 1u);
    std::vector<TableNeed> needs = tableNeeds();
    const uint64_t capBytes = uint64_t(tableMegabytesCap()) * MB;
    uint64_t asked = 0;
    if (fitTables(needs, threads, capBytes, asked)) {
        const std::string pawn =
            threads == 1 ? "the pawn table " : "each of " + std::to_string(threads) + " pawn tables ";
        output(
            "%sThe tables would take %llu MB, more than half this machine's memory (%llu MB): the main table gets %s "
            "and %s%s.\n",
            prefix, (unsigned long long)(asked / MB), (unsigned long long)(capBytes / MB),
            sizeText(needs[MAIN_TABLE].grantedKb).c_str(), pawn.c_str(),
            sizeText(needs[PAWN_TABLES].grantedKb).c_str());
    }
    sizeMainTable(engine, needs[MAIN_TABLE].grantedKb, uci);
    sizePawnTable(engine, needs[PAWN_TABLES].grantedKb, prefix);
    // The helpers' pawn tables take the main thread's size now, not at the
    // next search, so that the sum holds between searches too.
    engine.SetThreads(engine.NumThreads());
}

// While a search runs its tables cannot be resized: then the threads are
// held to what the tables in use allow together.
void setSearchThreads(Engine& engine, uint32_t threads, bool searching, bool uci) {
    config.threads = threads;
    if (!searching) {
        // The tables of the threads there are first, then the new helpers
        // with tables of that size.
        sizeHashTables(engine, uci);
        engine.SetThreads(threads);
        return;
    }
    std::vector<TableNeed> needs = tableNeeds();
    needs[MAIN_TABLE].bytesEach = uint64_t(engine.NumHashTableEntries()) * sizeof(HashEntry);
    needs[PAWN_TABLES].bytesEach = uint64_t(engine.NumPawnTableEntries()) * sizeof(PawnTableEntry);
    uint64_t shared = 0, each = 0;
    for (const TableNeed& t : needs) (t.perThread ? each : shared) += t.bytesEach;
    const uint64_t capBytes = uint64_t(tableMegabytesCap()) * MB;
    const uint64_t room = capBytes > shared ? (capBytes - shared) / std::max<uint64_t>(each, 1) : 1;
    if (threads > room) {
        config.threads = threads = uint32_t(std::max<uint64_t>(room, 1));
        output("%sThe tables of more threads would pass half this machine's memory; using %u threads.\n",
               uci ? "info string " : "# ", threads);
    }
    engine.SetThreads(threads);
}

void reportHashTables(const Engine& engine) {
    output("# Main hash table size: %3u MB = %8u entries.\n", tableMegabytes(engine.NumHashTableEntries()),
           engine.NumHashTableEntries());
    output("# Pawn hash table size: %3u MB = %8u entries.\n", tableMegabytes(engine.NumPawnTableEntries()),
           engine.NumPawnTableEntries());
}
