// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Output and logging: every protocol line and comment goes through output(),
// which repeats it into the log file when one is open.
#include <cstdarg>

#include "frontend/tolvane.h"

namespace {
FILE* logFile = nullptr;  // the open log file, or nullptr
}  // namespace

void output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    if (logFile != nullptr) {
        va_start(args, format);
        vfprintf(logFile, format, args);
        va_end(args);
        fflush(logFile);
    }
}

// Opens the log at most once per run; a name that cannot be created leaves
// logging off.
FILE* startLogging(const char* fileName, const char* mode) {
    if (logFile == nullptr) logFile = fopen(fileName, mode);
    return logFile;
}

void stopLogging() {
    if (logFile == nullptr) return;
    fclose(logFile);
    logFile = nullptr;
}

bool isLogging() { return logFile != nullptr; }

FILE* currentLog() { return logFile; }

// Flushed at once: the log shows what a front end sent even while the
// engine has not answered it (a command that prints nothing).
void logInput(const char* line) {
    if (logFile == nullptr) return;
    fprintf(logFile, "tolvane> %s\n", line);
    fflush(logFile);
}
