// Reading and writing move text (placeholder, being written).
#include "board/movelist.h"
#include "board/position.h"

errorT Position::ParseMove(SimpleMove&, const char*) { return ERROR_InvalidMove; }
errorT Position::ParseMoveToken(SimpleMove&, const char*, moveTokenT) { return ERROR_InvalidMove; }
errorT Position::MatchPawnMove(MoveList* list, fyleT, squareT, pieceT) {
    if (list) list->Clear();
    return ERROR_InvalidMove;
}
errorT Position::MatchKingMove(MoveList* list, squareT) {
    if (list) list->Clear();
    return ERROR_InvalidMove;
}
void Position::MatchLegalMove(MoveList* list, pieceT, squareT) {
    if (list) list->Clear();
}
errorT Position::ReadCoordMove(SimpleMove&, const char*) { return ERROR_InvalidMove; }
errorT Position::ReadLine(const char*) { return ERROR_InvalidMove; }
void Position::WriteSAN(SimpleMove&, char* text) { text[0] = '\0'; }
