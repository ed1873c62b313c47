// Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the tests put their scratch files: the directory TMPDIR names, or
// the system's temporary directory when TMPDIR is unset or no directory.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// A template for mkdtemp or mkstemp: PREFIX-XXXXXX in the temporary directory.
inline std::string TempTemplate(const std::string& prefix) {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    if (error || !std::filesystem::is_directory(dir, error)) dir = "/tmp";
    return (dir / (prefix + "-XXXXXX")).string();
}
