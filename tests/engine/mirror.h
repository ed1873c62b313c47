// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers of the evaluation tests: the colour-mirrored twin of a
// position (as a Position and as FEN text), the successors of a position,
// and random endgame positions of a given material signature.
#pragma once

#include <cctype>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/position.h"
#include "support/testutil.h"

// The colour-mirrored twin: ranks flipped, colours and side to move swapped,
// castling rights and en passant square mirrored. Each side's pieces are
// added in list order, so the twin's lists correspond to the original's.
inline void MirrorPosition(const Position& src, Position& dst) {
    dst.Clear();
    for (colorT c = WHITE; c <= BLACK; c++) {
        for (uint32_t i = 0; i < src.SideCount[c]; i++) {
            squareT sq = src.PieceList[c][i];
            pieceT p = src.PieceOn[sq];
            dst.AddPiece(piece_Make(color_Flip(c), piece_Type(p)), square_FlipRank(sq));
        }
    }
    dst.SetToMove(color_Flip(src.SideToMove));
    dst.CastlingRights = uint8_t(((src.CastlingRights & 3) << 2) | ((src.CastlingRights >> 2) & 3));
    dst.EnPassantSquare = src.EnPassantSquare == NO_SQUARE ? NO_SQUARE : square_FlipRank(src.EnPassantSquare);
    dst.FiftyMoveCounter = src.FiftyMoveCounter;
    dst.PlyNumber = src.PlyNumber;
}

// The same twin written as FEN text: ranks in reverse order with the letter
// cases swapped, the other side to move, castling letters swapped, the en
// passant rank 3 <-> 6; the clocks are kept.
inline std::string MirrorFEN(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castling = "-", ep = "-", rest;
    in >> board >> side >> castling >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::string cur;
    for (char ch : board) {
        if (ch == '/') {
            ranks.push_back(cur);
            cur.clear();
        } else {
            cur += char(std::isupper((unsigned char)ch) ? std::tolower((unsigned char)ch)
                                                        : std::toupper((unsigned char)ch));
        }
    }
    ranks.push_back(cur);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) {
        out += ranks[i];
        if (i > 0) out += '/';
    }
    out += side == "w" ? " b " : " w ";
    std::string c2;
    for (char ch : castling) {
        if (ch == '-') c2 += ch;
        else
            c2 += char(std::isupper((unsigned char)ch) ? std::tolower((unsigned char)ch)
                                                       : std::toupper((unsigned char)ch));
    }
    out += c2 + " ";
    if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : ep[1] == '6' ? '3' : ep[1];
    out += ep + rest;
    return out;
}

// The legal successors of pos, each as its own position.
inline std::vector<std::unique_ptr<Position>> Successors(Position& pos) {
    std::vector<std::unique_ptr<Position>> out;
    MoveList list;
    pos.GenerateMoves(&list);
    for (uint32_t i = 0; i < list.Size(); i++) {
        auto child = std::make_unique<Position>();
        child->CopyFrom(pos);
        SimpleMove m = list.Get(i);
        child->DoSimpleMove(m);
        out.push_back(std::move(child));
    }
    return out;
}

// A random placement of the given pieces (white king first in `white`,
// black king first in `black`), pawns off the first and last ranks, every
// piece on its own square; the side to move is random. Legality beyond that
// is not required by the evaluation or the recognizers.
inline void RandomPosition(std::mt19937& rng, const std::vector<pieceT>& white, const std::vector<pieceT>& black,
                           Position& pos) {
    pos.Clear();
    bool used[64] = {};
    auto place = [&](pieceT p) {
        for (;;) {
            squareT sq = squareT(rng() % 64);
            if (used[sq]) continue;
            if (piece_Type(p) == PAWN && (square_Rank(sq) == 0 || square_Rank(sq) == 7)) continue;
            used[sq] = true;
            pos.AddPiece(p, sq);
            return;
        }
    };
    for (pieceT p : white) place(p);
    for (pieceT p : black) place(p);
    pos.SetToMove(colorT(rng() % 2));
}

// Sets up a position from piece lists such as "Ke1 Bc1 Pa2" (king first; P
// is a pawn), without the legality tests of FEN reading. Returns false on a
// malformed list.
inline bool Place(Position& pos, const std::string& white, const std::string& black, colorT toMove) {
    pos.Clear();
    for (colorT c = WHITE; c <= BLACK; c++) {
        std::istringstream in(c == WHITE ? white : black);
        std::string tok;
        while (in >> tok) {
            if (tok.size() != 3) return false;
            pieceT type = tok[0] == 'P' ? PAWN : piece_FromChar(tok[0]);
            if (type == EMPTY) return false;
            if (pos.AddPiece(piece_Make(c, type), Sq(tok.c_str() + 1)) != OK) return false;
        }
    }
    pos.SetToMove(toMove);
    return true;
}
