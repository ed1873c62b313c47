// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong board: make and unmake over random games, the legality of
// every 16-bit move value, checks given, the generators, static exchange,
// castling, en passant, draws, FEN and the classic board's conversion.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "engine/strong/movegen.h"
#include "support/testutil.h"

namespace {

using namespace strong;

// Everything make and unmake must put back, as the board shows it.
struct BoardView {
    std::string fen;
    Key key, pawnKey, materialKey;
    Bitboard byType[PieceTypeCount], byColor[2];
    Piece mailbox[64];
    int count[PieceCount];
    int castling, rule50, pliesFromNull, gamePly, repetition, material[2];
    Square ep;
    Bitboard checkers, blockers[2], pinners[2], checkSquares[PieceTypeCount];
    const StateInfo* state;
    bool operator==(const BoardView&) const = default;
};

BoardView View(const Board& b) {
    BoardView v{};
    v.fen = b.FEN();
    v.key = b.HashKey();
    v.pawnKey = b.PawnKey();
    v.materialKey = b.MaterialKey();
    for (int t = 0; t < PieceTypeCount; t++) {
        v.byType[t] = t == NoType ? b.Pieces() : b.Pieces(PieceType(t));
        v.checkSquares[t] = b.CheckSquares(PieceType(t));
    }
    for (Color c : {White, Black}) {
        v.byColor[c] = b.Pieces(c);
        v.blockers[c] = b.BlockersForKing(c);
        v.pinners[c] = b.Pinners(c);
        v.material[c] = b.NonPawnMaterial(c);
    }
    for (Square s = 0; s < 64; s++) v.mailbox[s] = b.PieceOn(s);
    for (int p = 0; p < PieceCount; p++) v.count[p] = b.Count(Piece(p));
    v.castling = b.CastlingRights();
    v.rule50 = b.Rule50();
    v.pliesFromNull = b.PliesFromNull();
    v.gamePly = b.GamePly();
    v.repetition = b.State()->repetition;
    v.ep = b.EnPassantSquare();
    v.checkers = b.Checkers();
    v.state = b.State();
    return v;
}

Move Uci(const Board& b, const char* text) {
    const Move m = ParseUciMove(b, text);
    EXPECT_NE(m, MoveNone) << text << " in " << b.FEN();
    return m;
}

// ---- Random games

struct GameCounts {
    int plies = 0, captures = 0, enPassant = 0, promotions = 0, capturingPromotions = 0, kingSide = 0, queenSide = 0,
        nulls = 0, checks = 0;
};

// The distance to the same key earlier in the chain, by brute force.
int RepetitionByHand(const StateInfo* st) {
    const int end = std::min(st->rule50, st->pliesFromNull);
    const StateInfo* p = st;
    for (int i = 1; i <= end; i++) {
        p = p->previous;
        if (i >= 4 && i % 2 == 0 && p->key == st->key) return p->repetition ? -i : i;
    }
    return 0;
}

// Plays random legal moves (and some null moves) from fen, checking after
// each one the board against itself recomputed, the keys against a fresh
// set-up from its FEN, the key foreseen before the move and the dirty
// pieces against the mailbox; then unmakes everything, comparing each
// position with the one recorded on the way.
void PlayRandomGame(const char* fen, bool chess960, uint32_t seed, int plies, GameCounts& counts) {
    std::mt19937 rng(seed);
    Board board;
    std::vector<StateInfo> states(size_t(plies) + 1);
    ASSERT_TRUE(board.SetFEN(fen, states[0], nullptr, chess960)) << fen;
    std::vector<BoardView> views{View(board)};
    std::vector<Move> played;
    std::string line = fen;
    for (int ply = 1; ply <= plies; ply++) {
        MoveBuffer legal;
        GenerateLegal(board, legal);
        if (legal.Size() == 0) break;
        // Castling, en passant and promotions are rare in random play, so
        // they are picked half of the times they are there.
        std::vector<Move> special;
        for (const ScoredMove& sm : legal)
            if (sm.move.Kind() != Normal) special.push_back(sm.move);
        Move m =
            !special.empty() && rng() % 2 ? special[rng() % special.size()] : legal[int(rng() % legal.Size())].move;
        if (!board.InCheck() && rng() % 12 == 0) m = MoveNull;

        Piece mailbox[64];
        for (Square s = 0; s < 64; s++) mailbox[s] = board.PieceOn(s);
        line += " " + MoveToUci(m, chess960);
        StateInfo& st = states[size_t(ply)];
        if (m == MoveNull) {
            board.DoNullMove(st);
            EXPECT_EQ(st.dirty.count, 0);
            counts.nulls++;
        } else {
            const Key foreseen = board.KeyAfter(m);
            const bool capture = board.IsCapture(m);
            const Piece captured = board.CapturedPiece(m);
            board.DoMove(m, st, board.GivesCheck(m));
            ASSERT_EQ(st.captured, captured) << line;
            ASSERT_EQ(capture, captured != NoPiece) << line;
            const bool doublePush = typeOf(board.PieceOn(m.To())) == Pawn && (m.From() ^ m.To()) == 16;
            if (!doublePush || board.EnPassantSquare() == SquareNone) {
                ASSERT_EQ(foreseen, board.HashKey()) << line;
            }
            counts.captures += capture;
            counts.enPassant += m.Kind() == EnPassant;
            counts.promotions += m.Kind() == Promotion;
            counts.capturingPromotions += m.Kind() == Promotion && capture;
            counts.kingSide += m.Kind() == Castling && m.To() > m.From();
            counts.queenSide += m.Kind() == Castling && m.To() < m.From();
            counts.checks += board.InCheck();
            // The dirty pieces turn the mailbox before the move into the one after.
            for (int i = 0; i < st.dirty.count; i++) {
                const DirtyPiece& d = st.dirty.entry[i];
                if (d.from == SquareNone) continue;
                ASSERT_EQ(mailbox[d.from], d.piece) << line;
                mailbox[d.from] = NoPiece;
            }
            for (int i = 0; i < st.dirty.count; i++)
                if (st.dirty.entry[i].to != SquareNone) mailbox[st.dirty.entry[i].to] = st.dirty.entry[i].piece;
            for (Square s = 0; s < 64; s++) ASSERT_EQ(mailbox[s], board.PieceOn(s)) << line << " square " << s;
        }
        counts.plies++;
        ASSERT_EQ(board.FindInconsistency(), nullptr) << line;
        ASSERT_EQ(st.repetition, RepetitionByHand(&st)) << line;

        Board fresh;
        StateInfo freshState;
        std::string error;
        ASSERT_TRUE(fresh.SetFEN(board.FEN(), freshState, &error, chess960)) << line << ": " << error;
        ASSERT_EQ(fresh.FEN(), board.FEN()) << line;
        ASSERT_EQ(fresh.HashKey(), board.HashKey()) << line;
        ASSERT_EQ(fresh.PawnKey(), board.PawnKey()) << line;
        ASSERT_EQ(fresh.MaterialKey(), board.MaterialKey()) << line;

        views.push_back(View(board));
        played.push_back(m);
    }
    for (size_t i = played.size(); i-- > 0;) {
        if (played[i] == MoveNull) board.UndoNullMove();
        else board.UndoMove(played[i]);
        ASSERT_TRUE(View(board) == views[i]) << "unmaking ply " << i + 1 << " of " << line;
    }
}

struct Start {
    const char* fen;
    bool chess960;
};

const Start GameStarts[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
    {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w KQkq - 0 1", true},
    {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", true},
    {"2r1k2r/pp3ppp/8/8/8/8/PP3PPP/2RK3R w KQkq - 0 1", true},
    {"r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FQfq - 0 1", true},
};

TEST(StrongBoard, RandomGamesMakeAndUnmakeExactly) {
    GameCounts counts;
    uint32_t seed = 1;
    for (const Start& start : GameStarts) {
        for (int game = 0; game < 8; game++) {
            PlayRandomGame(start.fen, start.chess960, seed++, 120, counts);
            if (HasFatalFailure()) return;
        }
    }
    // Every kind of change was made often enough to count.
    EXPECT_GT(counts.plies, 5000);
    EXPECT_GT(counts.captures, 500);
    EXPECT_GT(counts.enPassant, 10);
    EXPECT_GT(counts.promotions, 50);
    EXPECT_GT(counts.capturingPromotions, 5);
    EXPECT_GT(counts.kingSide, 20);
    EXPECT_GT(counts.queenSide, 20);
    EXPECT_GT(counts.nulls, 200);
    EXPECT_GT(counts.checks, 200);
}

// ---- Every move value

// For one position: the generated pseudo-legal moves are exactly the values
// IsPseudoLegal accepts, each generated once; of those, IsLegal accepts
// exactly the legal generator's; GivesCheck and the capture queries agree
// with what making the move does. Returns whether the side was in check.
bool CheckEveryMoveValue(Board& board, const std::string& where) {
    MoveBuffer legal;
    GenerateLegal(board, legal);
    std::vector<bool> isLegal(65536), generated(65536);
    for (const ScoredMove& sm : legal) {
        EXPECT_FALSE(isLegal[sm.move.Raw()]) << where << ": " << MoveToUci(sm.move, true) << " twice";
        isLegal[sm.move.Raw()] = true;
    }
    MoveBuffer pseudo, all;
    if (board.InCheck()) {
        GenerateEvasions(board, pseudo);
    } else {
        GenerateNoisy(board, pseudo);
        const int noisy = pseudo.Size();
        GenerateQuiet(board, pseudo);
        for (int i = 0; i < pseudo.Size(); i++)
            EXPECT_EQ(board.IsNoisy(pseudo[i].move), i < noisy) << where << ": " << MoveToUci(pseudo[i].move, true);
    }
    GeneratePseudoLegal(board, all);
    EXPECT_EQ(all.Size(), pseudo.Size()) << where;
    for (const ScoredMove& sm : pseudo) {
        EXPECT_FALSE(generated[sm.move.Raw()]) << where << ": " << MoveToUci(sm.move, true) << " twice";
        EXPECT_TRUE(all.Contains(sm.move)) << where;
        generated[sm.move.Raw()] = true;
    }
    for (int value = 0; value < 65536; value++) {
        const Move m{uint16_t(value)};
        const bool pseudoLegal = board.IsPseudoLegal(m);
        if (pseudoLegal != generated[value] || (pseudoLegal && board.IsLegal(m)) != isLegal[value]) {
            ADD_FAILURE() << where << ": move value " << value << " (" << MoveToUci(m, true) << " kind " << m.Kind()
                          << ") pseudo-legal " << pseudoLegal << ", generated " << generated[value] << ", legal "
                          << isLegal[value];
            return board.InCheck();
        }
    }
    for (const ScoredMove& sm : legal) {
        const Move m = sm.move;
        const bool gives = board.GivesCheck(m);
        const Piece moved = board.MovedPiece(m), captured = board.CapturedPiece(m);
        StateInfo st;
        board.DoMove(m, st);
        EXPECT_EQ(gives, board.InCheck()) << where << ": " << MoveToUci(m, true);
        EXPECT_EQ(st.captured, captured) << where << ": " << MoveToUci(m, true);
        if (m.Kind() != Castling && m.Kind() != Promotion) {
            EXPECT_EQ(board.PieceOn(m.To()), moved);
        }
        board.UndoMove(m);
    }
    return board.InCheck();
}

TEST(StrongBoard, EveryMoveValueOfManyPositions) {
    std::vector<std::pair<std::string, bool>> fens;
    for (const PerftLine& line : ReadPerftFile(DataPath("perft.epd"))) fens.emplace_back(line.fen, false);
    // Chess960 castling with a shielding rook, a rook that stays, a king
    // that stays, through check, onto a rook's square, beside en passant.
    for (const char* fen :
         {"4k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", "r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FQfq - 0 1",
          "4k3/8/8/8/8/8/8/3R2KR w K - 0 1", "1k2r2r/8/8/8/8/8/8/RK4R1 w KQk - 0 1",
          "2r1k2r/pp3ppp/8/8/8/8/PP3PPP/2RK3R b KQkq - 0 1", "rk2r3/ppp2ppp/8/3pP3/8/8/PPP2PPP/RK2R3 w KQkq d6 0 1"})
        fens.emplace_back(fen, true);
    // Positions along random games, many of them in check.
    uint32_t seed = 100;
    for (const Start& start : GameStarts) {
        for (int game = 0; game < 3; game++) {
            std::mt19937 rng(seed++);
            Board board;
            StateInfo states[81];
            ASSERT_TRUE(board.SetFEN(start.fen, states[0], nullptr, start.chess960));
            for (int ply = 1; ply <= 80; ply++) {
                MoveBuffer legal;
                GenerateLegal(board, legal);
                if (legal.Size() == 0) break;
                board.DoMove(legal[int(rng() % legal.Size())].move, states[ply]);
                if (ply % 11 == 0 || (board.InCheck() && ply % 2 == 0)) fens.emplace_back(board.FEN(), start.chess960);
            }
        }
    }
    int inCheck = 0;
    for (const auto& [fen, chess960] : fens) {
        Board board;
        StateInfo state;
        ASSERT_TRUE(board.SetFEN(fen, state, nullptr, chess960)) << fen;
        inCheck += CheckEveryMoveValue(board, fen);
        if (HasFailure()) return;
    }
    EXPECT_GT(fens.size(), 250u);
    EXPECT_GT(inCheck, 20);
}

// ---- Static exchange

struct SeeCase {
    const char* fen;
    const char* move;
    int value;  // SeeGe holds up to this threshold and fails above it
};

const SeeCase SeeCases[] = {
    {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - - 0 1", "e1e5", 100},            // an undefended pawn
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "d3e5", -200},  // a long exchange, x-rays both ways
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},                          // en passant
    {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},                          // en passant, retaken
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 800},                           // promotion
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 1300},                         // promotion taking a rook
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", -100},                         // the new queen is lost
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", -100},                         // so is a new knight
    {"3k4/8/3p4/4n3/5P2/8/8/3RK3 w - - 0 1", "f4e5", 300},                       // the defender is pinned
    {"3k4/8/3p4/4n3/5P2/8/8/4K3 w - - 0 1", "f4e5", 200},                        // the same unpinned
    {"4k3/3p4/8/8/8/7Q/8/3RK3 w - - 0 1", "h3d7", 100},                          // the king may not retake
    {"4k3/3p4/8/8/8/7Q/8/4K3 w - - 0 1", "h3d7", -800},                          // the king retakes
    {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},                        // a rook behind a rook
    {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", -400},                        // no rook behind
    {"4k3/8/8/8/8/2p5/8/3NK3 w - - 0 1", "d1b2", -300},                          // a quiet move onto a guarded square
    {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "d1c3", 0},                               // a quiet move onto a free square
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0},                         // castling
};

TEST(StrongBoard, StaticExchange) {
    for (const SeeCase& c : SeeCases) {
        Board board;
        StateInfo state;
        ASSERT_TRUE(board.SetFEN(c.fen, state)) << c.fen;
        const Move m = Uci(board, c.move);
        EXPECT_TRUE(board.SeeGe(m, c.value)) << c.fen << " " << c.move;
        EXPECT_FALSE(board.SeeGe(m, c.value + 1)) << c.fen << " " << c.move;
    }
}

// ---- Castling and en passant

TEST(StrongBoard, CastlingIsTheKingTakingItsRook) {
    Board board;
    StateInfo state, next;
    ASSERT_TRUE(board.SetFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", state));
    const Move castle(SqE1, SqH1, Castling);
    EXPECT_FALSE(board.IsPseudoLegal(Move(SqE1, SqG1)));  // no plain two-square king step
    EXPECT_FALSE(board.IsPseudoLegal(Move(SqE1, SqH1)));  // nor a king taking its own rook
    ASSERT_TRUE(board.IsPseudoLegal(castle) && board.IsLegal(castle));
    EXPECT_EQ(MoveToUci(castle, false), "e1g1");
    EXPECT_EQ(MoveToUci(castle, true), "e1h1");
    EXPECT_EQ(ParseUciMove(board, "e1g1"), castle);
    EXPECT_EQ(ParseUciMove(board, "e1h1"), castle);
    EXPECT_EQ(ParseUciMove(board, "e1c1"), Move(SqE1, SqA1, Castling));
    EXPECT_FALSE(board.IsCapture(castle));
    EXPECT_EQ(board.CapturedPiece(castle), NoPiece);
    board.DoMove(castle, next);
    EXPECT_EQ(board.FEN(), "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1");
    ASSERT_EQ(next.dirty.count, 2);
    EXPECT_EQ(next.dirty.entry[0].piece, WhiteKing);
    EXPECT_EQ(next.dirty.entry[0].from, SqE1);
    EXPECT_EQ(next.dirty.entry[0].to, SqG1);
    EXPECT_EQ(next.dirty.entry[1].piece, WhiteRook);
    EXPECT_EQ(next.dirty.entry[1].from, SqH1);
    EXPECT_EQ(next.dirty.entry[1].to, SqF1);
}

TEST(StrongBoard, Chess960CastlingCases) {
    struct Case {
        const char* fen;
        const char* move;  // in Chess960 coordinates
        const char* after;
        bool legal;
    };
    const Case cases[] = {
        // King and rook swap squares.
        {"1r3kr1/6p1/8/8/8/8/6P1/1R3KR1 w KQkq - 0 1", "f1g1", "1r3kr1/6p1/8/8/8/8/6P1/1R3RK1 b kq - 1 1", true},
        // The king stays; the rook passes it.
        {"4k3/8/8/8/8/8/8/5RKR w K - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RKR w K - 0 1", false},
        {"4k3/8/8/8/8/8/8/3R2KR w K - 0 1", "g1h1", "4k3/8/8/8/8/8/8/3R1RK1 b - - 1 1", true},
        // The rook stays; the king passes it.
        {"r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FQfq - 0 1", "e1f1",
         "r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R4RKR b fq - 1 1", true},
        // The castling rook alone shields the king's target from the queen.
        {"4k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", "e1b1", "", false},
        // The king would cross an attacked square, or land on one.
        {"1k2r2r/8/8/8/8/8/8/RK4R1 w KQk - 0 1", "b1g1", "", false},
        {"4k3/8/8/8/8/8/7b/1R3KR1 w KQ - 0 1", "f1g1", "", false},
        {"4k3/8/8/8/8/8/7b/1R3KR1 w KQ - 0 1", "f1b1", "4k3/8/8/8/8/8/7b/2KR2R1 b - - 1 1", true},
    };
    for (const Case& c : cases) {
        Board board;
        StateInfo state, next;
        ASSERT_TRUE(board.SetFEN(c.fen, state, nullptr, true)) << c.fen;
        const Square from = makeSquare(c.move[0] - 'a', c.move[1] - '1');
        const Square to = makeSquare(c.move[2] - 'a', c.move[3] - '1');
        const Move castle(from, to, Castling);
        // Blocked paths are no pseudo-legal castling at all.
        if (!board.IsPseudoLegal(castle)) {
            EXPECT_FALSE(c.legal) << c.fen << " " << c.move;
            continue;
        }
        EXPECT_EQ(board.IsLegal(castle), c.legal) << c.fen << " " << c.move;
        if (!c.legal) continue;
        EXPECT_EQ(ParseUciMove(board, c.move), castle);
        board.DoMove(castle, next);
        EXPECT_EQ(board.FEN(), c.after);
        EXPECT_EQ(board.FindInconsistency(), nullptr);
        board.UndoMove(castle);
        EXPECT_EQ(board.FEN(), c.fen);
    }
}

// The en passant square is kept only where a capture is legal, so that the
// key tells positions apart only by what can be played.
TEST(StrongBoard, EnPassantOnlyWhenACaptureIsLegal) {
    struct Case {
        const char* fen;
        const char* move;
        Square ep;
    };
    const Case cases[] = {
        {"8/8/8/8/kp6/8/2P5/7K w - - 0 1", "c2c4", SqC3},
        {"8/8/8/8/kp5R/8/2P5/7K w - - 0 1", "c2c4", SquareNone},  // both pawns leave the rank of the king
        {"8/8/8/8/1p6/8/2P5/k6K w - - 0 1", "c2c4", SqC3},
        {"8/8/8/8/8/8/2P5/k6K w - - 0 1", "c2c4", SquareNone},       // no pawn to take
        {"1k6/8/8/8/1p6/8/2P5/1R5K w - - 0 1", "c2c4", SquareNone},  // the only capturer is pinned on its file
        {"8/8/8/3k4/1p6/8/2P5/7K w - - 0 1", "c2c4", SqC3},          // the capture takes the checking pawn
    };
    for (const Case& c : cases) {
        Board board;
        StateInfo state, next;
        ASSERT_TRUE(board.SetFEN(c.fen, state)) << c.fen;
        board.DoMove(Uci(board, c.move), next);
        EXPECT_EQ(board.EnPassantSquare(), c.ep) << c.fen;
        Board same;
        StateInfo sameState;
        ASSERT_TRUE(same.SetFEN(board.FEN(), sameState));
        EXPECT_EQ(same.HashKey(), board.HashKey());
    }
    // The same from FEN: a square no capture can use is dropped.
    Board board;
    StateInfo state;
    ASSERT_TRUE(board.SetFEN("8/8/8/KPp4r/8/8/8/7k w - c6 0 1", state));
    EXPECT_EQ(board.EnPassantSquare(), SquareNone);
    EXPECT_EQ(board.FEN(), "8/8/8/KPp4r/8/8/8/7k w - - 0 1");
}

// ---- Null moves and draws

TEST(StrongBoard, NullMovePassesTheTurn) {
    Board board;
    StateInfo state, next;
    ASSERT_TRUE(board.SetFEN("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", state));
    ASSERT_EQ(board.EnPassantSquare(), SqF6);
    const BoardView before = View(board);
    board.DoNullMove(next);
    EXPECT_EQ(board.SideToMove(), Black);
    EXPECT_EQ(board.EnPassantSquare(), SquareNone);
    EXPECT_EQ(board.PliesFromNull(), 0);
    EXPECT_EQ(board.Rule50(), 1);
    EXPECT_EQ(board.FindInconsistency(), nullptr);
    Board fresh;
    StateInfo freshState;
    ASSERT_TRUE(fresh.SetFEN(board.FEN(), freshState));
    EXPECT_EQ(fresh.HashKey(), board.HashKey());
    board.UndoNullMove();
    EXPECT_TRUE(View(board) == before);
}

// A game of knight moves out and back. The chain of records holds the game
// before the search's root, as the search will keep it.
TEST(StrongBoard, RepetitionsWithinTheSearchAndBeforeIt) {
    Board board;
    StateInfo states[16];
    ASSERT_TRUE(board.SetFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", states[0]));
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    int ply = 0;
    auto play = [&](const char* uci) {
        const Move m = Uci(board, uci);
        ply++;
        board.DoMove(m, states[ply]);
    };
    for (const char* m : cycle) play(m);
    // The start position again, four plies back.
    EXPECT_EQ(board.State()->repetition, 4);
    // Counted as a draw only when that earlier one lies after the root.
    EXPECT_FALSE(board.IsRepetition(4));
    EXPECT_TRUE(board.IsRepetition(5));
    EXPECT_TRUE(board.IsDraw(5));
    EXPECT_FALSE(board.IsDraw(4));
    // Take the position as the root: one more cycle makes it the third
    // occurrence, a draw at any distance.
    for (const char* m : cycle) play(m);
    EXPECT_EQ(board.State()->repetition, -4);
    EXPECT_TRUE(board.IsRepetition(4));
    EXPECT_TRUE(board.IsRepetition(1));
    // A copy for another search thread shares the game's records.
    Board copy;
    StateInfo copyStates[5];
    copy.CopyFrom(board, copyStates[0]);
    EXPECT_EQ(copy.FEN(), board.FEN());
    for (int i = 0; i < 4; i++) copy.DoMove(Uci(copy, cycle[i]), copyStates[i + 1]);
    EXPECT_EQ(copy.State()->repetition, -4);
    EXPECT_EQ(board.State()->repetition, -4);
    EXPECT_EQ(board.FindInconsistency(), nullptr);
    // A pawn move closes the window.
    play("e2e4");
    play("e7e5");
    for (const char* m : cycle) play(m);
    EXPECT_EQ(board.State()->repetition, 4);
    EXPECT_EQ(board.Rule50(), 4);
    // A null move closes it too.
    StateInfo nullState;
    board.DoNullMove(nullState);
    EXPECT_EQ(board.State()->repetition, 0);
    board.UndoNullMove();
}

TEST(StrongBoard, FiftyMovesUnlessMated) {
    Board board;
    StateInfo state, next;
    ASSERT_TRUE(board.SetFEN("7k/8/6K1/8/8/8/8/R7 w - - 99 80", state));
    EXPECT_FALSE(board.IsRule50Draw());
    Move m = Uci(board, "a1a2");
    board.DoMove(m, next);
    EXPECT_EQ(board.Rule50(), 100);
    EXPECT_TRUE(board.IsRule50Draw());
    EXPECT_TRUE(board.IsDraw(1));
    board.UndoMove(m);
    m = Uci(board, "a1a8");  // mate
    board.DoMove(m, next);
    EXPECT_TRUE(board.InCheck());
    EXPECT_FALSE(board.IsRule50Draw());
    board.UndoMove(m);
    m = Uci(board, "a1a7");  // no check
    board.DoMove(m, next);
    EXPECT_TRUE(board.IsRule50Draw());
    board.UndoMove(m);
    // A check that is no mate at the hundredth ply still draws.
    ASSERT_TRUE(board.SetFEN("7k/8/5K2/8/8/8/8/R7 w - - 99 80", state));
    m = Uci(board, "a1a8");
    board.DoMove(m, next);
    EXPECT_TRUE(board.InCheck());
    EXPECT_TRUE(board.IsRule50Draw());
}

TEST(StrongBoard, InsufficientMaterial) {
    const std::pair<const char*, bool> cases[] = {
        {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", true},     // king against king
        {"8/8/4k3/8/8/3KN3/8/8 w - - 0 1", true},    // a knight
        {"8/8/4kb2/8/8/3K4/8/8 b - - 0 1", true},    // a bishop
        {"8/8/4kb2/8/8/3KB3/8/8 w - - 0 1", false},  // a minor each
        {"8/8/4k3/8/8/3KNN2/8/8 w - - 0 1", false},  // two knights
        {"8/8/4k3/8/8/3KP3/8/8 w - - 0 1", false},   // a pawn
        {"8/8/4k3/8/8/2RK4/8/8 w - - 0 1", false},   // a rook
        {"8/8/4kq2/8/8/3K4/8/8 w - - 0 1", false},   // a queen
    };
    for (const auto& [fen, insufficient] : cases) {
        Board board;
        StateInfo state;
        ASSERT_TRUE(board.SetFEN(fen, state)) << fen;
        EXPECT_EQ(board.HasInsufficientMaterial(), insufficient) << fen;
        EXPECT_EQ(board.IsDraw(0), insufficient) << fen;
    }
}

// ---- FEN

TEST(StrongFen, RoundTripsAndNormalForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 12 40", nullptr},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", nullptr},
        {"8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w - - 0 1"},
        {"  8/8/8/8/8/8/8/K6k \t b  -  -  7   30 ", "8/8/8/8/8/8/8/K6k b - - 7 30"},
        {"8/8/8/8/8/8/8/K6k w - - 0 0", "8/8/8/8/8/8/8/K6k w - - 0 1"},
        // No black pawn can take on e3.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        // Shredder-FEN of standard rights, and Chess960 by the rights alone.
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAh - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1"},
        {"1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1", "1r3kr1/8/8/8/8/8/8/1R3KR1 w KQkq - 0 1"},
        {"r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FAfa - 0 1",
         "r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w FQfq - 0 1"},
        {"r3kr1r/ppppppp1/8/8/8/8/PPPPPPP1/R3KR1R w KQkq - 0 1", nullptr},
        {"rk5r/8/8/8/8/8/8/RK5R w Qk - 0 1", nullptr},
    };
    for (const auto& [fen, written] : cases) {
        Board board;
        StateInfo state;
        std::string error;
        ASSERT_TRUE(board.SetFEN(fen, state, &error)) << fen << ": " << error;
        EXPECT_EQ(board.FEN(), written ? written : fen);
        EXPECT_EQ(board.FindInconsistency(), nullptr) << fen;
    }
}

TEST(StrongFen, RefusalsNameTheirReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white", "side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w", "eight ranks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w", "eight ranks"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "eight ranks"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "eight ranks"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w", "unknown letter"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w", "unknown letter"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w", "one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w", "one king"},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w", "first or last rank"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1", "promotions"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "not to move is in check"},
        {"8/8/8/8/8/8/8/Kk6 w - - 0 1", "not to move is in check"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", "without its rook"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w G - 0 1", "without its rook"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKkq - 0 1", "given twice"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KHkq - 0 1", "given twice"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "unknown letter in the castling"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK - 0 1", "more than four"},
        {"rnbqkbnr/pppppppp/8/8/8/4K3/PPPPPPPP/RNBQ1BNR w K - 0 1", "off its first rank"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", "no square"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e63 0 1", "no square"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", "no pawn has just passed"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1", "no pawn has just passed"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", "no pawn has just passed"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", "half-move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", "half-move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99999999999999 1", "half-move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1x", "move number"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 more", "after the move number"},
    };
    Board board;
    StateInfo state;
    ASSERT_TRUE(board.SetFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", state));
    const BoardView before = View(board);
    for (const auto& [fen, reason] : cases) {
        StateInfo other;
        std::string error;
        EXPECT_FALSE(board.SetFEN(fen, other, &error)) << fen;
        EXPECT_NE(error.find(reason), std::string::npos) << fen << ": \"" << error << "\"";
        EXPECT_TRUE(View(board) == before) << fen;
    }
}

// Mangled FEN: bytes changed, dropped, doubled or cut off, and plain noise.
// Each is taken as a sound position or refused with a reason, and a
// refusal leaves the board as it was.
TEST(StrongFen, GarbageIsRefusedOrSound) {
    const std::string seeds[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w GBgb - 0 1",
    };
    const std::string alphabet = "KQRBNPkqrbnp12345678/ wb-abcdefghAH0123456789\t";
    std::mt19937 rng(5);
    Board board;
    StateInfo state;
    ASSERT_TRUE(board.SetFEN(seeds[0], state));
    int accepted = 0, refused = 0;
    for (int i = 0; i < 30000; i++) {
        std::string text = seeds[rng() % 3];
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !text.empty(); e++) {
            const size_t at = rng() % text.size();
            switch (rng() % 5) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.erase(at, 1); break;
            case 2: text.insert(at, 1, text[at]); break;
            case 3: text.resize(at); break;
            default: text[at] = char(rng() % 256); break;
            }
        }
        if (i % 10 == 0) {
            text.clear();
            for (size_t n = rng() % 80; n > 0; n--) text += char(rng() % 256);
        }
        const std::string before = board.FEN();
        StateInfo other;
        std::string error;
        if (board.SetFEN(text, other, &error)) {
            accepted++;
            ASSERT_EQ(board.FindInconsistency(), nullptr) << text;
            MoveBuffer legal;
            GenerateLegal(board, legal);
            ASSERT_LE(legal.Size(), 218) << text;
            ASSERT_TRUE(board.SetFEN(seeds[0], state));
        } else {
            refused++;
            ASSERT_FALSE(error.empty()) << text;
            ASSERT_EQ(board.FEN(), before) << text;
        }
    }
    EXPECT_GT(accepted, 500);
    EXPECT_GT(refused, 10000);
}

// The classic board's positions come over as the same FEN would give.
TEST(StrongFen, FromTheClassicBoard) {
    int positions = 0;
    ForEachNearbyPosition(1, [&](Position& pos, const std::string& where) {
        Board converted, read;
        StateInfo convertedState, readState;
        std::string error;
        ASSERT_TRUE(converted.SetFromPosition(pos, convertedState, &error)) << where << ": " << error;
        ASSERT_EQ(converted.FindInconsistency(), nullptr) << where;
        ASSERT_TRUE(read.SetFEN(converted.FEN(), readState)) << where;
        ASSERT_EQ(converted.HashKey(), read.HashKey()) << where;
        ASSERT_EQ(converted.GamePly(), int(pos.PlyNumber)) << where;
        ASSERT_EQ(Perft(converted, 1), Perft(read, 1)) << where;
        positions++;
    });
    EXPECT_GT(positions, 2000);
    // Classic rights whose rook is gone (set by hand: a FEN refuses them)
    // are dropped.
    Position pos;
    ASSERT_EQ(pos.ReadFromFEN("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), OK);
    pos.SetCastling(WHITE, QUEEN_SIDE, true);
    Board board;
    StateInfo state;
    ASSERT_TRUE(board.SetFromPosition(pos, state));
    EXPECT_EQ(board.FEN(), "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    // Chess960 rights come over on their rooks, whichever form named them.
    for (const char* fen : {"1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w KQkq - 0 1",
                            "1r3kr1/pppb1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPB1PPP/1R3KR1 w GBgb - 0 1",
                            "rr2k2r/8/8/8/8/8/8/RR2K2R b BHbh - 0 1"}) {
        SCOPED_TRACE(fen);
        Position classic;
        ASSERT_EQ(classic.ReadFromFEN(fen), OK);
        Board converted, read;
        StateInfo convertedState, readState;
        ASSERT_TRUE(converted.SetFromPosition(classic, convertedState));
        ASSERT_TRUE(read.SetFEN(fen, readState));
        EXPECT_EQ(converted.FEN(), read.FEN());
        EXPECT_EQ(converted.HashKey(), read.HashKey());
        EXPECT_EQ(Perft(converted, 3), Perft(classic, 3));
    }
}

}  // namespace
