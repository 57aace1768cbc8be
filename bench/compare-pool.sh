#!/usr/bin/env bash
# The tick engine now against earlier ones. Builds sim_bench from each REV (default c296bdc, the
# pool with a mutex and a condition variable, and 5802691, the pool that waited with
# std::atomic wait and notify) in scratch worktrees beside the current bench preset, then:
#  - runs them all in ROUNDS (default 6) rounds, the order rotating each round, each run with 3
#    repetitions, and prints each round's medians of BM_Step and BM_StepFlooded in microseconds;
#  - with LOAD=N (default 0), keeps N busy processes running meanwhile, as on a loaded machine;
#  - with MECHANISM=1, then counts for each engine, over a BM_Step run of about 1 s, the futex and
#    sched_yield system calls and the context switches per tick and the CPUs it kept busy
#    (perf stat; counted over the whole run, divided by the ticks of its final measurement, so
#    up to about 10% high).
# Usage: [ROUNDS=6] [LOAD=2] [MECHANISM=1] bench/compare-pool.sh [REV ...]
set -euo pipefail
cd "$(dirname "$0")/.."
revs=("$@")
if ((${#revs[@]} == 0)); then
  revs=(c296bdc 5802691)
fi
rounds=${ROUNDS:-6}
load=${LOAD:-0}
source bench/install-missing.sh
install_missing jq:jq
if [[ ${MECHANISM:-0} == 1 ]]; then
  install_missing perf:linux-perf
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target sim_bench >/dev/null
names=(now)
programs=(build/bench/bench/sim_bench)
scratch=()
cleanup() {
  local dir
  for dir in "${scratch[@]}"; do
    git worktree remove --force "$dir" >/dev/null 2>&1 || rm -rf "$dir"
  done
  jobs -p | xargs -r kill 2>/dev/null || true
}
trap cleanup EXIT
for rev in "${revs[@]}"; do
  dir=$(mktemp -d)
  scratch+=("$dir")
  git worktree add --detach "$dir" "$rev" >/dev/null 2>&1
  # Earlier revisions named their options without the prefix; give both spellings.
  cmake --no-warn-unused-cli -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBUILD_BENCHMARKS=ON -DSTATIC_PROGRAMS=ON -DBRENLOW_SKARDE_BUILD_TESTS=OFF \
    -DBRENLOW_SKARDE_BUILD_BENCHMARKS=ON -DBRENLOW_SKARDE_STATIC_PROGRAMS=ON >/dev/null
  cmake --build "$dir/build" --target sim_bench >/dev/null
  names+=("$rev")
  programs+=("$(find "$dir/build" -name sim_bench -type f -perm -u+x | head -1)")
done

for ((i = 0; i < load; ++i)); do
  (while :; do :; done) &
done
echo "engines: ${names[*]}; $rounds rounds; $load busy background processes; $(nproc) cores"

median() {
  "$1" --benchmark_filter='^BM_Step' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    jq -r '[.benchmarks[] | select(.aggregate_name == "median")
            | "\(.run_name)=\(.real_time * 1000 | round / 1000)"] | join(" ")'
}
count=${#programs[@]}
# One unreported run of each first: the first run on a machine that was idle starts slower.
for program in "${programs[@]}"; do
  median "$program" >/dev/null
done
for ((round = 1; round <= rounds; ++round)); do
  for ((k = 0; k < count; ++k)); do
    i=$(((k + round - 1) % count))
    printf 'round %d  %-8s %s\n' "$round" "${names[$i]}" "$(median "${programs[$i]}")"
  done
done

if [[ ${MECHANISM:-0} == 1 ]]; then
  echo "per tick: futex calls, sched_yield calls, context switches; CPUs busy"
  for ((i = 0; i < count; ++i)); do
    stats=$(mktemp)
    ticks=$(perf stat -x, -o "$stats" \
      -e syscalls:sys_enter_futex,syscalls:sys_enter_sched_yield,context-switches,task-clock \
      "${programs[$i]}" --benchmark_filter='^BM_Step$' --benchmark_min_time=1 \
      --benchmark_format=json 2>/dev/null | jq '.benchmarks[0].iterations')
    awk -F, -v name="${names[$i]}" -v ticks="$ticks" '
      $3 == "syscalls:sys_enter_futex" { futex = $1 }
      $3 == "syscalls:sys_enter_sched_yield" { yield = $1 }
      $3 == "context-switches" { switches = $1 }
      $3 == "task-clock" { cpus = $6 }
      END { printf "%-8s futex %.4f  sched_yield %.4f  switches %.4f  CPUs %.2f  (%d ticks)\n",
                   name, futex / ticks, yield / ticks, switches / ticks, cpus, ticks }' "$stats"
    rm -f "$stats"
  done
fi
