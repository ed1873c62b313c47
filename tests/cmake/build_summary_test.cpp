// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// The filter that turns the build's output into the one summary line of
// `make run`: progress lines are counted, everything else passes through,
// and the build's exit status survives the pipe.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Feeds made-up build logs to the awk filter and checks both the text it prints and the status it
// exits with. RunFilter puts a log into a temporary file, runs awk on it through a pipe and
// returns both results in a Filtered, which the table test compares with the expected ones. Each
// log ends with an "@@status N" line that carries the build's own status, and the filter must exit
// with that N.
struct Filtered {
    std::string text;
    // Stays -1 when the command could not be started or did not exit normally, a value no case
    // expects.
    int status;
};

Filtered RunFilter(const std::string& input) {
    const std::string path = testing::TempDir() + "build-summary-input.txt";
    {
        // The inner block closes the stream, and so flushes it, before awk opens the file.
        std::ofstream f(path, std::ios::binary);
        f << input;
    }
    // The source directory is a string literal joined in at compile time, and dir=build is what
    // the summary prints as "build/". Error output is merged in, so a complaint from awk shows up
    // as a text mismatch.
    const std::string command =
        "awk -v dir=build -f " TOLVANE_SOURCE_DIR "/cmake/build-summary.awk < " + path + " 2>&1";
    Filtered result{"", -1};
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) result.text.append(buffer, n);
    // The pipe is read to its end first, then pclose waits for the command. It returns a wait
    // status, from which the exit code has to be extracted.
    const int status = pclose(p);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::remove(path.c_str());
    return result;
}

struct FilterCase {
    const char* name;
    std::string input;
    std::string output;
    int status;
};

TEST(BuildSummary, CountsProgressAndPassesEverythingElse) {
    const std::string warning =
        "/src/frontend/misc.cpp: In function 'int f(int)':\n"
        "/src/frontend/misc.cpp:82:37: warning: unused variable 'y' [-Wunused-variable]\n"
        "   82 | static int f(int x) { int y; return x; }\n"
        "      |                           ^\n";
    const std::string error =
        "/src/frontend/misc.cpp:83:16: error: expected ')' at end of input\n"
        "gmake[2]: *** [CMakeFiles/tolvane_core.dir/build.make:426: misc.cpp.o] Error 1\n";
    // In the full build two "Building" lines give "2 files", two "Linking" lines give "2 targets",
    // and 3440 is taken from the "Wrote" line; "Built target" lines add nothing. A count of one is
    // written in the singular, and a build that did no counted work prints no summary. On failure
    // the counts give way to the failure line, after the errors.
    const FilterCase table[] = {
        {"nothing to do", "@@status 0\n", "", 0},
        {"a full build",
         "[  1%] Building CXX object CMakeFiles/tolvane_core.dir/board/fen.cpp.o\n"
         "[  4%] Building CXX object CMakeFiles/tolvane_core.dir/board/legal.cpp.o\n"
         "[ 50%] Linking CXX static library libtolvane_core.a\n"
         "[ 50%] Built target tolvane_core\n"
         "[ 97%] Linking CXX executable tolvane\n"
         "[100%] Making the opening book tolvane.tbk\n"
         "-- # Wrote 3440 positions to tolvane.tbk\n"
         "[100%] Built target book\n"
         "@@status 0\n",
         "Build in build/: compiled 2 files, linked 2 targets, made the opening book (3440 positions).\n", 0},
        {"one file, warnings kept in place",
         "[  1%] Building CXX object CMakeFiles/tolvane_core.dir/frontend/misc.cpp.o\n" + warning +
             "[ 50%] Linking CXX static library libtolvane_core.a\n@@status 0\n",
         warning + "Build in build/: compiled 1 file, linked 1 target.\n", 0},
        {"a reconfigure is quiet",
         "-- Configuring done\n-- Generating done\n-- Build files have been written to: /x/build\n"
         "Scanning dependencies of target tolvane\n@@status 0\n",
         "", 0},
        {"a failed build keeps its errors and its status",
         "[  1%] Building CXX object CMakeFiles/tolvane_core.dir/frontend/misc.cpp.o\n" + warning + error +
             "@@status 2\n",
         warning + error + "Build in build/ failed: see the errors above.\n", 2},
        {"a full build under Ninja",
         "[1/4] Building CXX object CMakeFiles/tolvane_core.dir/board/fen.cpp.o\n"
         "[2/4] Linking CXX static library libtolvane_core.a\n"
         "[3/4] Linking CXX executable tolvane\n"
         "[4/4] Making the opening book tolvane.tbk\n"
         "-- # Wrote 3440 positions to tolvane.tbk\n"
         "@@status 0\n",
         "Build in build/: compiled 1 file, linked 2 targets, made the opening book (3440 positions).\n", 0},
        {"nothing to do under Ninja", "ninja: no work to do.\n@@status 0\n", "", 0},
        {"a failed build under Ninja keeps its errors and its status",
         "[1/3] Building CXX object CMakeFiles/tolvane_core.dir/frontend/misc.cpp.o\n"
         "FAILED: CMakeFiles/tolvane_core.dir/frontend/misc.cpp.o\n" +
             warning + "ninja: build stopped: subcommand failed.\n@@status 1\n",
         "FAILED: CMakeFiles/tolvane_core.dir/frontend/misc.cpp.o\n" + warning +
             "ninja: build stopped: subcommand failed.\nBuild in build/ failed: see the errors above.\n",
         1},
        {"notes of CMake pass", "CMake Warning at CMakeLists.txt:3 (message):\n  odd\n@@status 0\n",
         "CMake Warning at CMakeLists.txt:3 (message):\n  odd\n", 0},
    };
    for (const FilterCase& c : table) {
        // Puts the name of the case into the message of either check below; neither stops the
        // loop, so the remaining cases still run.
        SCOPED_TRACE(c.name);
        const Filtered got = RunFilter(c.input);
        EXPECT_EQ(got.text, c.output);
        EXPECT_EQ(got.status, c.status);
    }
}

}  // namespace
