// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// tolvane-datagen: plays the strong search against itself from random short
// openings and writes the quiet positions of its games, each with the
// search's score and the game's result, as training data for the strong
// search's network.
//
//   tolvane-datagen --out DIR [--workers N] [--games N] [--nodes N | --depth D]
//                   [--seed S] [--progress SECONDS]
//
// Each worker is a process of its own with its own files in DIR:
// worker-NN.bin (a header, then one 32-byte record per position: the layout
// is in tools/nnue/README.md and below) and worker-NN.state (how many games
// and bytes of that file are complete). Run the same command again to go on
// where every worker stopped. Game number g of worker w plays from an
// opening drawn with a seed made of the run's seed, w, g and an attempt
// count, so no game is played twice; DIR/openings.idx, shared by the
// workers under a file lock, also refuses an opening position that another
// game already started from.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/engine.h"

namespace {

// ---- Settings of the games. A random opening has 8 or 9 plies and is kept
// only when a search of its last position finds neither side far ahead.
constexpr int OPENING_PLIES = 8;
constexpr int OPENING_EXTRA_PLIES = 2;  // 0 or 1 more
constexpr int32_t OPENING_SCORE_LIMIT = 200;
constexpr int MAX_OPENING_ATTEMPTS = 1000;
// Adjudication: a score beyond this for both sides on so many plies in a
// row wins; a score within this on so many plies in a row, once the game
// is this long, draws; a game this long is a draw.
constexpr int32_t WIN_SCORE = 2000;
constexpr int WIN_PLIES = 6;
constexpr int32_t DRAW_SCORE = 10;
constexpr int DRAW_PLIES = 12;
constexpr int DRAW_MIN_PLY = 80;
constexpr int MAX_GAME_PLIES = 600;
constexpr uint32_t HASH_KB = 8192;

// ---- The data file. All numbers little-endian.
//
// Header, 32 bytes: "TOLVDATA", version (u16), record size (u16), worker
// (u32), run seed (u64), nodes a move (u32, 0 for a depth), depth (u32, 0
// for a node budget).
//
// Record, 32 bytes, one position:
//   0  u64  occupancy (bit s: square s holds a piece; a1 = 0 ... h8 = 63)
//   8  u8[16] the pieces in the order of the occupancy's bits, two to a
//       byte, low nibble first: colour * 8 + type (pawn 1, knight 2,
//       bishop 3, rook 4, queen 5, king 6; colour 0 White, 1 Black)
//   24 i16  the search's score, centipawns, for the side to move
//   26 u8   the game's result for the side to move: 0 loss, 1 draw, 2 win
//   27 u8   flags: bit 0 Black to move; castling rights bit 1 White
//           king side, 2 White queen side, 3 Black king side, 4 Black
//           queen side; bit 5 the first position of its game
//   28 u8   en passant square, 64 for none
//   29 u8   half-moves since the last capture or pawn move
//   30 u16  plies from the start position
// Version 1 lacked bit 5: a game began where the ply did not grow, which
// missed a game now and then whose first kept ply was above the last of a
// short game before it.
constexpr char MAGIC[8] = {'T', 'O', 'L', 'V', 'D', 'A', 'T', 'A'};
constexpr uint16_t VERSION = 2;
constexpr uint8_t FIRST_OF_GAME = 32;
constexpr size_t HEADER_SIZE = 32;
constexpr size_t RECORD_SIZE = 32;

struct Budget {
    uint32_t nodes = 5000;
    uint32_t depth = 0;
};

struct RunSettings {
    std::string dir;
    uint32_t workers = 1;
    uint64_t games = 0;  // per worker; 0 for no end
    Budget budget;
    uint64_t seed = 1;
    int progressSeconds = 10;
};

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// splitmix64, seeded from the run, the worker, the game and the attempt.
struct Random {
    uint64_t state;
    Random(uint64_t seed, uint64_t worker, uint64_t game, uint64_t attempt)
        : state(mix(mix(mix(mix(seed) ^ worker) ^ game) ^ attempt)) {}
    uint64_t Next() { return mix(state += 0x9E3779B97F4A7C15ull); }
    uint32_t Below(uint32_t n) { return uint32_t((Next() >> 32) * n >> 32); }
};

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; i++) p[i] = uint8_t(v >> (8 * i));
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// A position's record, all but its result.
struct Record {
    uint8_t bytes[RECORD_SIZE];
};

// The record's piece code: colour * 8 + type, pawn 1 ... king 6 (the board
// numbers its types king 1 ... pawn 6).
uint8_t pieceCode(pieceT p) { return uint8_t(piece_Color(p) * 8 + (7 - piece_Type(p))); }

Record encode(const Position& pos, int32_t score, int ply) {
    Record r{};
    uint64_t occupancy = 0;
    int n = 0;
    for (int sq = 0; sq < 64; sq++) {
        const pieceT p = pos.PieceOn[sq];
        if (p == EMPTY) continue;
        occupancy |= uint64_t(1) << sq;
        r.bytes[8 + n / 2] |= uint8_t(pieceCode(p) << (4 * (n % 2)));
        n++;
    }
    put64(r.bytes, occupancy);
    put16(r.bytes + 24, uint16_t(int16_t(score)));
    uint8_t flags = pos.SideToMove == BLACK ? 1 : 0;
    if (pos.GetCastling(WHITE, KING_SIDE)) flags |= 2;
    if (pos.GetCastling(WHITE, QUEEN_SIDE)) flags |= 4;
    if (pos.GetCastling(BLACK, KING_SIDE)) flags |= 8;
    if (pos.GetCastling(BLACK, QUEEN_SIDE)) flags |= 16;
    r.bytes[27] = flags;
    r.bytes[28] = pos.EnPassantSquare < 64 ? pos.EnPassantSquare : 64;
    r.bytes[29] = uint8_t(pos.FiftyMoveCounter > 255 ? 255 : pos.FiftyMoveCounter);
    put16(r.bytes + 30, uint16_t(ply));
    return r;
}

// A key of the placement, side to move, castling rights and en passant
// square, for telling opening positions apart.
uint64_t positionKey(const Position& pos) {
    uint64_t h = mix(pos.SideToMove * 131 + pos.CastlingRights * 7 + pos.EnPassantSquare);
    for (int sq = 0; sq < 64; sq++) h = mix(h ^ (uint64_t(pos.PieceOn[sq]) << 8 | uint64_t(sq)));
    return h;
}

bool isQuiet(const Position& pos, const SimpleMove& m) {
    const bool enPassant = piece_Type(m.Piece) == PAWN && m.To == pos.EnPassantSquare;
    return m.Captured == EMPTY && m.Promotion == EMPTY && !enPassant;
}

// ---- The search that plays: the only part of this file that knows the
// engine. A fresh engine for every game, so that a game depends on its
// opening alone and plays the same again when a run is resumed.
class Player {
public:
    explicit Player(const Budget& limits) : budget(limits) {}

    void NewGame(const Position& start) {
        engine = std::make_unique<Engine>();
        engine->SetHashTableKilobytes(HASH_KB);
        engine->SetSearchOptions({.kind = SearchKind::STRONG});
        request = SearchRequest{};
        request.output = SearchOutput::SILENT;
        request.limits.nodes = budget.depth == 0 ? budget.nodes : 0;
        request.limits.depth = budget.depth;
        engine->SetPosition(&start);
    }
    // The game position; move generation may use it as scratch.
    Position& Current() { return engine->GamePosition(); }
    void Play(const SimpleMove& m) { engine->PlayMove(m); }
    bool DrawnByRule() const {
        return engine->RepetitionsByRule() >= 3 || engine->FiftyMoveDraw() || engine->NoMatingMaterial();
    }
    // The best move of the current position, which has legal moves, and its
    // score for the side to move.
    SimpleMove Search(MoveList& list, int32_t* score) {
        *score = engine->Think(&list, request);
        return list.Get(0);
    }

private:
    Budget budget;
    SearchRequest request;  // no time limit, no output, the budget's nodes or depth
    std::unique_ptr<Engine> engine;
};

// ---- The shared index of opening positions: 16-byte entries (position
// key, game id), appended under an exclusive lock.
class OpeningIndex {
public:
    explicit OpeningIndex(const std::string& path) : fd(open(path.c_str(), O_RDWR | O_CREAT, 0644)) {}
    ~OpeningIndex() {
        if (fd >= 0) close(fd);
    }
    bool Ok() const { return fd >= 0; }
    // True when the key is new, or already the game's own (a resumed game);
    // the key is then the game's.
    bool Claim(uint64_t key, uint64_t game) {
        if (flock(fd, LOCK_EX) != 0) return true;
        struct stat st;
        if (fstat(fd, &st) == 0) {
            const off_t size = st.st_size - st.st_size % 16;
            std::vector<uint8_t> buffer(size_t(size - seen));
            if (!buffer.empty() && pread(fd, buffer.data(), buffer.size(), seen) == ssize_t(buffer.size())) {
                for (size_t i = 0; i < buffer.size(); i += 16) owners[get64(&buffer[i])] = get64(&buffer[i + 8]);
                seen = size;
            }
        }
        bool claimed = true;
        const auto it = owners.find(key);
        if (it != owners.end()) {
            claimed = it->second == game;
        } else {
            uint8_t entry[16];
            put64(entry, key);
            put64(entry + 8, game);
            if (pwrite(fd, entry, 16, seen) == 16) seen += 16;
            owners[key] = game;
        }
        flock(fd, LOCK_UN);
        return claimed;
    }

private:
    int fd;
    off_t seen = 0;
    std::unordered_map<uint64_t, uint64_t> owners;
};

// Plays game `game` of worker `worker` and returns its kept records, results
// filled in.
std::vector<Record> playGame(const RunSettings& run, uint32_t worker, uint64_t game, OpeningIndex& index) {
    Player player(run.budget);
    MoveList list;
    int32_t score = 0;
    int ply = 0;
    for (int attempt = 0;; attempt++) {
        if (attempt >= MAX_OPENING_ATTEMPTS) return {};
        Random random(run.seed, worker, game, uint64_t(attempt));
        Position pos;
        pos.StdStart();
        player.NewGame(pos);
        const int plies = OPENING_PLIES + int(random.Below(OPENING_EXTRA_PLIES));
        for (ply = 0; ply < plies; ply++) {
            pos.GenerateMoves(&list);
            if (list.Size() == 0) break;
            SimpleMove m = list.Get(random.Below(list.Size()));
            player.Play(m);
            pos.DoSimpleMove(m);
        }
        pos.GenerateMoves(&list);
        if (ply < plies || list.Size() == 0 || player.DrawnByRule()) continue;
        player.Search(list, &score);
        const bool balanced = score >= -OPENING_SCORE_LIMIT && score <= OPENING_SCORE_LIMIT;
        if (balanced && index.Claim(positionKey(pos), uint64_t(worker) << 32 | game)) break;
    }

    // The first position's search is done: its move and score are in list and score.
    std::vector<Record> records;
    std::vector<colorT> movers;
    int winPlies = 0, drawPlies = 0;
    int whiteResult = 1;  // 0 Black wins, 1 draw, 2 White wins
    for (int gamePly = 0;; gamePly++, ply++) {
        Position& pos = player.Current();
        if (gamePly > 0) {
            list.Clear();
            pos.GenerateMoves(&list);
            if (list.Size() == 0) {
                if (pos.IsKingInCheck()) whiteResult = pos.SideToMove == WHITE ? 0 : 2;
                break;
            }
            if (player.DrawnByRule()) break;
            player.Search(list, &score);
        }
        const SimpleMove best = list.Get(0);
        const int32_t whiteScore = pos.SideToMove == WHITE ? score : -score;
        winPlies = whiteScore >= WIN_SCORE    ? (winPlies > 0 ? winPlies + 1 : 1)
                   : whiteScore <= -WIN_SCORE ? (winPlies < 0 ? winPlies - 1 : -1)
                                              : 0;
        drawPlies = gamePly >= DRAW_MIN_PLY && score >= -DRAW_SCORE && score <= DRAW_SCORE ? drawPlies + 1 : 0;
        const bool mate = score > MATE_THRESHOLD || score < -MATE_THRESHOLD;
        if (!mate && isQuiet(pos, best) && !pos.IsKingInCheck()) {
            records.push_back(encode(pos, score, ply));
            movers.push_back(pos.SideToMove);
        }
        if (winPlies >= WIN_PLIES || winPlies <= -WIN_PLIES) {
            whiteResult = winPlies > 0 ? 2 : 0;
            break;
        }
        if (drawPlies >= DRAW_PLIES || ply >= MAX_GAME_PLIES) break;
        SimpleMove m = best;
        player.Play(m);
    }
    for (size_t i = 0; i < records.size(); i++)
        records[i].bytes[26] = uint8_t(movers[i] == WHITE ? whiteResult : 2 - whiteResult);
    if (!records.empty()) records[0].bytes[27] |= FIRST_OF_GAME;
    return records;
}

// ---- A worker's files.
struct WorkerState {
    uint64_t games = 0, positions = 0, bytes = HEADER_SIZE;
};

std::string workerPath(const RunSettings& run, uint32_t worker, const char* ext) {
    char name[32];
    std::snprintf(name, sizeof name, "worker-%02u.%s", worker, ext);
    return (std::filesystem::path(run.dir) / name).string();
}

bool readState(const std::string& path, WorkerState* state) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    const bool ok = std::fscanf(f, "games %" SCNu64 " positions %" SCNu64 " bytes %" SCNu64, &state->games,
                                &state->positions, &state->bytes) == 3;
    std::fclose(f);
    return ok;
}

// Written whole and renamed into place, so that a stopped worker leaves
// either the old state or the new.
bool writeState(const std::string& path, const WorkerState& state) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "games %" PRIu64 " positions %" PRIu64 " bytes %" PRIu64 "\n", state.games, state.positions,
                 state.bytes);
    const bool ok = std::fclose(f) == 0;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

void makeHeader(const RunSettings& run, uint32_t worker, uint8_t* h) {
    std::memset(h, 0, HEADER_SIZE);
    std::memcpy(h, MAGIC, 8);
    put16(h + 8, VERSION);
    put16(h + 10, RECORD_SIZE);
    put32(h + 12, worker);
    put64(h + 16, run.seed);
    put32(h + 24, run.budget.depth == 0 ? run.budget.nodes : 0);
    put32(h + 28, run.budget.depth);
}

// Opens the worker's data file for appending: a new one with its header, or
// the one a stopped run left, cut back to its last complete game. False,
// with the reason, when the files cannot be used.
bool openWorker(const RunSettings& run, uint32_t worker, WorkerState* state, std::string* error) {
    const std::string data = workerPath(run, worker, "bin"), statePath = workerPath(run, worker, "state");
    std::error_code ec;
    const bool haveData = std::filesystem::exists(data, ec), haveState = std::filesystem::exists(statePath, ec);
    uint8_t expected[HEADER_SIZE];
    makeHeader(run, worker, expected);
    if (!haveData && !haveState) {
        FILE* f = std::fopen(data.c_str(), "wb");
        const bool ok = f != nullptr && std::fwrite(expected, 1, HEADER_SIZE, f) == HEADER_SIZE;
        if (f != nullptr && std::fclose(f) != 0) *error = "cannot write " + data;
        if (!ok || !error->empty() || !writeState(statePath, WorkerState{})) {
            *error = "cannot write " + data;
            return false;
        }
        *state = WorkerState{};
        return true;
    }
    if (!haveData || !readState(statePath, state)) {
        *error = haveData ? statePath + " is missing or unreadable: remove " + data + " to start that worker again"
                          : data + " is missing, but its state file is there";
        return false;
    }
    uint8_t header[HEADER_SIZE] = {};
    FILE* f = std::fopen(data.c_str(), "rb");
    const bool read = f != nullptr && std::fread(header, 1, HEADER_SIZE, f) == HEADER_SIZE;
    if (f != nullptr) std::fclose(f);
    if (!read || std::memcmp(header, expected, HEADER_SIZE) != 0) {
        *error = data + " was made with other settings (seed, nodes or depth) or is no data file";
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(data, ec);
    if (ec || size < state->bytes || (state->bytes - HEADER_SIZE) % RECORD_SIZE != 0) {
        *error = data + " is shorter than its state file says";
        return false;
    }
    if (size > state->bytes) std::filesystem::resize_file(data, state->bytes, ec);
    if (ec) {
        *error = "cannot cut " + data + " back to its last complete game";
        return false;
    }
    return true;
}

int runWorker(const RunSettings& run, uint32_t worker, WorkerState state) {
    const std::string data = workerPath(run, worker, "bin"), statePath = workerPath(run, worker, "state");
    FILE* out = std::fopen(data.c_str(), "ab");
    OpeningIndex index((std::filesystem::path(run.dir) / "openings.idx").string());
    if (out == nullptr || !index.Ok()) {
        std::fprintf(stderr, "tolvane-datagen: worker %u cannot open its files in %s\n", worker, run.dir.c_str());
        return 1;
    }
    while (run.games == 0 || state.games < run.games) {
        const std::vector<Record> records = playGame(run, worker, state.games, index);
        if (!records.empty() && std::fwrite(records.data(), RECORD_SIZE, records.size(), out) != records.size()) {
            std::fprintf(stderr, "tolvane-datagen: worker %u cannot write %s\n", worker, data.c_str());
            return 1;
        }
        std::fflush(out);
        state.games++;
        state.positions += records.size();
        state.bytes += records.size() * RECORD_SIZE;
        if (!writeState(statePath, state)) {
            std::fprintf(stderr, "tolvane-datagen: worker %u cannot write %s\n", worker, statePath.c_str());
            return 1;
        }
    }
    std::fclose(out);
    return 0;
}

// ---- The parent: starts the workers, prints the progress, stops them on
// a signal.
volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void printProgress(const RunSettings& run, uint64_t startPositions, double seconds, const char* label) {
    uint64_t games = 0, positions = 0;
    for (uint32_t w = 0; w < run.workers; w++) {
        WorkerState s;
        if (readState(workerPath(run, w, "state"), &s)) {
            games += s.games;
            positions += s.positions;
        }
    }
    const uint64_t made = positions - startPositions;
    std::printf("%s: %" PRIu64 " games, %" PRIu64 " positions (%" PRIu64 " this run), %.0f positions/s\n", label, games,
                positions, made, seconds > 0 ? double(made) / seconds : 0.0);
    std::fflush(stdout);
}

bool parseNumber(const char* text, uint64_t max, uint64_t* value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v > max || text[0] == '-') return false;
    *value = v;
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: tolvane-datagen --out DIR [--workers N] [--games N] [--nodes N | --depth D] [--seed S] "
                 "[--progress SECONDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    RunSettings run;
    bool nodesGiven = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        uint64_t v = 0;
        if (arg == "--out") {
            run.dir = value;
        } else if (arg == "--workers" && parseNumber(value, 64, &v) && v > 0) {
            run.workers = uint32_t(v);
        } else if (arg == "--games" && parseNumber(value, UINT32_MAX, &v)) {
            run.games = v;
        } else if (arg == "--nodes" && parseNumber(value, UINT32_MAX, &v) && v > 0) {
            run.budget.nodes = uint32_t(v);
            nodesGiven = true;
        } else if (arg == "--depth" && parseNumber(value, MAX_PLY, &v) && v > 0) {
            run.budget.depth = uint32_t(v);
        } else if (arg == "--seed" && parseNumber(value, UINT64_MAX, &v)) {
            run.seed = v;
        } else if (arg == "--progress" && parseNumber(value, 86400, &v) && v > 0) {
            run.progressSeconds = int(v);
        } else {
            return usage();
        }
    }
    if (run.dir.empty() || (nodesGiven && run.budget.depth != 0)) return usage();
    std::error_code ec;
    std::filesystem::create_directories(run.dir, ec);
    if (!std::filesystem::is_directory(run.dir, ec)) {
        std::fprintf(stderr, "tolvane-datagen: cannot make the directory %s\n", run.dir.c_str());
        return 1;
    }
    initHashValues();

    std::vector<WorkerState> states(run.workers);
    uint64_t startPositions = 0;
    for (uint32_t w = 0; w < run.workers; w++) {
        std::string error;
        if (!openWorker(run, w, &states[w], &error)) {
            std::fprintf(stderr, "tolvane-datagen: %s\n", error.c_str());
            return 1;
        }
        startPositions += states[w].positions;
    }

    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    std::vector<pid_t> children;
    for (uint32_t w = 0; w < run.workers; w++) {
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            std::fflush(stdout);
            _exit(runWorker(run, w, states[w]));
        }
        if (pid < 0) {
            std::fprintf(stderr, "tolvane-datagen: cannot start worker %u\n", w);
            stopRequested = 1;
            break;
        }
        children.push_back(pid);
    }

    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    double nextReport = run.progressSeconds;
    size_t running = children.size();
    int status = 0;
    bool stopped = false;
    while (running > 0) {
        if (stopRequested && !stopped) {
            for (pid_t pid : children) kill(pid, SIGTERM);
            stopped = true;
        }
        int childStatus = 0;
        const pid_t done = waitpid(-1, &childStatus, WNOHANG);
        if (done > 0) {
            running--;
            if (!stopped && (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)) status = 1;
            continue;
        }
        if (seconds() >= nextReport) {
            printProgress(run, startPositions, seconds(), "datagen");
            nextReport += run.progressSeconds;
        }
        usleep(100 * 1000);
    }
    printProgress(run, startPositions, seconds(), stopped ? "stopped" : "done");
    if (stopped) std::printf("Run the same command again to go on.\n");
    return stopped ? 130 : status;
}
