#!/usr/bin/env bash
# Measures the ledger's query time against its number of admissions, the plain walk and the
# index side by side (hotel_bench, bench preset), as medians of REPETITIONS runs (default 3):
# one line per plain hotel size (admissions, then nanoseconds per query of WhoIsInRoom walk and
# index, RoomOf walk and index), then the same for the wrapping hotels, marked "wrapping". The
# repetitions of every benchmark are interleaved in random order, so the walk and the index are
# timed in alternating rounds of one run.
# Prints the table; writes it to OUT only when OUT is given. docs/draw.sh draws the plot from
# docs/data/ledger-queries.dat, so `bench/measure-ledger.sh docs/data/ledger-queries.dat`
# replaces the committed measurement (a fact of one machine and one moment; drawing never
# re-measures).
# Then the hotels as users meet them (BM_Occupant_*: 2%, 15% or 40% infinite buses and fleets
# among guests and buses of 0 to 7 with now and then a huge one, 10 to 10^7 admissions, and
# guests alone), "who is in room r?" for three kinds of room each timed on its own, through the
# hotel and through the user's loop: medians of MIXED_REPETITIONS (default 11) interleaved runs
# of 50 ms, and their ratio (above 1: the hotel is faster).
# TABLES=deep or TABLES=mixed prints only one of the two tables.
# Usage: bench/measure-ledger.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-}

source bench/install-missing.sh
install_missing jq:jq
cmake --preset bench >/dev/null
cmake --build --preset bench --target hotel_bench >/dev/null
json=$(mktemp)
table=$(mktemp)
trap 'rm -f "$json" "$table"' EXIT
tables=${TABLES:-both}

if [[ $tables != mixed ]]; then
  build/bench/bench/hotel_bench --benchmark_filter='^BM_(WhoIsInRoom|RoomOf)_' \
    --benchmark_repetitions="${REPETITIONS:-3}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null

  {
    echo "# admissions  WhoIsInRoom_walk_ns  WhoIsInRoom_index_ns  RoomOf_walk_ns  RoomOf_index_ns"
    echo "# medians of ${REPETITIONS:-3} repetitions of hotel_bench, $(date -u +%Y-%m-%d), $(nproc) cores"
    # Run names read BM_<query>_<how>/admissions:<n>/wrapping:<0 or 1>.
    jq -r '[.benchmarks[] | select(.aggregate_name == "median")
            | (.run_name | split("/")) as $p
            | {series: $p[0], n: ($p[1] | split(":")[1] | tonumber),
               wrapping: ($p[2] | split(":")[1] | tonumber),
               ns: (.real_time * (if .time_unit == "us" then 1000 elif .time_unit == "ms" then 1e6 else 1 end))}]
           | group_by([.wrapping, .n])[]
           | (map({(.series): .ns}) | add) as $t
           | "\(.[0].n) \($t.BM_WhoIsInRoom_walk) \($t.BM_WhoIsInRoom_index) \($t.BM_RoomOf_walk) \($t.BM_RoomOf_index)\(if .[0].wrapping == 1 then " wrapping" else "" end)"' "$json"
  } >"$table"
  cat "$table"
  if [[ -n "$out" ]]; then
    cp "$table" "$out"
    echo "wrote $out"
  fi
fi

if [[ $tables != deep ]]; then
  build/bench/bench/hotel_bench --benchmark_filter='^BM_Occupant_' --benchmark_min_time=0.05 \
    --benchmark_repetitions="${MIXED_REPETITIONS:-11}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null
  echo "# hotel  rooms  loop_ns  hotel_ns  loop/hotel  (medians of ${MIXED_REPETITIONS:-11} interleaved repetitions, $(date -u +%Y-%m-%d), $(nproc) cores)"
  # Run names read BM_Occupant_<loop or index>/admissions:<n>/doublings_pct:<p>/rooms:<kind>.
  jq -r '[.benchmarks[] | select(.aggregate_name == "median")
          | (.run_name | split("/")) as $p
          | {side: ($p[0] | ltrimstr("BM_Occupant_")), n: ($p[1] | split(":")[1] | tonumber),
             pct: ($p[2] | split(":")[1] | tonumber), kind: ($p[3] | split(":")[1] | tonumber),
             ns: (.real_time * (if .time_unit == "us" then 1000 elif .time_unit == "ms" then 1e6 else 1 end))}]
         | group_by([.pct, .n, .kind])[]
         | (map({(.side): .ns}) | add) as $t
         | "\(if .[0].pct == 0 then "guests-only" else "\(.[0].pct)%-doublings" end)/\(.[0].n) \(["founders", "members", "random"][.[0].kind]) \($t.loop * 10 | round / 10) \($t.index * 10 | round / 10) \($t.loop / $t.index * 100 | round / 100)"' "$json"
fi
