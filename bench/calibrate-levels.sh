#!/bin/sh
# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Calibrates the levels of play against Stockfish's rated levels: Tolvane at
# strength=N (xboard) against Stockfish with UCI_LimitStrength on and
# UCI_Elo=N, at 10 s + 0.1 s, one thread each, Tolvane's book off, the
# opening positions of a balanced set, each played with both colours. A
# benchmark run by hand, never by the tests.
#
#   bench/calibrate-levels.sh -o balanced.fen [-g GAMES] [-c AT_A_TIME] [-r REFEREE]
#       [-t TOLVANE] [-s STOCKFISH] [-d OUTDIR] [POINT ...]
#
# A POINT is N (Tolvane at N against Stockfish at N) or N:M (against
# Stockfish at M, for the levels below Stockfish's lowest, 1350, where the
# expected score follows from the difference). Without points it plays the
# points of the README's table. The referee is match.mjs with its
# node_modules (a copy of the shared referee, `npm install` done). Each
# point writes OUTDIR/point-N-M.json and .log; the table comes last, and
# again from `bench/calibrate-levels.sh -d OUTDIR -T` without playing.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
games=40
concurrency=4
referee=${REFEREE:-$here/../referee}
tolvane=${TOLVANE:-$here/build/tolvane}
stockfish=${STOCKFISH:-/usr/games/stockfish}
openings=${OPENINGS:-}
outdir=calibration
table_only=false

usage() {
    sed -n '11,12p' "$0" | sed 's/^# *//' >&2
    exit 2
}

while getopts g:c:r:t:s:o:d:Th opt; do
    case $opt in
    g) games=$OPTARG ;;
    c) concurrency=$OPTARG ;;
    r) referee=$OPTARG ;;
    t) tolvane=$OPTARG ;;
    s) stockfish=$OPTARG ;;
    o) openings=$OPTARG ;;
    d) outdir=$OPTARG ;;
    T) table_only=true ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))

# The top of the scale, as the engine announces it: UCI_Elo's maximum.
top=$(printf 'uci\nquit\n' | "$tolvane" bookfile=/nonexistent.tbk |
    sed -n 's/^option name UCI_Elo type spin .* max \([0-9]*\)$/\1/p')
[ -n "$top" ] || { echo "no UCI_Elo option from $tolvane" >&2; exit 1; }

if [ $# -eq 0 ]; then
    set -- 1000:1350 1200:1350 1350 1500 1650 1800 1900 1950 2100 2250 "$top"
fi

mkdir -p "$outdir"
if ! $table_only; then
    [ -f "$referee/match.mjs" ] || { echo "no referee at $referee (-r DIR)" >&2; exit 1; }
    [ -n "$openings" ] && [ -f "$openings" ] || { echo "no openings file (-o FILE)" >&2; exit 1; }
    openings=$(cd "$(dirname "$openings")" && pwd)/$(basename "$openings")
    tolvane=$(cd "$(dirname "$tolvane")" && pwd)/$(basename "$tolvane")
    outabs=$(cd "$outdir" && pwd)
    for point in "$@"; do
        elo=${point%%:*}
        sf=${point#*:}
        [ "$point" = "$elo" ] && sf=$elo
        name=point-$elo-$sf
        echo "== Tolvane strength=$elo against Stockfish UCI_Elo=$sf, $games games" >&2
        (cd "$referee" && node match.mjs \
            --engine1 "$tolvane strength=$elo bookfile=/nonexistent.tbk" --proto1 xboard \
            --engine2 "$stockfish" --proto2 uci --option2 Threads=1 --option2 Hash=16 \
            --option2 'Move Overhead=100' --option2 UCI_LimitStrength=true --option2 "UCI_Elo=$sf" \
            --games "$games" --tc 10+0.1 --openings "$openings" --concurrency "$concurrency" \
            --json "$outabs/$name.json") >"$outabs/$name.log" 2>&1 ||
            echo "the match of $name failed: see $outdir/$name.log" >&2
    done
fi

# The table: a row per point, in the order given.
node - "$outdir" "$top" "$@" <<'EOF'
const fs = require('fs');
const [dir, top, ...points] = process.argv.slice(2);
const rows = ['| Tolvane at | Stockfish `UCI_Elo` | Games | Tolvane won-drawn-lost | Score | Elo difference (95%) | Tolvane\'s move: ms, plies | Faults |',
              '|---|---|---|---|---|---|---|---|'];
for (const point of points) {
    const [elo, sf = elo] = point.split(':');
    const file = `${dir}/point-${elo}-${sf}.json`;
    if (!fs.existsSync(file)) { rows.push(`| ${elo} | ${sf} | not played | | | | | |`); continue; }
    const d = JSON.parse(fs.readFileSync(file, 'utf8'));
    const n = d.wins + d.draws + d.losses;
    let score = `${(100 * d.score).toFixed(1)}%`;
    if (sf !== elo) score += ` (${(100 / (1 + 10 ** ((Number(sf) - Number(elo)) / 400))).toFixed(1)}% expected)`;
    const faults = `Tolvane ${d.engine1.faults.total}, Stockfish ${d.engine2.faults.total}`;
    const finite = Number.isFinite(d.elo) && Number.isFinite(d.eloError95);
    const diff = finite ? `${d.elo >= 0 ? '+' : '−'}${Math.abs(d.elo).toFixed(0)} ± ${d.eloError95.toFixed(0)}` : 'n/a';
    const shown = elo === top ? `${elo} (top)` : elo;
    const move = `${d.engine1.avgMoveMs}, ${d.engine1.avgDepth}`;
    rows.push(`| ${shown} | ${sf} | ${n} | ${d.wins}-${d.draws}-${d.losses} | ${score} | ${diff} | ${move} | ${faults} |`);
}
console.log(rows.join('\n'));
EOF
