// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the engine finds its settings and its book: in the working directory
// first, then in the data directory it was installed with, so that a front
// end can start an installed engine from any directory.
#include <filesystem>
#include <system_error>

#include "frontend/tolvane.h"

std::string findDataFile(const std::string& name, const char* dataDir) {
    if (name.empty() || name[0] == '/' || dataDir == nullptr || dataDir[0] == '\0') return name;
    std::error_code ignored;
    // Whatever stands in the working directory under that name is the user's
    // choice, even when it cannot be read.
    if (std::filesystem::exists(name, ignored)) return name;
    std::string installed = std::string(dataDir) + "/" + name;
    if (std::filesystem::is_regular_file(installed, ignored)) return installed;
    return name;
}
