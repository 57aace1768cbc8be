#!/usr/bin/env bash
# The tick engine now against an earlier one: builds sim_bench from REV (default c296bdc, the
# pool with a mutex and a condition variable) in a scratch worktree beside the current bench
# preset, then runs the two in ROUNDS (default 6) alternating rounds, each with 3 repetitions,
# and prints each round's medians of BM_Step and BM_StepFlooded in microseconds.
# Usage: bench/compare-pool.sh [REV]
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:-c296bdc}
rounds=${ROUNDS:-6}
source bench/install-missing.sh
install_missing jq:jq

cmake --preset bench >/dev/null
cmake --build --preset bench --target sim_bench >/dev/null
old=$(mktemp -d)
trap 'git worktree remove --force "$old" >/dev/null 2>&1 || rm -rf "$old"' EXIT
git worktree add --detach "$old" "$rev" >/dev/null 2>&1
# That revision names its options without a prefix; give both spellings.
cmake -S "$old" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=ON -DSTATIC_PROGRAMS=ON >/dev/null
cmake --build "$old/build" --target sim_bench >/dev/null

median() {
  "$1" --benchmark_filter='^BM_Step' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    jq -r '[.benchmarks[] | select(.aggregate_name == "median")
            | "\(.run_name)=\(.real_time * 100 | round / 100)"] | join(" ")'
}
for ((round = 1; round <= rounds; ++round)); do
  if ((round % 2 == 1)); then
    echo "round $round  before ($rev): $(median "$old/build/bench/sim_bench")"
    echo "round $round  now:              $(median build/bench/bench/sim_bench)"
  else
    echo "round $round  now:              $(median build/bench/bench/sim_bench)"
    echo "round $round  before ($rev): $(median "$old/build/bench/sim_bench")"
  fi
done
