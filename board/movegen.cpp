// Legal move generation.
#include "board/movelist.h"
#include "board/position.h"

void Position::GenerateMoves(MoveList* list, int, bool) {
    if (!list) {
        ClearLegalMoves();
        list = LegalMoveCache.get();
    }
    list->Clear();  // placeholder
}

void Position::GenPawnMoves(MoveList*, squareT, directionT, const SquareSet*, int) {}

void Position::GenSliderMoves(MoveList*, colorT, squareT, directionT, const SquareSet*, bool) {}

void Position::GenKingMoves(MoveList*, int, bool) {}

void Position::GenCastling(MoveList*) {}

void Position::AddLegalMove(MoveList* list, squareT from, squareT to, pieceT promote) {
    SimpleMove& m = list->Append();
    m.Piece = PieceOn[from];
    m.From = from;
    m.To = to;
    m.Captured = PieceOn[to];
    m.Promotion = promote;
}
