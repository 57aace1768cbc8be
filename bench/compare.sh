#!/usr/bin/env bash
# Whole-process timing: both release programs (the README's build) against their floors, static
# programs that only write the same transcript in one system call, and skarde also against its
# threaded floor, which first starts and joins one thread as any program working on a second
# thread must. A shared machine drifts over
# seconds, so the floor and the program are timed side by side in many short rounds, each round
# gives a ratio, and the table reports the median of those ratios: for wall time (median run of
# the round) and for CPU time (user + system, mean of the round). Peak resident memory is the
# largest of ten runs. ROUNDS (default 20) and RUNS per round (default 30) tune it.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-20}
runs=${RUNS:-30}

source bench/install-missing.sh
install_missing hyperfine:hyperfine jq:jq /usr/bin/time:time

cmake --workflow --preset release >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Peak resident set size in KiB: the largest of several runs.
peak_rss() {
  local peak=0 kib
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kib=$(/usr/bin/time -f %M "$1" 2>&1 >/dev/null)
    ((kib > peak)) && peak=$kib
  done
  echo "$peak"
}

# One line per round and command: command, median wall seconds, mean user + system seconds.
# Every other round runs the commands in reverse order, so that neither the floor nor the
# program always goes first (the first command of a round runs measurably slower).
commands=(build/bench/bin/floor_brenlow build/release/bin/brenlow
  build/bench/bin/floor_skarde build/bench/bin/floor_threaded_skarde build/release/bin/skarde)
pairs=(build/release/bin/brenlow:floor_brenlow build/release/bin/skarde:floor_skarde
  build/release/bin/skarde:floor_threaded_skarde)
for ((round = 1; round <= rounds; round++)); do
  order=("${commands[@]}")
  if ((round % 2 == 0)); then
    order=()
    for ((i = ${#commands[@]} - 1; i >= 0; i--)); do
      order+=("${commands[$i]}")
    done
  fi
  if ! hyperfine -N --style none --runs "$runs" --warmup 5 --export-json "$work/round.json" \
    "${order[@]}" >"$work/hyperfine.log" 2>&1; then
    cat "$work/hyperfine.log" >&2
    exit 1
  fi
  jq -r '.results[] | "\(.command) \(.median) \(.user + .system)"' "$work/round.json" >>"$work/rounds.txt"
done

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "| program | floor | floor (ms) | program (ms) | wall ratio | CPU floor (ms) | CPU program (ms) | CPU ratio | peak RSS floor | peak RSS program |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for pair in "${pairs[@]}"; do
  own=${pair%%:*}
  program=$(basename "$own")
  floor=build/bench/bin/${pair#*:}
  # Per round: floor and program side by side, then their ratios.
  paired=$work/$program-${pair#*:}.txt
  paste <(awk -v c="$floor" '$1 == c { print $2, $3 }' "$work/rounds.txt") \
    <(awk -v c="$own" '$1 == c { print $2, $3 }' "$work/rounds.txt") >"$paired"
  wall_floor=$(awk '{ print $1 }' "$paired" | median)
  wall_own=$(awk '{ print $3 }' "$paired" | median)
  cpu_floor=$(awk '{ print $2 }' "$paired" | median)
  cpu_own=$(awk '{ print $4 }' "$paired" | median)
  wall_ratio=$(awk '{ print $3 / $1 }' "$paired" | median)
  cpu_ratio=$(awk '{ print $4 / $2 }' "$paired" | median)
  # Every round's ratios too, so that their range shows.
  wall_range=$(awk '{ print $3 / $1 }' "$paired" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
  cpu_range=$(awk '{ print $4 / $2 }' "$paired" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
  echo "$program against ${pair#*:}: per-round wall ratios $wall_range, CPU ratios $cpu_range" >>"$work/ranges.txt"
  awk -v p="$program" -v fl="${pair#*:}" -v wf="$wall_floor" -v wo="$wall_own" -v wr="$wall_ratio" \
    -v cf="$cpu_floor" -v co="$cpu_own" -v cr="$cpu_ratio" \
    -v rf="$(peak_rss "$floor")" -v ro="$(peak_rss "$own")" \
    'BEGIN { printf "| %s | %s | %.3f | %.3f | %.2fx | %.3f | %.3f | %.2fx | %d KiB | %d KiB |\n",
             p, fl, wf * 1000, wo * 1000, wr, cf * 1000, co * 1000, cr, rf, ro }'
done
echo
cat "$work/ranges.txt"
echo
echo "medians over $rounds rounds of $runs runs each (floor and program side by side in every round),"
echo "measured with hyperfine on $(nproc) cores; ratios are medians of the per-round ratios"
