// The book maker: replays text lines of moves and writes a "TBK" book file.
#include "frontend/book.h"

// Placeholder until the string routines it needs are in place.
void makeBook(const char* inputFile) { (void)inputFile; }

std::string bookOutputName(const char* inputFile) { return std::string(inputFile) + ".tbk"; }
