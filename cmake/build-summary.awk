# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# Turns the output of a CMake build (Make or Ninja) into a short summary: the progress lines
# are counted instead of shown, everything else (warnings, errors, notes) is
# passed through as it comes. The build's exit status arrives as a last line
# "@@status N" and becomes awk's own.
/^@@status [0-9]+$/ { status = $2; next }
# Make's progress is "[ 42%] Building ...", Ninja's "[7/48] Building ...".
/^\[ *([0-9]+%|[0-9]+\/[0-9]+)\] Building / { compiled++; next }
/^\[ *([0-9]+%|[0-9]+\/[0-9]+)\] Linking / { linked++; next }
/^\[ *([0-9]+%|[0-9]+\/[0-9]+)\] / { next }
/^ninja: no work to do\.$/ { next }
/^-- # Wrote [0-9]+ positions / { book = $4; next }
/^-- / { next }
/^(Scanning dependencies|Consolidate compiler generated dependencies) / { next }
{ print; fflush() }
function count(n, word) { return (n + 0) " " word (n == 1 ? "" : "s") }
END {
    if (status != 0) {
        print "Build in " dir "/ failed: see the errors above."
    } else if (compiled + linked > 0 || book != "") {
        line = "Build in " dir "/: compiled " count(compiled, "file") ", linked " count(linked, "target")
        if (book != "") line = line ", made the opening book (" book " positions)"
        print line "."
    }
    exit status
}
