#!/usr/bin/env bash
# Measures "who is in room r?" through the hotel against the loop a user writes instead (both in
# hotel_bench's own file), built twice as users build: at -O3 (the bench preset, hotel_bench)
# and at -O2 (hotel_bench_o2, as Debian builds every package), both against the release ledger.
# An earlier revision is measured by running this script in a worktree of it (docs/performance.md).
#
# ROUNDS (default 3) alternating rounds run every binary in turn; in each run the loop's and
# the hotel's repetitions (3, of 50 ms) are interleaved in random order and their medians kept.
# Each table cell is the range over the rounds. Tables:
#  - mixed: hotels as users meet them (BM_Occupant_*: guests, buses of 0 to 7 with now and then
#    a huge one, and 2%, 15% or 40% infinite buses and fleets, 10 to 10^7 admissions; guests and
#    buses alone, and guests alone, at 10^5), each kind of room on its own: loop ns, hotel ns,
#    loop / hotel (above 1: the hotel is faster);
#  - deep: answers that lie deep (BM_WhoIsInRoom_*, BM_RoomOf_*, 1 to 10^7 admissions);
#  - admit: time and bytes per admission (BM_Admit).
# TABLES=mixed, deep or admit prints one of them (default: all). With OUT, the deep table of the
# -O3 build (medians over the rounds) is also written to OUT in the format docs/draw.sh plots
# (docs/data/ledger-queries.dat).
# Usage: [ROUNDS=n] [TABLES=...] bench/measure-ledger.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-}
rounds=${ROUNDS:-3}
tables=${TABLES:-all}

source bench/install-missing.sh
install_missing jq:jq
cmake --preset bench >/dev/null
cmake --build --preset bench --target hotel_bench hotel_bench_o2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
binaries=(build/bench/bench/hotel_bench build/bench/bench/hotel_bench_o2)
names=(O3 O2)

# run FILTER MIN_TIME: every binary once per round, each run's medians to $work/<round>-<name>.json.
run() {
  local filter=$1 min_time=$2
  for round in $(seq "$rounds"); do
    for i in "${!binaries[@]}"; do
      "${binaries[$i]}" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
        --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
        jq --arg bin "${names[$i]}" --arg round "$round" \
          '[.benchmarks[] | select(.aggregate_name == "median")
            | {bin: $bin, round: $round, name: (.run_name | split("/")[0]),
               args: (.run_name | split("/")[1:] | join("/")),
               ns: (.real_time * (if .time_unit == "us" then 1000 elif .time_unit == "ms" then 1e6 else 1 end)),
               bytes: .bytes_per_admission, per: .per_admission}]' >"$work/$round-${names[$i]}.json"
    done
  done
  jq -s 'add' "$work"/[0-9]*-*.json >"$work/all.json"
  rm -f "$work"/[0-9]*-*.json
}

# A range over the rounds, in the unit that reads best.
ranges='def fmt: if . >= 1e6 then "\(. / 1e6 * 100 | round / 100) ms" elif . >= 1e4 then "\(. / 1000 * 10 | round / 10) µs" elif . >= 100 then "\(round) ns" else "\(. * 10 | round / 10) ns" end;
  def ratio: if . >= 100 then "\(round)" else "\(. * 100 | round / 100)" end;
  def range(f): (map(f) | [min, max]) as [$a, $b] | if ($a | f) == ($b | f) then ($a | f) else "\($a | f)-\($b | f)" end;
  def span(f): (map(.) | [min, max]) as [$a, $b] | if ($a | f) == ($b | f) then ($a | f) else "\($a | f)-\($b | f)" end;'

if [[ $tables == all || $tables == mixed ]]; then
  run '^BM_Occupant_' 0.05
  echo "# hotels as users meet them: loop ns, hotel ns, loop / hotel (ranges over $rounds rounds; $(date -u +%Y-%m-%d), $(nproc) cores)"
  jq -r "$ranges"'
    group_by([.bin, .args])[]
    | (group_by(.round) | map((map({(.name): .ns}) | add) | . + {r: (.BM_Occupant_loop / .BM_Occupant_index)})) as $rs
    | (.[0].args | split("/") | map(split(":")[1] | tonumber)) as [$n, $pct, $kind]
    | "\(.[0].bin)\t\(if $pct == -1 then "guests only" elif $pct == 0 then "guests and buses" else "\($pct)% doublings" end), \($n)\t\(["founders", "members", "random"][$kind])\t\($rs | map(.BM_Occupant_loop) | span(fmt))\t\($rs | map(.BM_Occupant_index) | span(fmt))\t\($rs | map(.r) | span(ratio))x"' \
    "$work/all.json" | sort -t$'\t' -k1,1 -s
fi

if [[ $tables == all || $tables == deep ]]; then
  run '^BM_(WhoIsInRoom|RoomOf)_' 0.05
  echo "# answers that lie deep: WhoIsInRoom loop, hotel, loop / hotel; RoomOf loop, hotel, loop / hotel (ranges over $rounds rounds)"
  jq -r "$ranges"'
    group_by([.bin, .args])[]
    | (group_by(.round) | map(map({(.name): .ns}) | add)) as $rs
    | (.[0].args | split("/") | map(split(":")[1] | tonumber)) as [$n, $wrapping]
    | "\(.[0].bin)\t\($n)\(if $wrapping == 1 then " wrapping" else "" end)\t\($rs | map(.BM_WhoIsInRoom_walk) | span(fmt))\t\($rs | map(.BM_WhoIsInRoom_index) | span(fmt))\t\($rs | map(.BM_WhoIsInRoom_walk / .BM_WhoIsInRoom_index) | span(ratio))x\t\($rs | map(.BM_RoomOf_walk) | span(fmt))\t\($rs | map(.BM_RoomOf_index) | span(fmt))\t\($rs | map(.BM_RoomOf_walk / .BM_RoomOf_index) | span(ratio))x"' \
    "$work/all.json" | sort -t$'\t' -k1,1 -k2,2n -s
  if [[ -n "$out" ]]; then
    {
      echo "# admissions  WhoIsInRoom_walk_ns  WhoIsInRoom_index_ns  RoomOf_walk_ns  RoomOf_index_ns"
      echo "# medians over $rounds rounds of hotel_bench (-O3), $(date -u +%Y-%m-%d), $(nproc) cores"
      jq -r '[.[] | select(.bin == "O3")] | group_by(.args)[]
        | (.[0].args | split("/") | map(split(":")[1] | tonumber)) as [$n, $wrapping]
        | (group_by(.name) | map({(.[0].name): (map(.ns) | sort | .[length / 2 | floor])}) | add) as $t
        | [$wrapping, $n, "\($n) \($t.BM_WhoIsInRoom_walk) \($t.BM_WhoIsInRoom_index) \($t.BM_RoomOf_walk) \($t.BM_RoomOf_index)\(if $wrapping == 1 then " wrapping" else "" end)"]' \
        "$work/all.json" | jq -rs 'sort_by(.[0], .[1])[] | .[2]'
    } >"$out"
    echo "wrote $out"
  fi
fi

if [[ $tables == all || $tables == admit ]]; then
  run '^BM_Admit/' 0.3
  echo "# admissions: time per admission, bytes per admission (ranges over $rounds rounds)"
  jq -r "$ranges"'
    group_by([.bin, .args])[]
    | "\(.[0].bin)\tBM_Admit/\(.[0].args)\t\(map(.per * 1e9) | span(fmt))\t\(.[0].bytes * 10 | round / 10) bytes"' \
    "$work/all.json" | sort -t$'\t' -k1,1 -s
fi
