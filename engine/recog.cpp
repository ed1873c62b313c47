/*
 * These recognizers answer RECOG_NO_KNOWLEDGE without reading the position, so the answer is the
 * same for any board.
 */
#include "engine/recog.h"

int32_t Recognize(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KBBK(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KBNK(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KRKB(const Position&) { return RECOG_NO_KNOWLEDGE; }
int32_t KRKN(const Position&) { return RECOG_NO_KNOWLEDGE; }
