/*
 * The pawn endings likewise give RECOG_NO_KNOWLEDGE for any position, leaving the board unread.
 */
#include "engine/recog.h"

int32_t KPK(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KBPK(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KMKP(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KQKP(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KRKP(const Position&) { return RECOG_NO_KNOWLEDGE; }
