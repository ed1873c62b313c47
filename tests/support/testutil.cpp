#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/engine.h"

std::string CheckConsistency(const Position& pos) {
    std::ostringstream err;
    if (pos.PieceOn[64] != EMPTY) return "PieceOn[64] is not EMPTY";
    if (pos.PieceOn[65] != 0) return "PieceOn[65] is not 0";
    uint8_t material[16] = {};
    uint8_t rank[16][8] = {}, fyle[16][8] = {}, ld[16][16] = {}, rd[16][16] = {}, col[16][2] = {};
    uint32_t hash = 0, pawnHash = 0;
    uint32_t side[2] = {0, 0};
    for (int sq = 0; sq < 64; sq++) {
        pieceT p = pos.PieceOn[sq];
        if (p == EMPTY) continue;
        if (piece_Type(p) < KING || piece_Type(p) > PAWN) {
            err << "bad piece code " << int(p) << " on square " << sq;
            return err.str();
        }
        colorT c = piece_Color(p);
        side[c]++;
        material[p]++;
        rank[p][square_Rank(sq)]++;
        fyle[p][square_Fyle(sq)]++;
        ld[p][square_LeftDiag(sq)]++;
        rd[p][square_RightDiag(sq)]++;
        col[p][square_Color(sq)]++;
        hash ^= HashKeys[p][sq];
        if (piece_Type(p) == PAWN) pawnHash ^= HashKeys[p][sq];
        uint8_t idx = pos.ListIndex[sq];
        if (idx >= pos.SideCount[c] || pos.PieceList[c][idx] != sq) {
            err << "square " << sq << " not at its list index " << int(idx);
            return err.str();
        }
    }
    for (colorT c = 0; c < 2; c++) {
        if (side[c] != pos.SideCount[c]) {
            err << "SideCount[" << int(c) << "] is " << pos.SideCount[c] << ", board has " << side[c];
            return err.str();
        }
        if (pos.SideCount[c] > 0 && pos.PieceOn[pos.PieceList[c][0]] != piece_Make(c, KING))
            return "list entry 0 is not the king";
        for (uint32_t i = 0; i < pos.SideCount[c]; i++) {
            squareT sq = pos.PieceList[c][i];
            if (sq > 63 || piece_Color(pos.PieceOn[sq]) != c || pos.ListIndex[sq] != i) {
                err << "list " << int(c) << " entry " << i << " is wrong";
                return err.str();
            }
        }
    }
    if (std::memcmp(material, pos.MaterialCount, 16) != 0) return "MaterialCount differs";
    if (std::memcmp(rank, pos.CountOnRank, sizeof(rank)) != 0) return "CountOnRank differs";
    if (std::memcmp(fyle, pos.CountOnFyle, sizeof(fyle)) != 0) return "CountOnFyle differs";
    if (std::memcmp(ld, pos.CountOnLeftDiag, sizeof(ld)) != 0) return "CountOnLeftDiag differs";
    if (std::memcmp(rd, pos.CountOnRightDiag, sizeof(rd)) != 0) return "CountOnRightDiag differs";
    if (std::memcmp(col, pos.CountOnSquareColor, sizeof(col)) != 0) return "CountOnSquareColor differs";
    if (hash != pos.HashKey) return "HashKey differs";
    if (pawnHash != pos.PawnHashKey) return "PawnHashKey differs";
    return "";
}

PositionSnapshot Snapshot(const Position& pos) {
    PositionSnapshot s;
    auto add = [&s](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        s.bytes.insert(s.bytes.end(), b, b + n);
    };
    add(pos.PieceOn, sizeof(pos.PieceOn));
    add(pos.SideCount, sizeof(pos.SideCount));
    add(pos.MaterialCount, sizeof(pos.MaterialCount));
    // List indices matter only for occupied squares; lists only up to the count.
    for (int sq = 0; sq < 64; sq++)
        if (pos.PieceOn[sq] != EMPTY) add(&pos.ListIndex[sq], 1);
    for (int c = 0; c < 2; c++) add(pos.PieceList[c], pos.SideCount[c]);
    add(pos.CountOnRank, sizeof(pos.CountOnRank));
    add(pos.CountOnFyle, sizeof(pos.CountOnFyle));
    add(pos.CountOnLeftDiag, sizeof(pos.CountOnLeftDiag));
    add(pos.CountOnRightDiag, sizeof(pos.CountOnRightDiag));
    add(pos.CountOnSquareColor, sizeof(pos.CountOnSquareColor));
    add(&pos.EnPassantSquare, 1);
    add(&pos.SideToMove, 1);
    add(&pos.FiftyMoveCounter, 2);
    add(&pos.PlyNumber, 2);
    add(&pos.CastlingRights, 1);
    add(&pos.HashKey, 4);
    add(&pos.PawnHashKey, 4);
    return s;
}

squareT Sq(const char* name) {
    return square_Make(fyle_FromChar(name[0]), rank_FromChar(name[1]));
}

void SetEngineFEN(Engine& engine, const char* fen) {
    Position pos;
    ASSERT_EQ(SetFEN(pos, fen), OK) << fen;
    engine.SetPosition(&pos);
}

void BuildPosition(Position& pos, const Pieces& pieces, colorT toMove, uint8_t castling) {
    pos.Clear();
    for (auto& [p, sq] : pieces) ASSERT_EQ(pos.AddPiece(p, Sq(sq)), OK) << sq;
    pos.SetToMove(toMove);
    pos.CastlingRights = castling;
}

void Play(Engine& engine, const char* text) {
    SimpleMove m{};
    ASSERT_EQ(engine.gamePos.ParseMove(m, text), OK) << text;
    engine.PlayMove(m);
}

std::string SquareName(squareT sq) {
    if (sq > 63) return "#" + std::to_string(sq);
    return std::string(1, char('a' + square_Fyle(sq))) + char('1' + square_Rank(sq));
}

std::string MoveCoordinates(const SimpleMove& m) {
    std::string s = SquareName(m.From) + SquareName(m.To);
    if (m.Promotion != EMPTY) s += char(piece_Char(piece_Make(BLACK, m.Promotion)));
    return s;
}

namespace {

// The position, then every position `depth` moves deep below it; `moves`
// holds the moves that led from the file's position here.
void WalkNearby(Position& pos, int depth, const std::string& fen, const std::string& moves,
                const std::function<void(Position&, const std::string&)>& fn) {
    fn(pos, moves.empty() ? fen : fen + " after" + moves);
    if (depth == 0) return;
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        SimpleMove m = list.Get(i);
        pos.DoSimpleMove(m);
        WalkNearby(pos, depth - 1, fen, moves + " " + MoveCoordinates(m), fn);
        pos.UndoSimpleMove(m);
    }
}

}  // namespace

void ForEachNearbyPosition(int depth, const std::function<void(Position&, const std::string&)>& fn) {
    const auto cases = LoadPerftFile(DataPath("perft.epd"));
    ASSERT_FALSE(cases.empty());
    for (const auto& pc : cases) {
        Position pos;
        ASSERT_EQ(pos.ReadFromFEN(pc.fen.c_str()), OK) << pc.fen;
        WalkNearby(pos, depth, pc.fen, "", fn);
    }
}

std::vector<PerftCase> LoadPerftFile(const std::string& path) {
    std::vector<PerftCase> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        PerftCase pc;
        pc.fen = line.substr(0, semi);
        while (!pc.fen.empty() && pc.fen.back() == ' ') pc.fen.pop_back();
        std::istringstream rest(line.substr(semi));
        std::string field;
        while (std::getline(rest, field, ';')) {
            std::istringstream f(field);
            std::string d;
            unsigned long long n;
            if (f >> d >> n && d.size() > 1 && d[0] == 'D') pc.counts.push_back({std::stoi(d.substr(1)), n});
        }
        cases.push_back(pc);
    }
    return cases;
}

std::string DataPath(const char* name) { return std::string(TOLVANE_TEST_DATA) + "/" + name; }

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}
