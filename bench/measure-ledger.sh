#!/usr/bin/env bash
# Measures the ledger's query time against its number of admissions, the plain walk and the
# index side by side (hotel_bench, bench preset), and writes the medians of REPETITIONS runs
# (default 3) to docs/data/ledger-queries.dat: admissions, then nanoseconds per query of
# WhoIsInRoom (walk, index) and RoomOf (walk, index). docs/draw.sh draws the plot from that file;
# a measurement is a fact of one machine and one moment, so drawing never re-measures.
# Usage: bench/measure-ledger.sh [OUT]   (default docs/data/ledger-queries.dat)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/data/ledger-queries.dat}

source bench/install-missing.sh
install_missing jq:jq
cmake --preset bench >/dev/null
cmake --build --preset bench --target hotel_bench >/dev/null
json=$(mktemp)
trap 'rm -f "$json"' EXIT
build/bench/bench/hotel_bench --benchmark_filter='^BM_(WhoIsInRoom|RoomOf)_' \
  --benchmark_repetitions="${REPETITIONS:-3}" --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null

{
  echo "# admissions  WhoIsInRoom_walk_ns  WhoIsInRoom_index_ns  RoomOf_walk_ns  RoomOf_index_ns"
  echo "# medians of ${REPETITIONS:-3} repetitions of hotel_bench, $(date -u +%Y-%m-%d), $(nproc) cores"
  jq -r '[.benchmarks[] | select(.aggregate_name == "median")
          | {series: (.run_name | split("/")[0]), n: (.run_name | split("/")[1] | tonumber),
             ns: (.real_time * (if .time_unit == "us" then 1000 elif .time_unit == "ms" then 1e6 else 1 end))}]
         | group_by(.n)[]
         | (map({(.series): .ns}) | add) as $t
         | "\(.[0].n) \($t.BM_WhoIsInRoom_walk) \($t.BM_WhoIsInRoom_index) \($t.BM_RoomOf_walk) \($t.BM_RoomOf_index)"' "$json"
} >"$out"
echo "wrote $out"
cat "$out"
