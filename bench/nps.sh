#!/usr/bin/env bash
# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# Nodes per second of UCI engines on the same positions, one after the
# other on one core: each engine searches each position of
# bench/nps_positions.fen for a fixed time, and the script prints the nodes
# per second of the last info line of every search, then each engine's
# total nodes over its total time.
#
#   bench/nps.sh [-t MS] [-c CORE] 'NAME=COMMAND [setoption NAME=VALUE...]' ...
#
# Each engine is given as its name, '=', and the shell command that starts
# it in UCI mode, optionally followed by ';'-separated UCI options as
# Name=Value, e.g.
#
#   bench/nps.sh 'new=build/tolvane search=strong bookfile=' \
#                'glaurung=/usr/games/glaurung;Threads=1;OwnBook=false'
set -euo pipefail
ms=5000
core=""
while getopts "t:c:" opt; do
  case $opt in
    t) ms=$OPTARG ;;
    c) core=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n '3,17p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
positions="$(dirname "$0")/nps_positions.fen"
pin=()
[ -n "$core" ] && pin=(taskset -c "$core")

for spec in "$@"; do
  name=${spec%%=*}
  rest=${spec#*=}
  command=${rest%%;*}
  options=""
  [ "$rest" != "$command" ] && options=${rest#*;}
  totalNodes=0
  totalMs=0
  while IFS= read -r fen; do
    case "$fen" in ''|'#'*) continue ;; esac
    {
      echo uci
      IFS=';' read -ra opts <<< "$options"
      for o in "${opts[@]}"; do [ -n "$o" ] && echo "setoption name ${o%%=*} value ${o#*=}"; done
      echo isready
      echo "position fen $fen"
      echo "go movetime $ms"
      sleep $(( ms / 1000 + 2 ))
      echo quit
    } | "${pin[@]}" sh -c "$command" 2>/dev/null > /tmp/nps.$$ || true
    line=$(grep '^info .*nodes ' /tmp/nps.$$ | tail -1 || true)
    nodes=$(sed -n 's/.* nodes \([0-9]*\).*/\1/p' <<< "$line")
    time=$(sed -n 's/.* time \([0-9]*\).*/\1/p' <<< "$line")
    [ -n "$nodes" ] && [ -n "$time" ] && [ "$time" -gt 0 ] || { echo "$name: no search output for $fen" >&2; continue; }
    printf '%-12s %10d nps  %s\n' "$name" $(( nodes * 1000 / time )) "$fen"
    totalNodes=$(( totalNodes + nodes ))
    totalMs=$(( totalMs + time ))
  done < "$positions"
  [ "$totalMs" -gt 0 ] && printf '%-12s %10d nps  all positions\n' "$name" $(( totalNodes * 1000 / totalMs ))
done
rm -f /tmp/nps.$$
