#!/usr/bin/env bash
# Whole-process timing: both release programs (the README's build) against their floors, static
# programs that only write the same transcript in one system call. Prints medians, ratios and
# peak resident memory as a Markdown table. RUNS sets the number of timed runs (default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-300}

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v jq >/dev/null || missing+=(jq)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]} > 0)); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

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

hyperfine -N --runs "$runs" --warmup 30 --export-json "$work/times.json" \
  build/bench/bin/floor_brenlow build/release/bin/brenlow \
  build/bench/bin/floor_skarde build/release/bin/skarde >/dev/null

median_ms() { jq -r --arg c "$1" '.results[] | select(.command == $c) | .median * 1000' "$work/times.json"; }

echo "| program | floor (ms) | program (ms) | ratio | peak RSS floor | peak RSS program |"
echo "|---|---|---|---|---|---|"
for program in brenlow skarde; do
  floor=$(median_ms "build/bench/bin/floor_$program")
  own=$(median_ms "build/release/bin/$program")
  awk -v p="$program" -v f="$floor" -v o="$own" \
    -v rf="$(peak_rss "build/bench/bin/floor_$program")" \
    -v ro="$(peak_rss "build/release/bin/$program")" \
    'BEGIN { printf "| %s | %.3f | %.3f | %.2fx | %d KiB | %d KiB |\n", p, f, o, o / f, rf, ro }'
done
echo
echo "medians of $runs runs each, measured side by side with hyperfine on $(nproc) cores"
