#!/usr/bin/env bash
# bench_qelo.sh [RUNS] [FILE]: times qelo against objdump -d -l on the same
# file (default /usr/lib32/libc.so.6), RUNS times each (default 7), the two
# alternating, output to /dev/null; prints each run's processor time (user +
# system, steadier than wall time on a shared machine) and the median ratio
# qelo/objdump (below 1: qelo is faster). Builds qelo in build/ when needed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
file=${2:-/usr/lib32/libc.so.6}
qelo=$top/build/src/qelo
[ -x "$qelo" ] || "$top/scripts/build.sh" "$top/build" > /dev/null

seconds() {
  local TIMEFORMAT='%U + %S'
  { time "$@" > /dev/null 2>&1; } 2>&1 | bc
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ours=()
theirs=()
for ((i = 1; i <= runs; ++i)); do
  ours+=("$(seconds "$qelo" "$file")")
  theirs+=("$(seconds objdump -d -l "$file")")
  echo "run $i: qelo ${ours[-1]} s, objdump ${theirs[-1]} s"
done
q=$(printf '%s\n' "${ours[@]}" | median)
o=$(printf '%s\n' "${theirs[@]}" | median)
echo "median: qelo $q s, objdump $o s, ratio qelo/objdump $(echo "scale=3; $q / $o" | bc)"
