#!/usr/bin/env bash
# Measures the ledger kept for years, each figure in a fresh process, in alternating rounds:
#  - reopening: a mixed hotel of N admissions (default 10^7, bench/mixed_hotel.hpp) saved once
#    with SaveFile, then LoadFile'd in a fresh process each round: the time, the peak memory and
#    the answers' digest (the same as the saved hotel's, or the round fails);
#  - refusing: a mixed hotel of 10^6 loaded from memory, and the same file with one byte of a
#    label changed, refused (the fastest of three each);
#  - copying: a mixed hotel of 10^5, one Clone and one Replay(Record()), each the first of its
#    process (so that neither finds the other's pages), the two orders alternating;
#  - the slowest admission: BM_AdmitStall (10^7 one-member buses, each timed on both clocks),
#    and, given an earlier revision's bench build, its own BM_AdmitStall beside it.
# Usage: [ROUNDS=3] [N=10000000] bench/measure-file.sh [EARLIER_BENCH_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-3}
n=${N:-10000000}
earlier=${1:-}
cmake --preset bench >/dev/null
cmake --build --preset bench --target ledger_file hotel_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool=build/bench/bench/ledger_file
echo "# $(date -u +%Y-%m-%d), $(nproc) cores, $(git rev-parse --short HEAD)"
"$tool" save "$n" "$work/ledger.brl"
echo "file: $(stat -c %s "$work/ledger.brl") bytes"
stall() {
  "$1" --benchmark_filter=BM_AdmitStall --benchmark_format=json 2>/dev/null |
    jq -r '.benchmarks[0] | "\(.run_name): slowest \(.max_us) µs (thread CPU \(.cpu_max_us), wall \(.wall_max_us)), 99.9th percentile \(.p999_us // "-") µs, slowest admissions \(.slowest_1 // "-") \(.slowest_2 // "-") \(.slowest_3 // "-")"'
}
for round in $(seq "$rounds"); do
  echo "## round $round"
  "$tool" load "$work/ledger.brl"
  "$tool" damaged 1000000
  "$tool" copy 100000 clone | sed 's/^/clone first: /'
  "$tool" copy 100000 replay | sed 's/^/replay first: /'
  stall build/bench/bench/hotel_bench
  if [[ -n $earlier ]]; then
    stall "$earlier/bench/hotel_bench" | sed 's/^/earlier: /'
  fi
done
