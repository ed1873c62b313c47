// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The strong board: keys, make and unmake, checks and pins, legality,
// static exchange evaluation, draws and the self-check. Reading and writing
// FEN is in fen.cpp.
#include "engine/strong/board.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/strong/movegen.h"
#include "engine/strong/zobrist.h"

namespace strong {

// ---- Keys

void Board::computeKeys(StateInfo& st) const {
    // Rebuilds from the board what DoMove otherwise updates step by step, so the two must agree on
    // every term. The castling rights and en passant square are read from st and must be set
    // before the call.
    st.key = sideToMove_ == Black ? Zobrist.side : 0;
    st.pawnKey = 0;
    st.materialKey = 0;
    st.nonPawnMaterial[White] = st.nonPawnMaterial[Black] = 0;
    for (Bitboard b = Pieces(); b;) {
        const Square s = popLsb(b);
        const Piece p = board_[s];
        st.key ^= Zobrist.psq[p][s];
        if (typeOf(p) == Pawn) st.pawnKey ^= Zobrist.psq[p][s];
        else if (typeOf(p) != King) st.nonPawnMaterial[colorOf(p)] += PieceValue[typeOf(p)];
    }
    // The material key uses the square index as a counter: two white knights contribute the
    // knight's entries 0 and 1. It thus depends only on how many pieces of each kind there are,
    // not on where they stand.
    for (int p = 0; p < PieceCount; p++)
        for (int n = 0; n < pieceCount_[p]; n++) st.materialKey ^= Zobrist.psq[p][n];
    st.key ^= Zobrist.castling[st.castlingRights];
    if (st.epSquare != SquareNone) st.key ^= Zobrist.enPassant[fileOf(st.epSquare)];
}

// Repeats DoMove's key arithmetic without touching the board. The en passant file that a double
// push may open is not added, so after such a push DoMove's key can differ.
Key Board::KeyAfter(Move m) const {
    const Color us = sideToMove_;
    const Square from = m.From(), to = m.To();
    const Piece pc = board_[from];
    Key k = st_->key ^ Zobrist.side;
    if (st_->epSquare != SquareNone) k ^= Zobrist.enPassant[fileOf(st_->epSquare)];
    if (m.Kind() == Castling) {
        Square kingTo, rookFrom, rookTo;
        // A castling move names the rook's square as its target, so it must not reach the capture
        // code below. In Chess960 a piece may already stand on its target; its two terms then
        // cancel.
        castlingSquares(m, kingTo, rookFrom, rookTo);
        const Piece rook = makePiece(us, Rook);
        k ^= Zobrist.psq[pc][from] ^ Zobrist.psq[pc][kingTo] ^ Zobrist.psq[rook][rookFrom] ^ Zobrist.psq[rook][rookTo];
    } else {
        const Piece captured = CapturedPiece(m);
        // Flipping bit 3 moves one rank towards the passed pawn: from e6 (44) to e5 (36), from e3
        // (20) to e4 (28).
        if (captured != NoPiece) k ^= Zobrist.psq[captured][m.Kind() == EnPassant ? to ^ 8 : to];
        const Piece arriving = m.Kind() == Promotion ? makePiece(us, m.PromotionType()) : pc;
        k ^= Zobrist.psq[pc][from] ^ Zobrist.psq[arriving][to];
    }
    // The target square counts too, because capturing a rook on its castling square ends that
    // right just as moving it does.
    const int lost = st_->castlingRights & (castlingMask_[from] | castlingMask_[to]);
    if (lost) k ^= Zobrist.castling[st_->castlingRights] ^ Zobrist.castling[st_->castlingRights & ~lost];
    return k;
}

// ---- Checks and pins

// The pieces standing alone between the king and a slider of `sliders`
// that would attack it on an empty line; `pinners` gets those sliders
// whose lone blocker is of the king's colour.
Bitboard Board::sliderBlockers(Bitboard sliders, Square kingSquare, Bitboard& pinners) const {
    Bitboard blockers = 0;
    pinners = 0;
    Bitboard snipers =
        ((rookRays[kingSquare] & Pieces(Queen, Rook)) | (bishopRays[kingSquare] & Pieces(Queen, Bishop))) & sliders;
    // The sliders themselves are left out of the occupancy, so one standing in front of another on
    // the same line is not taken for a blocker. With a queen and a rook doubled behind one knight,
    // both find the knight alone.
    const Bitboard occupied = Pieces() ^ snipers;
    const Bitboard kingSide = byColor_[colorOf(board_[kingSquare])];
    while (snipers) {
        const Square s = popLsb(snipers);
        const Bitboard b = between(kingSquare, s) & occupied;
        // An empty set means the slider already attacks the king; with two or more pieces between,
        // moving one opens nothing.
        if (b && !moreThanOne(b)) {
            blockers |= b;
            // A lone blocker of the other colour stays in the result, as it can uncover a check,
            // but its slider pins nothing.
            if (b & kingSide) pinners |= squareBB(s);
        }
    }
    return blockers;
}

void Board::setCheckInfo(StateInfo& st) const {
    // The blockers are indexed by the colour of the king, the pinners by the colour of the pinning
    // sliders.
    st.blockersForKing[White] = sliderBlockers(byColor_[Black], KingSquare(White), st.pinners[Black]);
    st.blockersForKing[Black] = sliderBlockers(byColor_[White], KingSquare(Black), st.pinners[White]);
    const Color them = ~sideToMove_;
    const Square ksq = KingSquare(them);
    st.checkSquares[NoType] = 0;
    // Pawn attacks are mirrored: the squares a pawn of their colour would attack from the king's
    // square are those from which our pawn attacks the king. For a black king on e8 they are d7
    // and f7.
    st.checkSquares[Pawn] = pawnAttacks[them][ksq];
    st.checkSquares[Knight] = knightAttacks[ksq];
    st.checkSquares[Bishop] = bishopAttacks(ksq, Pieces());
    st.checkSquares[Rook] = rookAttacks(ksq, Pieces());
    st.checkSquares[Queen] = st.checkSquares[Bishop] | st.checkSquares[Rook];
    st.checkSquares[King] = 0;
    st.checkInfoReady = true;
}

// Whether the side to move may take en passant on ep with some pawn: the
// capture must not leave its king attacked, which the removal of both
// pawns from their squares may do.
bool Board::enPassantCapturePossible(Square ep) const {
    // The side to move is the one capturing, so DoMove must switch sides before it asks.
    const Color us = sideToMove_;
    const Square ksq = KingSquare(us);
    const Square captured = ep ^ 8;
    for (Bitboard b = pawnAttacks[~us][ep] & Pieces(us, Pawn); b;) {
        const Square from = popLsb(b);
        // The occupancy after the capture. With a white king on a5, a white pawn on b5, a black
        // pawn just arrived on c5 and a black rook on h5, taking on c6 empties both b5 and c5 and
        // exposes the king, though neither pawn was pinned alone.
        const Bitboard occupied = (Pieces() ^ squareBB(from) ^ squareBB(captured)) | squareBB(ep);
        // The captured pawn is still in the piece sets, so it is masked out; otherwise a pawn that
        // gave check by its double push could not be taken.
        if (!(AttackersTo(ksq, occupied) & byColor_[~us] & ~squareBB(captured))) return true;
    }
    return false;
}

// ---- Move tests

void Board::castlingSquares(Move m, Square& kingTo, Square& rookFrom, Square& rookTo) const {
    // The colour comes from the piece on the king's starting square, so this must run before the
    // king is moved.
    const Color c = colorOf(board_[m.From()]);
    rookFrom = m.To();
    const bool kingSide = rookFrom > m.From();
    // The targets are the same wherever king and rook start, in Chess960 as well.
    kingTo = relativeSquare(c, kingSide ? SqG1 : SqC1);
    rookTo = relativeSquare(c, kingSide ? SqF1 : SqD1);
}

bool Board::IsPseudoLegal(Move m) const {
    const Color us = sideToMove_;
    const Square from = m.From(), to = m.To();
    if (from == to) return false;  // MoveNone, MoveNull and every other non-move
    const Piece pc = board_[from];
    if (pc == NoPiece || colorOf(pc) != us) return false;
    // Bits 12 and 13 are used only by promotions; left set in another move, they would make it
    // compare unequal to the same move without them.
    if (m.Kind() != Promotion && (m.Raw() >> 12 & 3) != 0) return false;  // one encoding per move

    if (m.Kind() == Castling) {
        if (typeOf(pc) != King || st_->checkers) return false;
        for (int i = us * 2; i < us * 2 + 2; i++) {
            // White's rights are bits 0 and 1, Black's 2 and 3. Only the right and the empty path
            // are tested here; attacked squares on the king's way are left to IsLegal.
            if (castlingRook_[i] == to && (st_->castlingRights & (1 << i)) && !(castlingPath_[i] & Pieces()))
                return true;
        }
        return false;
    }
    // This must follow the castling branch, where the target holds the mover's own rook.
    if (byColor_[us] & squareBB(to)) return false;

    const PieceType type = typeOf(pc);
    if (type == Pawn) {
        const bool lastRank = relativeRank(us, to) == 7;
        if ((m.Kind() == Promotion) != lastRank) return false;
        if (m.Kind() == EnPassant) {
            if (to != st_->epSquare || !(pawnAttacks[us][from] & squareBB(to))) return false;
        } else {
            const Square push = us == White ? 8 : -8;
            const bool capture = pawnAttacks[us][from] & byColor_[~us] & squareBB(to);
            const bool single = to == from + push && Empty(to);
            // Both squares must be empty, as a pawn cannot jump over a piece on its double step.
            const bool twice = relativeRank(us, from) == 1 && to == from + 2 * push && Empty(to) && Empty(from + push);
            if (!capture && !single && !twice) return false;
        }
    } else {
        if (m.Kind() != Normal || !(attacks(type, from, Pieces()) & squareBB(to))) return false;
    }

    // In check a move other than the king's must take or block the lone
    // checker; whether a king move escapes is for IsLegal.
    if (st_->checkers && type != King) {
        // One move cannot answer two checkers, so only the king may move.
        if (moreThanOne(st_->checkers)) return false;
        const Square checker = lsb(st_->checkers);
        // Against a knight or a neighbouring checker there is nothing between, and only the
        // capture remains.
        const Bitboard answers = between(KingSquare(us), checker) | st_->checkers;
        // En passant takes a pawn that is not on the target square, so the set of answers would
        // miss it.
        const bool takesByEnPassant = m.Kind() == EnPassant && (to ^ 8) == checker;
        if (!(answers & squareBB(to)) && !takesByEnPassant) return false;
    }
    return true;
}

bool Board::IsLegal(Move m) const {
    const Color us = sideToMove_;
    const Square from = m.From(), to = m.To();
    const Square ksq = KingSquare(us);

    // Two pawns leave their squares at once, which the blocker test at the end cannot see, so the
    // king's attackers are looked up again with the new occupancy.
    if (m.Kind() == EnPassant) {
        const Square captured = to ^ 8;
        const Bitboard occupied = (Pieces() ^ squareBB(from) ^ squareBB(captured)) | squareBB(to);
        return !(AttackersTo(ksq, occupied) & byColor_[~us] & ~squareBB(captured));
    }
    if (m.Kind() == Castling) {
        // No square the king crosses or reaches may be attacked, seen with
        // the king and its rook off the board (a rook beyond the king's
        // target square may be shielding it only by standing there).
        const Bitboard occupied = Pieces() ^ squareBB(from) ^ squareBB(to);
        for (Bitboard path = castlingKingPath_[2 * us + (to > from ? 0 : 1)]; path;) {
            if (AttackersTo(popLsb(path), occupied) & byColor_[~us]) return false;
        }
        return true;
    }
    // The king is lifted off first so that it does not shield its own retreat: from e4 to e3 it
    // stays in the line of a rook on e8.
    if (from == ksq) return !(AttackersTo(to, Pieces() ^ squareBB(from)) & byColor_[~us]);
    // A blocker may still move along the line to its king, including taking the pinning piece;
    // other pieces are free to go.
    return !(checkInfo().blockersForKing[us] & squareBB(from)) || aligned(from, to, ksq);
}

bool Board::GivesCheck(Move m) const {
    const Color us = sideToMove_;
    const Square from = m.From(), to = m.To();
    const Square ksq = KingSquare(~us);
    const PieceType type = typeOf(board_[from]);
    const StateInfo& st = checkInfo();

    if (m.Kind() == Castling) {
        Square kingTo, rookFrom, rookTo;
        castlingSquares(m, kingTo, rookFrom, rookTo);
        // Castling moves two pieces, so both lines to the enemy king are looked up afresh on the
        // final occupancy, with the rook counted on its new square. This finds the rook's own
        // check and any uncovered one.
        const Bitboard occupied =
            (Pieces() ^ squareBB(from) ^ squareBB(rookFrom)) | squareBB(kingTo) | squareBB(rookTo);
        const Bitboard rooks = (Pieces(us, Rook, Queen) & ~squareBB(rookFrom)) | squareBB(rookTo);
        return (rookAttacks(ksq, occupied) & rooks) || (bishopAttacks(ksq, occupied) & Pieces(us, Bishop, Queen));
    }
    // The check squares are those of the position before the move. A promotion is left out because
    // the piece that arrives is not the pawn that left.
    if (m.Kind() != Promotion && (st.checkSquares[type] & squareBB(to))) return true;
    if ((st.blockersForKing[~us] & squareBB(from)) && !aligned(from, to, ksq)) return true;

    switch (m.Kind()) {
    // The pawn's old square must be empty for the new piece: after e7-e8 a queen checks a king on
    // e5 through e7.
    case Promotion: return attacks(m.PromotionType(), to, Pieces() ^ squareBB(from)) & squareBB(ksq);
    // The pawn's own check and a line opened by its leaving are already handled; what remains is a
    // line opened by the captured pawn's removal.
    case EnPassant: {
        const Bitboard occupied = (Pieces() ^ squareBB(from) ^ squareBB(to ^ 8)) | squareBB(to);
        return (rookAttacks(ksq, occupied) & Pieces(us, Rook, Queen)) ||
               (bishopAttacks(ksq, occupied) & Pieces(us, Bishop, Queen));
    }
    default: return false;
    }
}

// ---- Static exchange

bool Board::SeeGe(Move m, int threshold) const {
    if (m.Kind() == Castling) return 0 >= threshold;
    const Square from = m.From(), to = m.To();
    Bitboard occupied = Pieces() ^ squareBB(from);
    int gain[40];
    gain[0] = PieceValue[typeOf(CapturedPiece(m))];
    int onSquare = PieceValue[typeOf(board_[from])];
    if (m.Kind() == Promotion) {
        // A promoting pawn gains the difference in value at once, but then risks the new piece,
        // not a pawn.
        gain[0] += PieceValue[m.PromotionType()] - PieceValue[Pawn];
        onSquare = PieceValue[m.PromotionType()];
    } else if (m.Kind() == EnPassant) {
        occupied ^= squareBB(to ^ 8);
    }
    // Quick answers: the capture alone falls short, or wins enough even if
    // the capturing piece is lost.
    if (gain[0] < threshold) return false;
    // A pawn taking a rook, for instance, meets a threshold of 0 even if the pawn is lost, so no
    // exchange needs to be played out.
    if (gain[0] - onSquare >= threshold) return true;

    const StateInfo& st = checkInfo();
    Bitboard attackers = AttackersTo(to, occupied) & occupied;
    Color side = ~sideToMove_;
    int depth = 0;
    for (;;) {
        Bitboard mine = attackers & byColor_[side];
        // While any enemy pinner still stands, the side's blockers take no part; once the pinners
        // have been used up in the exchange they may join.
        if (st.pinners[~side] & occupied) mine &= ~st.blockersForKing[side];
        if (!mine) break;
        // The search for the cheapest attacker relies on the piece types being numbered from pawn
        // to king, and it ends because the set is not empty.
        PieceType type = Pawn;
        while (!(mine & byType_[type])) type = PieceType(type + 1);
        // A king takes only where nothing of the other side still attacks.
        if (type == King && (attackers & byColor_[~side])) break;
        depth++;
        // The balance for the side now taking, if the exchange stopped here. With a pawn at 100
        // and a rook at 500, a rook taking a pawn guarded by a pawn gives 100, then 500 - 100 =
        // 400.
        gain[depth] = onSquare - gain[depth - 1];
        onSquare = PieceValue[type];
        occupied ^= squareBB(lsb(mine & byType_[type]));
        // A piece that leaves may uncover a slider behind it. Pawns, bishops and queens open
        // diagonals, rooks and queens open ranks and files; a knight never stands on a line
        // through the target.
        if (type == Pawn || type == Bishop || type == Queen)
            attackers |= bishopAttacks(to, occupied) & Pieces(Bishop, Queen);
        if (type == Rook || type == Queen) attackers |= rookAttacks(to, occupied) & Pieces(Rook, Queen);
        // The lookups above use the unchanged piece sets, so pieces already spent are removed
        // again here.
        attackers &= occupied;
        side = ~side;
    }
    // Each side takes only when taking is better for it than stopping.
    while (depth > 0) {
        // Folds the balances back from the last capture. In the example, -max(-100, 400) makes the
        // first entry -400: the rook's capture loses 400.
        gain[depth - 1] = -std::max(-gain[depth - 1], gain[depth]);
        depth--;
    }
    return gain[0] >= threshold;
}

// ---- Making moves

template <bool Do>
void Board::castle(Color us, Square kingFrom, Square kingTo, Square rookFrom, Square rookTo) {
    // Both off the board first: in Chess960 either may land where the
    // other stood.
    removePiece(Do ? kingFrom : kingTo);
    removePiece(Do ? rookFrom : rookTo);
    putPiece(makePiece(us, King), Do ? kingTo : kingFrom);
    putPiece(makePiece(us, Rook), Do ? rookTo : rookFrom);
}

void Board::setRepetition(StateInfo& st) const {
    st.repetition = 0;
    // No position can recur across a capture or pawn move, and the search does not look past a
    // null move.
    const int end = std::min(st.rule50, st.pliesFromNull);
    if (end < 4) return;
    // Starts two plies back, so the loop's first step reaches four, the shortest distance at which
    // a position can recur with the same side to move.
    const StateInfo* p = st.previous->previous;
    for (int i = 4; i <= end; i += 2) {
        p = p->previous->previous;
        if (p->key == st.key) {
            // The distance is negative when the earlier position was itself a repetition. Knights
            // moving out and back twice give 4 after four plies and -4 after eight.
            st.repetition = p->repetition ? -i : i;
            return;
        }
    }
}

// Passing true is correct for any move, as the checkers are then looked up; false skips that and
// must be certain.
void Board::DoMove(Move m, StateInfo& next) { DoMove(m, next, true); }

void Board::DoMove(Move m, StateInfo& next, bool givesCheck) {
    assert(IsPseudoLegal(m) && IsLegal(m));
    assert(givesCheck || !GivesCheck(m));
    // Only the fields declared before key are carried over; those from key on are set anew. A new
    // field's place in StateInfo therefore decides whether it is inherited. The record stays
    // linked to its predecessor, so both must outlive the move.
    std::memcpy(static_cast<void*>(&next), st_, offsetof(StateInfo, key));
    next.previous = st_;
    st_ = &next;
    gamePly_++;
    next.rule50++;
    next.pliesFromNull++;

    const Color us = sideToMove_, them = ~us;
    const Square from = m.From(), to = m.To();
    const Piece pc = board_[from];
    // For castling this reads the mover's own rook; that branch resets it to no piece.
    Piece captured = m.Kind() == EnPassant ? makePiece(them, Pawn) : board_[to];
    Key key = next.previous->key ^ Zobrist.side;
    DirtyPieces& dirty = next.dirty;
    dirty.count = 1;
    Square epSquare = SquareNone;

    if (next.epSquare != SquareNone) {
        key ^= Zobrist.enPassant[fileOf(next.epSquare)];
        next.epSquare = SquareNone;
    }

    if (m.Kind() == Castling) {
        Square kingTo, rookFrom, rookTo;
        castlingSquares(m, kingTo, rookFrom, rookTo);
        const Piece rook = makePiece(us, Rook);
        castle<true>(us, from, kingTo, rookFrom, rookTo);
        key ^=
            Zobrist.psq[pc][from] ^ Zobrist.psq[pc][kingTo] ^ Zobrist.psq[rook][rookFrom] ^ Zobrist.psq[rook][rookTo];
        dirty.entry[0] = {pc, from, kingTo};
        dirty.entry[1] = {rook, rookFrom, rookTo};
        dirty.count = 2;
        captured = NoPiece;
    } else {
        if (captured != NoPiece) {
            Square capturedSquare = to;
            if (typeOf(captured) == Pawn) {
                if (m.Kind() == EnPassant) capturedSquare = to ^ 8;
                next.pawnKey ^= Zobrist.psq[captured][capturedSquare];
            } else {
                next.nonPawnMaterial[them] -= PieceValue[typeOf(captured)];
            }
            removePiece(capturedSquare);
            key ^= Zobrist.psq[captured][capturedSquare];
            // The piece has already been removed, so the lowered count is the index of the lost
            // copy: with two knights before, entry 1 goes and entry 0 stays.
            next.materialKey ^= Zobrist.psq[captured][pieceCount_[captured]];
            next.rule50 = 0;
            dirty.entry[1] = {captured, capturedSquare, SquareNone};
            dirty.count = 2;
        }
        movePiece(from, to);
        key ^= Zobrist.psq[pc][from] ^ Zobrist.psq[pc][to];
        dirty.entry[0] = {pc, from, to};

        if (typeOf(pc) == Pawn) {
            // Only a double push differs by exactly 16: e2 (12) to e4 (28). The midpoint, 20, is
            // e3, the square passed over.
            if ((from ^ to) == 16) {
                epSquare = (from + to) / 2;
            } else if (m.Kind() == Promotion) {
                const Piece promoted = makePiece(us, m.PromotionType());
                removePiece(to);
                putPiece(promoted, to);
                key ^= Zobrist.psq[pc][to] ^ Zobrist.psq[promoted][to];
                // Cancels the arrival square that the common pawn update below also toggles, so
                // that only the departure square leaves the pawn key.
                next.pawnKey ^= Zobrist.psq[pc][to];
                // Both counts have changed by now: the pawn's is the index of the one removed, the
                // promoted piece's is one past the index of the one added. A second queen adds
                // entry 1.
                next.materialKey ^= Zobrist.psq[pc][pieceCount_[pc]] ^ Zobrist.psq[promoted][pieceCount_[promoted] - 1];
                next.nonPawnMaterial[us] += PieceValue[m.PromotionType()];
                dirty.entry[0].to = SquareNone;
                // A capturing promotion fills three entries: the pawn leaving, the captured piece
                // and the new piece.
                dirty.entry[dirty.count++] = {promoted, SquareNone, to};
            }
            next.pawnKey ^= Zobrist.psq[pc][from] ^ Zobrist.psq[pc][to];
            next.rule50 = 0;
        }
    }

    if (const int lost = next.castlingRights & (castlingMask_[from] | castlingMask_[to])) {
        key ^= Zobrist.castling[next.castlingRights];
        next.castlingRights &= ~lost;
        key ^= Zobrist.castling[next.castlingRights];
    }

    next.captured = captured;
    // Must precede the en passant test below, which takes the side to move as the capturer.
    sideToMove_ = them;
    if (givesCheck) {
        // Only the side that moved can give check, and never by its king.
        const Square ksq = KingSquare(them);
        next.checkers = ((pawnAttacks[them][ksq] & byType_[Pawn]) | (knightAttacks[ksq] & byType_[Knight]) |
                         (rookAttacks(ksq, Pieces()) & Pieces(Rook, Queen)) |
                         (bishopAttacks(ksq, Pieces()) & Pieces(Bishop, Queen))) &
                        byColor_[us];
    } else {
        next.checkers = 0;
    }
    next.checkInfoReady = false;
    // The square is recorded only if a legal capture exists, so positions that offer the same
    // moves share a key and are recognised as repetitions. The pawn lookup spares the costlier
    // test in most cases.
    if (epSquare != SquareNone && (pawnAttacks[us][epSquare] & Pieces(them, Pawn)) &&
        enPassantCapturePossible(epSquare)) {
        next.epSquare = epSquare;
        key ^= Zobrist.enPassant[fileOf(epSquare)];
    }
    next.key = key;
    // Needs the final key and both counters, so it comes last.
    setRepetition(next);
    assert(IsConsistent());
}

void Board::UndoMove(Move m) {
    sideToMove_ = ~sideToMove_;
    const Color us = sideToMove_;
    const Square from = m.From(), to = m.To();
    if (m.Kind() == Castling) {
        // The squares are worked out here because castlingSquares expects the king on its starting
        // square, and it has not returned yet.
        const Square rookFrom = to;
        const bool kingSide = rookFrom > from;
        castle<false>(us, from, relativeSquare(us, kingSide ? SqG1 : SqC1), rookFrom,
                      relativeSquare(us, kingSide ? SqF1 : SqD1));
    } else {
        if (m.Kind() == Promotion) {
            removePiece(to);
            putPiece(makePiece(us, Pawn), to);
        }
        movePiece(to, from);
        // The captured piece comes back only after the mover has left the square. Keys, clocks and
        // rights need no undoing: stepping back to the previous record restores them.
        if (st_->captured != NoPiece) putPiece(st_->captured, m.Kind() == EnPassant ? to ^ 8 : to);
    }
    st_ = st_->previous;
    gamePly_--;
    assert(IsConsistent());
}

void Board::DoNullMove(StateInfo& next) {
    // Passing while in check would leave the king to be taken.
    assert(!st_->checkers);
    std::memcpy(static_cast<void*>(&next), st_, offsetof(StateInfo, key));
    next.previous = st_;
    st_ = &next;
    Key key = next.previous->key ^ Zobrist.side;
    if (next.epSquare != SquareNone) {
        key ^= Zobrist.enPassant[fileOf(next.epSquare)];
        next.epSquare = SquareNone;
    }
    next.key = key;
    next.rule50++;
    // Keeps repetitions from being counted across the pass, which is no real move.
    next.pliesFromNull = 0;
    next.captured = NoPiece;
    next.dirty.count = 0;
    next.repetition = 0;
    sideToMove_ = ~sideToMove_;
    next.checkers = 0;
    next.checkInfoReady = false;
    assert(IsConsistent());
}

// The game ply is left alone, as DoNullMove did not advance it.
void Board::UndoNullMove() {
    st_ = st_->previous;
    sideToMove_ = ~sideToMove_;
}

// ---- Draws

bool Board::IsRule50Draw() const {
    if (st_->rule50 < 100) return false;
    if (!st_->checkers) return true;
    // Checkmate on the hundredth ply takes precedence over the draw, so a side in check must still
    // have a legal move.
    MoveBuffer moves;
    GenerateLegal(*this, moves);
    return moves.Size() > 0;
}

bool Board::HasInsufficientMaterial() const {
    // At most one knight or bishop on the whole board besides the kings; two minor pieces, even
    // one on each side, do not count as a draw here.
    return !(Pieces(Pawn) | Pieces(Rook, Queen)) && !moreThanOne(Pieces(Knight, Bishop));
}

// ---- Self-check

const char* Board::FindInconsistency() const {
    // Returns the name of the first mismatch, or null if there is none. The order matters: the
    // board and king counts are checked before anything that looks up a king's square.
    if (st_ == nullptr) return "no state record";
    Bitboard byType[PieceTypeCount] = {}, byColor[2] = {};
    uint8_t count[PieceCount] = {};
    for (Square s = 0; s < 64; s++) {
        const Piece p = board_[s];
        if (p == NoPiece) continue;
        if (typeOf(p) == NoType || typeOf(p) > King) return "a bad piece code on the board";
        byType[NoType] |= squareBB(s);
        byType[typeOf(p)] |= squareBB(s);
        byColor[colorOf(p)] |= squareBB(s);
        count[p]++;
    }
    for (int t = 0; t < PieceTypeCount; t++)
        if (byType[t] != byType_[t]) return "piece-type bitboards";
    if (byColor[White] != byColor_[White] || byColor[Black] != byColor_[Black]) return "colour bitboards";
    if (std::memcmp(count, pieceCount_, sizeof count) != 0) return "piece counts";
    if (count[WhiteKing] != 1 || count[BlackKing] != 1) return "king count";
    if (Pieces(Pawn) & (Rank1BB | Rank8BB)) return "a pawn on the first or last rank";

    // The copy keeps the castling rights and en passant square, which computeKeys takes as given.
    StateInfo fresh = *st_;
    computeKeys(fresh);
    if (fresh.key != st_->key) return "hash key";
    if (fresh.pawnKey != st_->pawnKey) return "pawn key";
    if (fresh.materialKey != st_->materialKey) return "material key";
    if (fresh.nonPawnMaterial[White] != st_->nonPawnMaterial[White] ||
        fresh.nonPawnMaterial[Black] != st_->nonPawnMaterial[Black])
        return "non-pawn material";
    if (st_->checkers != (AttackersTo(KingSquare(sideToMove_)) & byColor_[~sideToMove_])) return "checkers";
    if (AttackersTo(KingSquare(~sideToMove_)) & byColor_[sideToMove_]) return "the side not to move is in check";
    // These fields are filled on demand, so they are compared only once they have been computed.
    if (st_->checkInfoReady) {
        setCheckInfo(fresh);
        if (std::memcmp(fresh.blockersForKing, st_->blockersForKing, sizeof fresh.blockersForKing) != 0 ||
            std::memcmp(fresh.pinners, st_->pinners, sizeof fresh.pinners) != 0)
            return "blockers and pinners";
        if (std::memcmp(fresh.checkSquares, st_->checkSquares, sizeof fresh.checkSquares) != 0) return "check squares";
    }

    for (int i = 0; i < 4; i++) {
        if (!(st_->castlingRights & (1 << i))) continue;
        const Color c = Color(i / 2);
        if (board_[castlingRook_[i]] != makePiece(c, Rook)) return "a castling right without its rook";
        if (KingSquare(c) != castlingKingFrom_[c]) return "a castling right without its king";
    }
    const Square ep = st_->epSquare;
    if (ep != SquareNone) {
        if (ep < 0 || ep > 63 || relativeRank(sideToMove_, ep) != 5) return "en passant square";
        // For e6 (44), flipping with 8 gives e5 (36), where the pawn stands, and with 24 gives e7
        // (52), where it came from.
        if (board_[ep ^ 8] != makePiece(~sideToMove_, Pawn) || !Empty(ep) || !Empty(ep ^ 24))
            return "en passant square without the pawn that passed it";
        if (!enPassantCapturePossible(ep)) return "en passant square without a legal capture";
    }
    if (st_->rule50 < 0 || st_->pliesFromNull < 0) return "clocks";
    return nullptr;
}

}  // namespace strong
