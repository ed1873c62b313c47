#!/usr/bin/env bash
# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares the speed of two commits of Tolvane.
#
#   bench/compare.sh [options] BASE [NEW]
#
# Builds both commits (NEW defaults to HEAD) in scratch directories outside
# the working tree, then runs each benchmark ROUNDS times, alternating the
# two builds (base first in odd rounds, new first in even ones) and pinning
# each build to its own core with taskset (the two cores trade builds in
# even rounds, as the cores of a shared machine are not equally loaded). It prints the median CPU time
# (user + system) of each build and the ratio base / new, so that a ratio
# above 1 means NEW is faster; then the resident memory of a start-up, and,
# unless -n is given, the callgrind instruction counts of smaller runs of
# the same benchmarks. Both builds must agree on every count, or the script
# says so and fails.
#
# Options:
#   -r ROUNDS   rounds of the timed runs (default 6; even numbers balance the cores)
#   -c A,B      cores for the base and the new build (default: the last two)
#   -j JOBS     parallel build jobs (default 6)
#   -n          no callgrind counts
#   -q          quick: perft one ply shallower, search bench one ply shallower
#   -t CASES    the timed cases to run (default "perft-start perft-kiwi search startup")
# Environment:
#   BASE_CMAKE_FLAGS, NEW_CMAKE_FLAGS  extra CMake flags for one side
#                                      (e.g. -DCMAKE_CXX_COMPILER=clang++)
#   COMPARE_DIR                        scratch directory (default
#                                      ${TMPDIR:-/tmp}/tolvane-compare)
#
# A commit may be anything git names (a hash, a branch, HEAD~2). To measure
# uncommitted changes, pass the commit `git stash create` prints.
set -euo pipefail

rounds=6
jobs=6
callgrind=1
quick=0
cases="perft-start perft-kiwi search startup"
last=$(( $(nproc) - 1 ))
cores="$(( last > 0 ? last - 1 : 0 )),${last}"
while getopts "r:c:j:nqt:" opt; do
    case "$opt" in
    r) rounds=$OPTARG ;;
    c) cores=$OPTARG ;;
    j) jobs=$OPTARG ;;
    n) callgrind=0 ;;
    q) quick=1 ;;
    t) cases=$OPTARG ;;
    *) sed -n '2,31p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    sed -n '2,31p' "$0"
    exit 2
fi
coreBase=${cores%,*}
coreNew=${cores#*,}

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
base=$(git -C "$repo" rev-parse --verify "$1^{commit}")
new=$(git -C "$repo" rev-parse --verify "${2:-HEAD}^{commit}")
scratch=${COMPARE_DIR:-${TMPDIR:-/tmp}/tolvane-compare}
mkdir -p "$scratch"

# Builds one commit once per set of flags; prints its build directory.
build() {
    local commit=$1 flags=$2
    local tag
    tag=$(printf '%s %s' "$commit" "$flags" | sha1sum | cut -c1-12)
    local dir="$scratch/${commit:0:12}-$tag"
    if [ ! -x "$dir/build/tolvane" ] || [ ! -x "$dir/build/bench/search_bench" ]; then
        rm -rf "$dir"
        mkdir -p "$dir/src"
        git -C "$repo" archive "$commit" | tar -x -C "$dir/src"
        # shellcheck disable=SC2086
        cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release $flags >"$dir/cmake.log" 2>&1 ||
            { cat "$dir/cmake.log" >&2; exit 1; }
        cmake --build "$dir/build" -j "$jobs" --target tolvane search_bench >"$dir/build.log" 2>&1 ||
            { tail -30 "$dir/build.log" >&2; exit 1; }
    fi
    printf '%s\n' "$dir"
}

echo "# building base ${base:0:12} ${BASE_CMAKE_FLAGS:-} and new ${new:0:12} ${NEW_CMAKE_FLAGS:-}" >&2
baseDir=$(build "$base" "${BASE_CMAKE_FLAGS:-}")
newDir=$(build "$new" "${NEW_CMAKE_FLAGS:-}")

# The program runs in an empty directory: no configuration file, no book.
work=$(mktemp -d "$scratch/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
startDepth=$((6 - quick))
kiwiDepth=$((5 - quick))
printf 'perft %d\n' "$startDepth" >"$work/perft-start.in"
printf 'setboard %s\nperft %d\n' "$kiwipete" "$kiwiDepth" >"$work/perft-kiwi.in"
printf 'perft %d\n' "$((startDepth - 1))" >"$work/cg-perft-start.in"
printf 'setboard %s\nperft %d\n' "$kiwipete" "$((kiwiDepth - 1))" >"$work/cg-perft-kiwi.in"
printf 'quit\n' >"$work/quit.in"

# Sends the perft commands of $1 and, once the count is in the output file
# $2, "quit". The program reads input while it counts (newer builds act on
# "quit" and on the end of input at once), so the input stays open until
# then.
feedPerft() {
    cat "$1"
    while ! grep -q 'Moves:' "$2" 2>/dev/null; do sleep 0.1; done
    printf 'quit\n'
}

# The search bench of a build: older builds read their positions from the
# test data file, newer ones have them built in. $2 is the depth change.
searchBench() {
    local dir=$1 change=$2
    if [ -f "$dir/src/tests/data/search_bench.epd" ]; then
        "$dir/build/bench/search_bench" "$dir/src/tests/data/search_bench.epd" "$change"
    else
        "$dir/build/bench/search_bench" "$change"
    fi
}

# One timed run of a case with a build on a core; prints "cpu-seconds" and
# leaves the program's output in $work/out.
runCase() {
    local case=$1 dir=$2 core=$3
    local out="$work/out" t="$work/time"
    case "$case" in
    perft-start | perft-kiwi)
        : >"$out"
        (cd "$work" && feedPerft "$work/$case.in" "$out" | taskset -c "$core" /usr/bin/time -f '%U %S' -o "$t" \
            "$dir/build/tolvane" >"$out") ;;
    search)
        (cd "$work" && taskset -c "$core" /usr/bin/time -f '%U %S' -o "$t" \
            bash -c "$(declare -f searchBench); searchBench '$dir' $((0 - quick))" >"$out") ;;
    startup)
        # Twenty start-ups in one measurement: one alone is below the
        # clock's resolution.
        (cd "$work" && taskset -c "$core" /usr/bin/time -f '%U %S' -o "$t" \
            bash -c "for i in \$(seq 20); do '$dir/build/tolvane' <'$work/quit.in' >/dev/null; done" >"$out") ;;
    esac
    awk '{ printf "%.3f\n", $1 + $2 }' "$t"
}

# The figure both builds must agree on.
resultOf() {
    case "$1" in
    perft-start | perft-kiwi) grep -o 'Moves: [0-9]*' "$work/out" ;;
    search) grep -o '^Total: [0-9]* nodes' "$work/out" ;;
    startup) echo same ;;
    esac
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
printf '\n%-14s %10s %10s %8s %16s\n' "case" "base cpu s" "new cpu s" "ratio" "round ratios"
for case in $cases; do
    baseTimes=() newTimes=() ratios=()
    for r in $(seq "$rounds"); do
        # Odd rounds: base first, each build on its own core; even rounds:
        # new first, and the two cores swapped, since the cores of a shared
        # machine are not equally loaded.
        if [ $((r % 2)) -eq 1 ]; then
            order="base new" cb=$coreBase cn=$coreNew
        else
            order="new base" cb=$coreNew cn=$coreBase
        fi
        for side in $order; do
            if [ "$side" = base ]; then
                baseTimes+=("$(runCase "$case" "$baseDir" "$cb")")
                baseResult=$(resultOf "$case")
            else
                newTimes+=("$(runCase "$case" "$newDir" "$cn")")
                newResult=$(resultOf "$case")
            fi
        done
        if [ "$baseResult" != "$newResult" ]; then
            echo "MISMATCH in $case: base '$baseResult', new '$newResult'" >&2
            status=1
        fi
        ratios+=("$(awk -v b="${baseTimes[-1]}" -v n="${newTimes[-1]}" 'BEGIN { printf "%.2f", (n > 0) ? b / n : 0 }')")
    done
    bm=$(printf '%s\n' "${baseTimes[@]}" | median)
    nm=$(printf '%s\n' "${newTimes[@]}" | median)
    lo=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
    hi=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
    printf '%-14s %10.3f %10.3f %8.3f %16s   %s\n' "$case" "$bm" "$nm" \
        "$(awk -v b="$bm" -v n="$nm" 'BEGIN { printf "%.3f", (n > 0) ? b / n : 0 }')" "$lo..$hi" "$baseResult"
done

# Resident memory of one start-up (peak, which comes before any search).
rss() { (cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$1/build/tolvane" <"$work/quit.in" >/dev/null) && cat "$work/rss"; }
printf '\n%-14s %10s %10s\n' "memory" "base KB" "new KB"
printf '%-14s %10s %10s\n' "start-up RSS" "$(rss "$baseDir")" "$(rss "$newDir")"

if [ "$callgrind" -eq 1 ]; then
    # Instruction counts are exact; the base and new runs go in parallel.
    cgRun() {
        local case=$1 dir=$2 core=$3 tag=$4
        local log="$work/cg-$case-$tag.log"
        case "$case" in
        perft-start | perft-kiwi)
            local cgOut="$work/cg-$case-$tag.out"
            : >"$cgOut"
            (cd "$work" && feedPerft "$work/cg-$case.in" "$cgOut" |
                taskset -c "$core" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                    "$dir/build/tolvane" >"$cgOut" 2>"$log") ;;
        startup)
            (cd "$work" && taskset -c "$core" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                "$dir/build/tolvane" <"$work/quit.in" >/dev/null 2>"$log") ;;
        search)
            # shellcheck disable=SC2046
            (cd "$work" && taskset -c "$core" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                $(searchBenchCommand "$dir") >/dev/null 2>"$log") ;;
        esac
        grep -o 'Collected : [0-9]*' "$log" | awk '{ print $3 }'
    }
    searchBenchCommand() {
        local dir=$1 change=$((0 - quick))
        if [ -f "$dir/src/tests/data/search_bench.epd" ]; then
            echo "$dir/build/bench/search_bench $dir/src/tests/data/search_bench.epd $change"
        else
            echo "$dir/build/bench/search_bench $change"
        fi
    }
    printf '\n%-14s %16s %16s %8s   %s\n' "callgrind" "base instr" "new instr" "ratio" "run"
    for case in perft-start perft-kiwi search startup; do
        cgRun "$case" "$baseDir" "$coreBase" base >"$work/cg-base" &
        cgRun "$case" "$newDir" "$coreNew" new >"$work/cg-new" &
        wait
        b=$(cat "$work/cg-base") n=$(cat "$work/cg-new")
        case "$case" in
        perft-start) what="perft $((startDepth - 1)), start position" ;;
        perft-kiwi) what="perft $((kiwiDepth - 1)), Kiwipete" ;;
        search) what="search_bench, depth change $((0 - quick))" ;;
        startup) what="start-up and quit" ;;
        esac
        printf '%-14s %16s %16s %8s   %s\n' "$case" "$b" "$n" \
            "$(awk -v b="$b" -v n="$n" 'BEGIN { printf "%.3f", (n > 0) ? b / n : 0 }')" "$what"
    done
fi
exit "$status"
