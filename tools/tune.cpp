// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// tolvane-tune: fits the strong evaluation's weights to game results.
//
//   tolvane-tune extract GAMES.pgn... > positions.txt
//       Writes the quiet positions of the games, one a line: FEN, then the
//       game's result for White (1, 0.5 or 0).
//   tolvane-tune fit positions.txt [epochs [lambda [search share]]] > engine/strong/weights.cpp
//       Minimises the squared difference between each result and the
//       winning chance the evaluation gives (a logistic function of the
//       score), over every weight at once, starting from the weights the
//       program was built with; writes the weights source.
//
// A position is kept when the side to move is not in check, the move
// played from it is no capture or promotion (so the score is not waiting
// for an exchange to finish), the game is past its first four plies from
// the opening position, and the engine's score of the move, when the game
// records one, is no mate. Games that did not end on the board (a
// Termination tag other than "normal": time forfeits, faults) are left out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "engine/strong/board.h"
#include "engine/strong/evaluate.h"

namespace {

using strong_eval::TERM_COUNT;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int SKIPPED_PLIES = 4;

std::string fenOf(const Position& pos) {
    std::string s;
    for (int r = 7; r >= 0; r--) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
            const pieceT p = pos.PieceOn[r * 8 + f];
            if (p == EMPTY) {
                empty++;
                continue;
            }
            if (empty > 0) s += char('0' + empty);
            empty = 0;
            s += piece_Char(p);
        }
        if (empty > 0) s += char('0' + empty);
        if (r > 0) s += '/';
    }
    s += pos.SideToMove == WHITE ? " w " : " b ";
    std::string castling;
    if (pos.GetCastling(WHITE, KING_SIDE)) castling += 'K';
    if (pos.GetCastling(WHITE, QUEEN_SIDE)) castling += 'Q';
    if (pos.GetCastling(BLACK, KING_SIDE)) castling += 'k';
    if (pos.GetCastling(BLACK, QUEEN_SIDE)) castling += 'q';
    s += castling.empty() ? "-" : castling;
    s += ' ';
    if (pos.EnPassantSquare == NO_SQUARE) {
        s += '-';
    } else {
        s += char('a' + pos.EnPassantSquare % 8);
        s += char('1' + pos.EnPassantSquare / 8);
    }
    return s + " 0 1";
}

// The value of a tag line `[Name "value"]`, or an empty string.
std::string tagValue(const std::string& line, const char* name) {
    const std::string head = std::string("[") + name + " \"";
    if (line.compare(0, head.size(), head) != 0) return "";
    const size_t end = line.rfind('"');
    return end > head.size() ? line.substr(head.size(), end - head.size()) : "";
}

struct Game {
    std::string fen = START_FEN;
    std::string result;
    std::string termination;  // a game lost on time or by a fault says nothing of its positions
    std::string moves;
};

// The score at the head of a move's comment ("+0.37/9 0.05s"), in
// centipawns for the side that moved; false when there is none or it is a
// mate.
bool commentScore(const std::string& comment, int* cp) {
    if (comment.find('#') != std::string::npos || comment.find('M') != std::string::npos) return false;
    char* end = nullptr;
    const double pawns = std::strtod(comment.c_str(), &end);
    if (end == comment.c_str() || *end != '/') return false;
    *cp = int(std::lround(pawns * 100));
    return true;
}

// Replays one game and prints its kept positions, each with the game's
// result and the engine's score of the move (White's view), or "-" for
// none; returns how many.
size_t extractGame(const Game& g) {
    const char* label = g.result == "1-0" ? "1" : g.result == "0-1" ? "0" : g.result == "1/2-1/2" ? "0.5" : nullptr;
    if (label == nullptr || (!g.termination.empty() && g.termination != "normal")) return 0;
    Position pos;
    if (pos.ReadFromFEN(g.fen.c_str()) != OK) return 0;
    size_t kept = 0;
    int ply = 0;
    const std::string& t = g.moves;
    size_t i = 0;
    std::string pendingFen;  // the position before the last move, when it qualifies
    colorT pendingSide = WHITE;
    while (i < t.size()) {
        if (isspace(static_cast<unsigned char>(t[i]))) {
            i++;
            continue;
        }
        if (t[i] == '{') {
            const size_t end = t.find('}', i);
            const std::string comment = t.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            int cp = 0;
            const bool scored = commentScore(comment, &cp);
            const bool mate = comment.find('#') != std::string::npos || comment.find('M') != std::string::npos;
            if (!pendingFen.empty() && !mate) {
                if (scored) std::printf("%s;%s;%d\n", pendingFen.c_str(), label, pendingSide == WHITE ? cp : -cp);
                else std::printf("%s;%s;-\n", pendingFen.c_str(), label);
                kept++;
            }
            pendingFen.clear();
            i = end == std::string::npos ? t.size() : end + 1;
            continue;
        }
        size_t j = i;
        while (j < t.size() && !isspace(static_cast<unsigned char>(t[j])) && t[j] != '{') j++;
        std::string token = t.substr(i, j - i);
        i = j;
        if (!pendingFen.empty()) {  // the last move had no comment
            std::printf("%s;%s;-\n", pendingFen.c_str(), label);
            kept++;
            pendingFen.clear();
        }
        const size_t dot = token.rfind('.');
        if (dot != std::string::npos) token = token.substr(dot + 1);
        if (token.empty() || token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") continue;
        SimpleMove m{};
        if (pos.ParseMove(m, token.c_str()) != OK) {
            std::fprintf(stderr, "tolvane-tune: unreadable move %s, rest of the game skipped\n", token.c_str());
            return kept;
        }
        const bool quiet = m.Captured == EMPTY && m.Promotion == EMPTY;
        if (ply >= SKIPPED_PLIES && quiet && !pos.IsKingInCheck()) {
            pendingFen = fenOf(pos);
            pendingSide = pos.SideToMove;
        }
        pos.DoSimpleMove(m);
        ply++;
    }
    if (!pendingFen.empty()) {
        std::printf("%s;%s;-\n", pendingFen.c_str(), label);
        kept++;
    }
    return kept;
}

int extract(int argc, char** argv) {
    size_t games = 0, kept = 0;
    for (int a = 0; a < argc; a++) {
        std::ifstream in(argv[a]);
        if (!in) {
            std::fprintf(stderr, "tolvane-tune: cannot read %s\n", argv[a]);
            return 1;
        }
        Game g;
        bool inMoves = false;
        std::string line;
        auto finish = [&] {
            if (inMoves) {
                kept += extractGame(g);
                games++;
            }
            g = Game{};
            inMoves = false;
        };
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                if (inMoves) finish();
                const std::string fen = tagValue(line, "FEN");
                if (!fen.empty()) g.fen = fen;
                const std::string result = tagValue(line, "Result");
                if (!result.empty()) g.result = result;
                const std::string termination = tagValue(line, "Termination");
                if (!termination.empty()) g.termination = termination;
                continue;
            }
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            inMoves = true;
            g.moves += line;
            g.moves += ' ';
        }
        finish();
    }
    std::fprintf(stderr, "tolvane-tune: %zu games, %zu positions\n", games, kept);
    return 0;
}

// One training position: its terms' counts (White's less Black's), phase,
// endgame scale and result.
struct Sample {
    uint32_t first, last;    // its range in the coefficient array
    float mgShare, egShare;  // phase / 24, and scale / 64 * (24 - phase) / 24
    float result;            // the game's result for White, then the target of the fit
    float searched;          // the engine's score in the game (White's view), or NaN
};

struct Coefficient {
    uint16_t term;
    int16_t count;
};

struct Data {
    std::vector<Sample> samples;
    std::vector<Coefficient> coefficients;
};

double scoreOf(const Data& d, const Sample& s, const std::vector<double>& mg, const std::vector<double>& eg) {
    double m = 0, e = 0;
    for (uint32_t k = s.first; k < s.last; k++) {
        const Coefficient& c = d.coefficients[k];
        m += mg[c.term] * c.count;
        e += eg[c.term] * c.count;
    }
    return m * s.mgShare + e * s.egShare;
}

double sigmoid(double k, double v) { return 1.0 / (1.0 + std::exp(-k * v)); }

// Mean squared error over samples [from, to), and optionally its gradient.
void errorAndGradient(const Data& d, size_t from, size_t to, double k, const std::vector<double>& mg,
                      const std::vector<double>& eg, double* error, std::vector<double>* gmg,
                      std::vector<double>* geg) {
    double sum = 0;
    for (size_t i = from; i < to; i++) {
        const Sample& s = d.samples[i];
        const double p = sigmoid(k, scoreOf(d, s, mg, eg));
        const double diff = s.result - p;
        sum += diff * diff;
        if (gmg == nullptr) continue;
        const double dv = -2.0 * diff * p * (1.0 - p) * k;
        for (uint32_t c = s.first; c < s.last; c++) {
            const Coefficient& co = d.coefficients[c];
            (*gmg)[co.term] += dv * co.count * s.mgShare;
            (*geg)[co.term] += dv * co.count * s.egShare;
        }
    }
    *error = sum;
}

// The error over the whole range, and its gradient, shared among threads.
double parallelError(const Data& d, size_t n, double k, const std::vector<double>& mg, const std::vector<double>& eg,
                     std::vector<double>* gmg, std::vector<double>* geg, unsigned threads) {
    std::vector<double> errors(threads, 0.0);
    std::vector<std::vector<double>> gm(threads), ge(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++) {
        if (gmg != nullptr) {
            gm[t].assign(TERM_COUNT, 0.0);
            ge[t].assign(TERM_COUNT, 0.0);
        }
        pool.emplace_back([&, t] {
            errorAndGradient(d, n * t / threads, n * (t + 1) / threads, k, mg, eg, &errors[t],
                             gmg != nullptr ? &gm[t] : nullptr, gmg != nullptr ? &ge[t] : nullptr);
        });
    }
    for (auto& th : pool) th.join();
    double sum = 0;
    for (unsigned t = 0; t < threads; t++) {
        sum += errors[t];
        if (gmg == nullptr) continue;
        for (int i = 0; i < TERM_COUNT; i++) {
            (*gmg)[i] += gm[t][i];
            (*geg)[i] += ge[t][i];
        }
    }
    return sum / double(n);
}

void writeWeights(const std::vector<double>& mg, const std::vector<double>& eg) {
    struct Group {
        const char* name;
        int start;
    };
    using namespace strong_eval;
    const Group groups[] = {{"material", MATERIAL},
                            {"square", SQUARE},
                            {"knight mobility", KNIGHT_MOBILITY},
                            {"bishop mobility", BISHOP_MOBILITY},
                            {"rook mobility", ROOK_MOBILITY},
                            {"queen mobility", QUEEN_MOBILITY},
                            {"doubled pawn", DOUBLED_PAWN},
                            {"isolated pawn", ISOLATED_PAWN},
                            {"backward pawn", BACKWARD_PAWN},
                            {"connected pawn", CONNECTED_PAWN},
                            {"passed pawn", PASSED_PAWN},
                            {"passed blocked", PASSED_BLOCKED},
                            {"passed own king", PASSED_OWN_KING},
                            {"passed enemy king", PASSED_ENEMY_KING},
                            {"bishop pair", BISHOP_PAIR},
                            {"knight outpost", KNIGHT_OUTPOST},
                            {"bishop outpost", BISHOP_OUTPOST},
                            {"rook open file", ROOK_OPEN_FILE},
                            {"rook half-open file", ROOK_HALF_OPEN_FILE},
                            {"rook on seventh", ROOK_ON_SEVENTH},
                            {"king shelter", KING_SHELTER},
                            {"king attack", KING_ATTACK},
                            {"pawn threat", PAWN_THREAT},
                            {"tempo", TEMPO},
                            {nullptr, TERM_COUNT}};
    std::printf(
        "// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.\n"
        "// SPDX-License-Identifier: GPL-3.0-or-later\n"
        "// The strong evaluation's weights (middlegame, endgame), as written by\n"
        "// `tolvane-tune fit` (tools/tune.cpp), in the order of strong_eval::Term.\n"
        "#include \"engine/strong/evaluate.h\"\n\nnamespace strong_eval {\n\n// clang-format off\n"
        "const Weight Weights[TERM_COUNT] = {\n");
    for (int g = 0; groups[g].name != nullptr; g++) {
        std::printf("    // %s\n", groups[g].name);
        const int end = groups[g + 1].start;
        for (int i = groups[g].start; i < end; i += 8) {
            std::printf("   ");
            for (int j = i; j < std::min(i + 8, end); j++)
                std::printf(" {%d, %d},", int(std::lround(mg[j])), int(std::lround(eg[j])));
            std::printf("\n");
        }
    }
    std::printf("};\n// clang-format on\n\n}  // namespace strong_eval\n");
}

// Fewer positions than this fit nothing worth playing with: the held-out
// tenth alone needs some.
constexpr size_t MIN_FIT_POSITIONS = 100;

int fit(int argc, char** argv) {
    if (argc < 1) return 2;
    const int epochs = argc >= 2 ? std::atoi(argv[1]) : 2000;
    // Each weight is held to its starting value by a penalty of lambda
    // times the square of its change: terms that few positions show, or
    // that others can stand in for, stay near their hand-set values.
    const double lambda = argc >= 3 ? std::atof(argv[2]) : 1e-7;
    // The target of a position with a searched score: this share of the
    // winning chance the search gave, the rest the game's result. A game's
    // result is one label for all its positions; the search tells them
    // apart.
    const double searchShare = argc >= 4 ? std::atof(argv[3]) : 0.5;
    std::ifstream in(argv[0]);
    if (!in) {
        std::fprintf(stderr, "tolvane-tune: cannot read %s\n", argv[0]);
        return 1;
    }
    Data d;
    std::string line;
    strong::Board board;
    strong::StateInfo state;
    strong_eval::Trace trace;
    size_t mismatches = 0;
    std::vector<double> mg(TERM_COUNT), eg(TERM_COUNT);
    for (int i = 0; i < TERM_COUNT; i++) {
        mg[i] = strong_eval::Weights[i].mg;
        eg[i] = strong_eval::Weights[i].eg;
    }
    const std::vector<double> mg0 = mg, eg0 = eg;
    size_t unreadable = 0;
    while (std::getline(in, line)) {
        const size_t semi = line.find(';');
        if (semi == std::string::npos || !board.SetFEN(std::string_view(line).substr(0, semi), state)) {
            if (!line.empty()) unreadable++;
            continue;
        }
        const int v = strong::Evaluate(board, strong_eval::Weights, &trace);
        Sample s;
        s.first = uint32_t(d.coefficients.size());
        for (int t = 0; t < TERM_COUNT; t++) {
            const int n = trace.count[t][strong::White] - trace.count[t][strong::Black];
            if (n != 0) d.coefficients.push_back({uint16_t(t), int16_t(n)});
        }
        s.last = uint32_t(d.coefficients.size());
        s.mgShare = float(trace.phase) / strong_eval::FULL_PHASE;
        s.egShare = float(trace.scale) / strong_eval::FULL_SCALE * float(strong_eval::FULL_PHASE - trace.phase) /
                    strong_eval::FULL_PHASE;
        s.result = float(std::atof(line.c_str() + semi + 1));
        const size_t semi2 = line.find(';', semi + 1);
        s.searched = semi2 != std::string::npos && line[semi2 + 1] != '-' ? float(std::atof(line.c_str() + semi2 + 1))
                                                                          : std::nanf("");
        // The trace must give back the score the engine computes.
        const double white = board.SideToMove() == strong::White ? v : -v;
        if (std::fabs(scoreOf(d, s, mg, eg) - white) > 2.0) mismatches++;
        d.samples.push_back(s);
    }
    const size_t total = d.samples.size();
    std::fprintf(stderr, "tolvane-tune: %zu positions, %zu coefficients, %zu traces off the score\n", total,
                 d.coefficients.size(), mismatches);
    if (unreadable > 0)
        std::fprintf(stderr, "tolvane-tune: %zu lines are no position (FEN;result;score)\n", unreadable);
    if (total < MIN_FIT_POSITIONS) {
        std::fprintf(stderr, "tolvane-tune: a fit needs at least %zu positions, %s gives %zu; no weights written\n",
                     MIN_FIT_POSITIONS, argv[0], total);
        return 1;
    }
    if (mismatches > 0) {
        std::fprintf(stderr,
                     "tolvane-tune: the evaluation's trace does not give back its score in %zu positions; no weights "
                     "written\n",
                     mismatches);
        return 1;
    }

    // The last tenth of the file (whole games, since the positions of a
    // game are alike) is held out to show over-fitting.
    Data train, test;
    for (size_t i = 0; i < total; i++) {
        Data& to = i >= total - total / 10 ? test : train;
        Sample s = d.samples[i];
        const uint32_t first = uint32_t(to.coefficients.size());
        to.coefficients.insert(to.coefficients.end(), d.coefficients.begin() + s.first,
                               d.coefficients.begin() + s.last);
        s.first = first;
        s.last = uint32_t(to.coefficients.size());
        to.samples.push_back(s);
    }
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));

    // The scale of the logistic function that suits the starting weights best.
    double k = 0.004, bestError = 1e9;
    for (double kk = 0.001; kk <= 0.012; kk += 0.00025) {
        const double e = parallelError(train, train.samples.size(), kk, mg, eg, nullptr, nullptr, threads);
        if (e < bestError) {
            bestError = e;
            k = kk;
        }
    }
    for (Data* set : {&train, &test}) {
        for (Sample& s : set->samples) {
            if (!std::isnan(s.searched))
                s.result = float((1 - searchShare) * s.result + searchShare * sigmoid(k, s.searched));
        }
    }
    std::fprintf(stderr, "tolvane-tune: K %.5f, error %.6f, on the targets %.6f, held out %.6f\n", k, bestError,
                 parallelError(train, train.samples.size(), k, mg, eg, nullptr, nullptr, threads),
                 parallelError(test, test.samples.size(), k, mg, eg, nullptr, nullptr, threads));

    // Adam on every weight, by the mean gradient over the training set.
    const double rate = 1.0, beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    std::vector<double> m1(2 * TERM_COUNT, 0.0), m2(2 * TERM_COUNT, 0.0);
    for (int epoch = 1; epoch <= epochs; epoch++) {
        std::vector<double> gmg(TERM_COUNT, 0.0), geg(TERM_COUNT, 0.0);
        const double e = parallelError(train, train.samples.size(), k, mg, eg, &gmg, &geg, threads);
        for (int i = 0; i < 2 * TERM_COUNT; i++) {
            const double w0 = i < TERM_COUNT ? mg0[i] : eg0[i - TERM_COUNT];
            double& w = i < TERM_COUNT ? mg[i] : eg[i - TERM_COUNT];
            const double g = (i < TERM_COUNT ? gmg[i] : geg[i - TERM_COUNT]) / double(train.samples.size()) +
                             2.0 * lambda * (w - w0);
            m1[i] = beta1 * m1[i] + (1 - beta1) * g;
            m2[i] = beta2 * m2[i] + (1 - beta2) * g * g;
            const double mh = m1[i] / (1 - std::pow(beta1, epoch)), vh = m2[i] / (1 - std::pow(beta2, epoch));
            w -= rate * mh / (std::sqrt(vh) + epsilon);
        }
        if (epoch % 100 == 0 || epoch == epochs) {
            const double held = parallelError(test, test.samples.size(), k, mg, eg, nullptr, nullptr, threads);
            std::fprintf(stderr, "tolvane-tune: epoch %d, error %.6f, held out %.6f\n", epoch, e, held);
        }
    }
    // The king counts no material; the unused entries stay at zero.
    for (int t : {strong_eval::MATERIAL + 0, strong_eval::MATERIAL + strong_eval::pieceIndex(strong::King),
                  strong_eval::MATERIAL + 7}) {
        mg[t] = 0;
        eg[t] = 0;
    }
    writeWeights(mg, eg);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "extract") == 0 && argc >= 3) return extract(argc - 2, argv + 2);
    if (argc >= 3 && std::strcmp(argv[1], "fit") == 0) return fit(argc - 2, argv + 2);
    std::fprintf(
        stderr,
        "usage: tolvane-tune extract GAMES.pgn... > positions.txt\n"
        "       tolvane-tune fit positions.txt [epochs [lambda [search share]]] > engine/strong/weights.cpp\n");
    return 2;
}
