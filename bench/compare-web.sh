#!/usr/bin/env bash
# The ledger in WebAssembly against the native ledger, side by side in one run: the same
# admissions and query loop (web/bench/query_bench.cpp) built natively and for node, on the same
# seeded hotel of ADMISSIONS admissions (default 100000: guests, buses and infinite buses and
# fleets, labels made in the loop, the best of 5 hotels) and the same 65 536 queries, then the
# same admissions and queries through JavaScript calls (web/bench/query-bench.mjs: the package's
# API, the module's exports, and one bare call); ROUNDS rounds (default 5), the order rotating
# every round. For each query (whoIsInRoom, occupant, roomOf, roomOf over 16 parties, seatRoom)
# it prints what the package adds to the native query, per round, and the package's batch calls
# (roomsOf, whoIsInRooms) per query against the native loop. Then the time
# until the explorer shows its first rooms (web/bench/first-rooms.mjs, 10 loads in chromium), and
# what a person waits for with hotels of 10^4 and 10^5 admissions (web/bench/large-hotels.mjs).
# Prints every round and, per figure, the range over the rounds.
# Usage: [ROUNDS=5] [ADMISSIONS=100000] [ADMIT_ROUNDS=10] bench/compare-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
admissions=${ADMISSIONS:-100000}
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
cmake --build --preset web --target brenlow_native_query_bench brenlow_wasm_query_bench >/dev/null
build=$PWD/build/web
sides=(native wasm js)
run() {
  case "$1" in
    native) "$build/test/native-query-bench" "$admissions" ;;
    wasm) node --no-experimental-fetch "$build/test/wasm-query-bench.js" "$admissions" ;;
    js) node web/bench/query-bench.mjs "$build" "$admissions" ;;
  esac
}
run_admissions() {
  case "$1" in
    native) "$build/test/native-query-bench" "$admissions" admissions ;;
    js) node web/bench/query-bench.mjs "$build" "$admissions" admissions ;;
  esac
}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 0; round < rounds; ++round)); do
  for ((i = 0; i < ${#sides[@]}; ++i)); do
    side=${sides[$(((i + round) % ${#sides[@]}))]}
    line=$(run "$side")
    echo "round $((round + 1)): $line"
    echo "$round $line" >>"$results"
  done
done
echo "--- ranges over $rounds rounds (ns per query; ratios per round, against native)"
# figure NAME SIDE FIELD: min-max of FIELD over the rounds.
range() { jq -rs --arg side "$1" --arg field "$2" '[.[] | select(.side == $side) | .[$field]] | "\(min)-\(max)"'; }
ratio() {
  jq -rs --arg field "$1" --arg other "$2" --arg of "$3" '
    [group_by(.round)[] | (map(select(.side == $of)) | .[0][$other]) / (map(select(.side == "native")) | .[0][$field])]
    | "\((min * 100 | round) / 100)-\((max * 100 | round) / 100)x"'
}
json=$(awk '{ round = $1; $1 = ""; sub(/^ /, ""); sub(/}$/, ",\"round\":" round "}"); print }' "$results")
for field in whoIsInRoom_ns roomOf_ns; do
  echo "$field: native $(range native "$field" <<<"$json"), wasm $(range wasm "$field" <<<"$json") ($(ratio "$field" "$field" wasm <<<"$json")), through JavaScript: exports $(range js "$field" <<<"$json") ($(ratio "$field" "$field" js <<<"$json")), package $(range js "package_$field" <<<"$json") ($(ratio "$field" "package_$field" js <<<"$json"))"
done
# added FIELD: what the package adds to the native query, per round: min-max in ns.
added() {
  jq -rs --arg field "$1" '
    [group_by(.round)[] | (map(select(.side == "js")) | .[0]["package_" + $field]) - (map(select(.side == "native")) | .[0][$field])]
    | "\(min * 10 | round / 10)-\(max * 10 | round / 10)"'
}
for field in whoIsInRoom_ns occupant_ns roomOf_ns roomOfFew_ns seatRoom_ns; do
  echo "${field%_ns}: native $(range native "$field" <<<"$json") ns, through the package $(range js "package_$field" <<<"$json") ns: the package adds $(added "$field" <<<"$json") ns"
done
# The batch calls, per query, against the native loop asking one at a time.
echo "roomsOf (a batch of 65 536), per query: $(range js package_roomsOf_ns <<<"$json") ns, $(ratio roomOf_ns package_roomsOf_ns js <<<"$json") the native roomOf"
echo "whoIsInRooms (a batch of 65 536), per query: $(range js package_whoIsInRooms_ns <<<"$json") ns, $(ratio whoIsInRoom_ns package_whoIsInRooms_ns js <<<"$json") the native whoIsInRoom"
echo "admission (ns): native $(range native admit_ns <<<"$json"), wasm $(range wasm admit_ns <<<"$json") ($(ratio admit_ns admit_ns wasm <<<"$json")), through the package $(range js package_admit_ns <<<"$json") ($(ratio admit_ns package_admit_ns js <<<"$json"))"
echo "one call from JavaScript into the module: $(range js call_ns <<<"$json") ns"
echo "--- admissions alone ($admissions a hotel, the best of 5 hotels), native and through the package, in alternating pairs"
pairs=${ADMIT_ROUNDS:-$((2 * rounds))}
ratios=()
for ((pair = 0; pair < pairs; ++pair)); do
  if ((pair % 2 == 0)); then
    native=$(run_admissions native)
    js=$(run_admissions js)
  else
    js=$(run_admissions js)
    native=$(run_admissions native)
  fi
  n=$(jq -r .admit_ns <<<"$native")
  j=$(jq -r .package_admit_ns <<<"$js")
  ratio=$(jq -n --argjson j "$j" --argjson n "$n" '$j / $n * 100 | round / 100')
  ratios+=("$ratio")
  echo "pair $((pair + 1)): native $n ns, package $j ns: ${ratio}x"
done
echo "package/native per pair: $(printf '%s\n' "${ratios[@]}" | sort -n | sed -n '1p;$p' | paste -sd-)x over $pairs pairs"
echo "--- time until the explorer shows its first rooms"
node web/bench/first-rooms.mjs "$build" 10
echo "--- the explorer with large hotels"
node web/bench/large-hotels.mjs "$build" "$rounds"
