#!/usr/bin/env bash
# Query time of the ledger against its number of admissions, the plain walk and the index side
# by side, on log-log axes: runs the query benchmarks of hotel_bench (bench preset), keeps their
# JSON and draws docs/ledger-queries.png from it with gnuplot. Given a JSON file from an earlier
# run (hotel_bench --benchmark_out=FILE), it only draws.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
command -v jq >/dev/null || missing+=(jq)
if ((${#missing[@]} > 0)); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

json=${1:-build/bench/ledger-queries.json}
if (($# == 0)); then
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target hotel_bench >/dev/null
  build/bench/bench/hotel_bench --benchmark_filter='^BM_(WhoIsInRoom|RoomOf)_' \
    --benchmark_out="$json" --benchmark_out_format=json
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One file per series: admissions, then nanoseconds per query.
for series in WhoIsInRoom_walk WhoIsInRoom_index RoomOf_walk RoomOf_index; do
  jq -r --arg s "BM_$series/" '.benchmarks[] | select(.name | startswith($s))
    | "\(.name | split("/")[1]) \(.real_time * (if .time_unit == "us" then 1000 else 1 end))"' \
    "$json" >"$work/$series.dat"
done

gnuplot <<GNUPLOT
set terminal pngcairo size 900,560 font "sans,11"
set output "docs/ledger-queries.png"
set title "Ledger query time against admissions (log-log)"
set xlabel "admissions"
set ylabel "time per query (ns)"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set grid
set key top left
plot "$work/WhoIsInRoom_walk.dat" with linespoints lw 2 pt 7 title "WhoIsInRoom, walk", \
     "$work/WhoIsInRoom_index.dat" with linespoints lw 2 pt 5 title "WhoIsInRoom, index", \
     "$work/RoomOf_walk.dat" with linespoints lw 2 pt 9 dt 2 title "RoomOf, walk", \
     "$work/RoomOf_index.dat" with linespoints lw 2 pt 11 dt 2 title "RoomOf, index"
GNUPLOT
echo "wrote docs/ledger-queries.png from $json"
