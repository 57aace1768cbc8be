#!/usr/bin/env bash
# Draws every picture of docs/ into DIR (default: docs/ itself), from real output:
#   rooms.svg           who holds rooms 0-63 before and after each admission of brenlow's
#                       walkthrough, as printed by examples/rooms built against the installed ledger
#   flood.svg           skarde's work done and queue depth per tick, parsed from its transcript
#   ledger-queries.svg  query time against admissions, from the measurement in
#                       docs/data/ledger-queries.dat (bench/measure-ledger.sh docs/data/ledger-queries.dat measures it anew)
# It builds what it needs through the presets (release; the example against a scratch install)
# and uses gnuplot from Debian's packages, installing it only if it is missing. Drawing into
# another folder leaves the tree untouched (builds go to build/, which git ignores).
# Usage: docs/draw.sh [DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$root"
fail() {
  echo "docs/draw.sh: $*" >&2
  exit 1
}

source bench/install-missing.sh
install_missing gnuplot:gnuplot-nox ||
  fail "cannot install gnuplot-nox (run as root, or install it: apt-get install gnuplot-nox)"
command -v gnuplot >/dev/null || fail "gnuplot is still missing after installing gnuplot-nox"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --workflow --preset release >/dev/null || fail "the release build failed"
cmake --install build/release --prefix "$work/prefix" >/dev/null
cmake -S examples/rooms -B "$work/rooms" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null ||
  fail "the rooms example does not configure against the installed ledger"
cmake --build "$work/rooms" >/dev/null || fail "the rooms example does not build"

# Same fonts and sizes on every machine; no date or version in the files.
terminal='set terminal svg size %s dynamic font "sans,11" background "white"'

# --- rooms.svg: one row per state, one cell per room, coloured by the party holding it. ----------
"$work/rooms/rooms" >"$work/rooms.txt"
# step room colour-index member; the colour index follows the order the parties arrive in.
awk '!/^#/ {
  split("founding-residents guest:alice bus:blue inf-bus:ghost inf-buses:fleet", names, " ")
  for (i = 1; i <= 5; ++i) if (names[i] == $3) party = i - 1
  print $1, $2, party, $4
}' "$work/rooms.txt" >"$work/rooms.dat"
[[ $(wc -l <"$work/rooms.dat") -eq 320 ]] || fail "the rooms example printed an unexpected table"
gnuplot <<GNUPLOT
$(printf "$terminal" "1200,470")
set output "$out/rooms.svg"
set title "Who holds rooms 0-63: the hotel is full at every step, and each newcomer takes the rooms the renumbering frees" font "sans,13"
set xrange [-0.5:63.5]
set yrange [4.5:-0.5]
# The room numbers along the top, so that the key's title below has the bottom to itself.
unset xtics
set x2range [-0.5:63.5]
set x2tics 0, 4, 63 scale 0
set ytics ("opening state" 0, "+ guest:alice" 1, "+ bus:blue (3)" 2, "+ inf-bus:ghost" 3, "+ inf-buses:fleet" 4) scale 0
set x2label "room"
set border 0
set style fill solid 1.0 border rgb "white"
set key outside bottom center horizontal samplen 1.5 spacing 1.2 title "party holding the room (the number in a cell is the member's index)"
colour(p) = p == 0 ? 0xbdbdbd : p == 1 ? 0xd62728 : p == 2 ? 0x1f77b4 : p == 3 ? 0x2ca02c : 0xff7f0e
plot "$work/rooms.dat" using 2:1:(0.5):(0.45):(colour(\$3)) with boxxy fc rgb variable notitle, \
     "" using 2:1:(sprintf("%d", \$4)) with labels font "sans,7" textcolor rgb "black" notitle, \
     NaN with boxes fc rgb "#bdbdbd" title "founding-residents", \
     NaN with boxes fc rgb "#d62728" title "guest:alice", \
     NaN with boxes fc rgb "#1f77b4" title "bus:blue", \
     NaN with boxes fc rgb "#2ca02c" title "inf-bus:ghost", \
     NaN with boxes fc rgb "#ff7f0e" title "inf-buses:fleet"
GNUPLOT

# --- flood.svg: per tick and process, the work done and the queue depth. -------------------------
build/release/bin/skarde >"$work/skarde.txt"
# tick phase process-index work-this-tick queue, from the trace lines:
# "[t=06 SKARDE    ] * varn (caster) work=480   q=0      ovf=0         | ! worker-a ..."
# One block per process (blocks apart by two empty lines), so that each is a line of its own.
awk '/^\[t=/ {
  tick = substr($1, 4) + 0; phase = $2; sub(/\]$/, "", phase)
  n = split($0, segments, "|")
  for (i = 1; i < n; ++i) {
    match(segments[i], /work=[0-9]+/); work = substr(segments[i], RSTART + 5, RLENGTH - 5)
    match(segments[i], /q=[0-9]+/); queue = substr(segments[i], RSTART + 2, RLENGTH - 2)
    rows[i - 1] = rows[i - 1] tick " " phase " " (i - 1) " " (work - last[i]) " " queue "\n"
    last[i] = work
  }
  processes = n - 1
}
END { for (p = 0; p < processes; ++p) printf "%s%s", (p ? "\n\n" : ""), rows[p] }' "$work/skarde.txt" >"$work/flood.dat"
[[ $(grep -c . "$work/flood.dat") -eq 76 ]] || fail "skarde printed an unexpected number of trace lines"
# The phases as shaded bands, from the ticks the trace gives each label.
awk 'NF { if (!($2 in first)) { first[$2] = $1; order[++n] = $2 } last[$2] = $1 }
END {
  split("#e8f4e8 #fde4e1 #e3ecf9", shade, " ")
  for (i = 1; i <= n; ++i) {
    p = order[i]
    name = p == "normal" ? "phase 1: normal" : p == "SKARDE" ? "phase 2: domain open (flood)" : "phase 3: recovery"
    printf "set object %d rect from %s, graph 0 to %s, graph 1 fc rgb \"%s\" fs solid 1.0 noborder behind\n", i, first[p] - 0.5, last[p] + 0.5, shade[i]
    printf "set label %d \"%s\" at %s, graph 0.93 center font \"sans,11\" front\n", i, name, (first[p] + last[p]) / 2
  }
}' "$work/flood.dat" >"$work/phases.gp"
gnuplot <<GNUPLOT
$(printf "$terminal" "1000,640")
set output "$out/flood.svg"
set multiplot layout 2,1 title "skarde: a flood a thousand times a victim's budget fills its queue to the cap; its work stops and resumes at once" font "sans,13"
load "$work/phases.gp"
set xrange [0.5:19.5]
set xtics 1, 1, 19
set grid ytics
set key outside right top
set ylabel "useful work this tick"
set yrange [-5:140]
process(i) = i == 0 ? "varn (caster)" : i == 1 ? "worker-a" : i == 2 ? "worker-b" : "worker-c"
# Each process a little apart on the tick axis, so that equal values do not hide each other.
apart(i) = (i - 1.5) * 0.12
plot for [i=0:3] "$work/flood.dat" index i using (\$1 + apart(i)):4 with linespoints lw 2 pt 7 ps 0.6 title process(i)
set ylabel "queued units (log scale; 0 at the bottom)"
set xlabel "tick"
set logscale y
set yrange [0.8:40000]
set ytics ("0" 1, "10" 10, "100" 100, "1 000" 1000, "9 900" 9900)
plot for [i=0:3] "$work/flood.dat" index i using (\$1 + apart(i)):(\$5 < 1 ? 1 : \$5) with linespoints lw 2 pt 7 ps 0.6 title process(i)
unset multiplot
GNUPLOT

# --- ledger-queries.svg: the measured query times, log-log. ---------------------------------------
data=docs/data/ledger-queries.dat
[[ -s "$data" ]] || fail "$data is missing (bench/measure-ledger.sh $data writes it)"
gnuplot <<GNUPLOT
$(printf "$terminal" "900,560")
set output "$out/ledger-queries.svg"
set title "Ledger query time against admissions (log-log): the walk grows linearly, the index barely" font "sans,13"
set xlabel "admissions"
set ylabel "time per query (ns)"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set grid
set key top left
# The plain hotels only: lines marked "wrapping" are another kind of hotel.
plot "< grep -v wrapping $data" using 1:2 with linespoints lw 2 pt 7 title "WhoIsInRoom, walk", \
     "" using 1:3 with linespoints lw 2 pt 5 title "WhoIsInRoom, index", \
     "" using 1:4 with linespoints lw 2 pt 9 dt 2 title "RoomOf, walk", \
     "" using 1:5 with linespoints lw 2 pt 11 dt 2 title "RoomOf, index"
GNUPLOT

for picture in rooms flood ledger-queries; do
  [[ -s "$out/$picture.svg" ]] || fail "$picture.svg was not drawn"
  printf '%s %d bytes\n' "$out/$picture.svg" "$(wc -c <"$out/$picture.svg")"
done
