#!/usr/bin/env bash
# bench_qel.sh NAME [ROUNDS] [QEL]: the cost of qel over the recorded build of
# code base NAME (codebases.sh prepares it under $MEASURE_ROOT, default
# /work/cb/measure), against the same compiles alone: the compile vectors
# that QEL_SILENT=no echoes, replayed in their directories. Rounds (default
# 5) interleave the sides; each side's processor time (user + system of the
# process and its children) is taken, and the medians give two ratios:
#   qel/compiles          the whole run (target <= 1.05)
#   reading/compiles      QEL_COMPILE=no over the .s files that the first run
#                         kept (QEL_UNLINK=no), against the compiles (<= 5%)
# The in-run split, the steadier figure on a shared machine: qel's own
# processor time and its children's, from getrusage at qel's exit (the exit
# hook libexit_rusage.so, preloaded into qel only), gives
#   in-run (self+children)/children   the whole run
#   in-run reading/children           the reading run's own time against the
#                                     children of the same round's whole run
# A run under perf splits the samples between qel and the compilers.
# Then the cost per function of reading alone, from 1x to 64x input: one
# generated source of 1x, 4x, 16x and 64x 150 functions (gen_functions.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
name=$1
rounds=${2:-5}
qel=${3:-$top/build/src/qel}
root=${MEASURE_ROOT:-/work/cb/measure}
tree=$root/$name
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hook=$top/build/bench/libexit_rusage.so
[ -x "$qel" ] || "$top/scripts/build.sh" "$top/build" > /dev/null
[ -f "$hook" ] || "$top/scripts/build.sh" "$top/build" > /dev/null
exec 9> "$tree/.measure.lock"
flock -n 9 || { echo "another measure runs on $tree" >&2; exit 1; }

seconds() {  # processor time of a command, its children included
  local TIMEFORMAT='%U + %S'
  { time "$@" > /dev/null 2>&1; } 2>&1 | bc
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One run that keeps the .s files and echoes the compile vectors.
QEL_SILENT=no QEL_UNLINK=no "$qel" < "$tree/commands.qel" 2> >(grep -a '^ *[0-9]\+: ' > "$work/echo") > /dev/null
wait
python3 "$here/measure_oracle.py" --script "$tree/commands.qel" "$work/echo" > "$work/compiles.sh"

# hooked FILE COMMAND...: COMMAND with the exit hook, which writes qel's
# "self USER SYSTEM children USER SYSTEM" to FILE.
hooked() {
  local file=$1
  shift
  rm -f "$file"
  LD_PRELOAD=$hook BENCH_RUSAGE_FILE=$file "$@"
}
run_qel() { hooked "$work/rusage.qel" "$qel" < "$tree/commands.qel"; }
read_only() { QEL_COMPILE=no hooked "$work/rusage.read" "$qel" < "$tree/commands.qel"; }
compiles() { bash "$work/compiles.sh"; }
self_seconds() { awk '{ print $2 + $3 }' "$1"; }
children_seconds() { awk '{ print $5 + $6 }' "$1"; }

q=() c=() r=() split=() share=()
for ((i = 1; i <= rounds; ++i)); do
  q+=("$(seconds run_qel)")
  c+=("$(seconds compiles)")
  r+=("$(seconds read_only)")
  own=$(self_seconds "$work/rusage.qel")
  children=$(children_seconds "$work/rusage.qel")
  split+=("$(echo "scale=4; ($own + $children) / $children" | bc)")
  share+=("$(echo "scale=4; 100 * $(self_seconds "$work/rusage.read") / $children" | bc)")
  echo "round $i: qel ${q[-1]} s, compiles ${c[-1]} s, reading ${r[-1]} s;" \
    "in run: qel itself $own s, children $children s"
done
mq=$(printf '%s\n' "${q[@]}" | median)
mc=$(printf '%s\n' "${c[@]}" | median)
mr=$(printf '%s\n' "${r[@]}" | median)
echo "median: qel $mq s, compiles $mc s, reading $mr s"
echo "ratio qel/compiles $(echo "scale=4; $mq / $mc" | bc)   reading/compiles $(echo "scale=4; 100 * $mr / $mc" | bc)%"
# The machine is shared; the ratio of each round's neighbours is steadier.
pr=$(for ((i = 0; i < rounds; ++i)); do echo "scale=4; ${q[i]} / ${c[i]}" | bc; done | median)
rr=$(for ((i = 0; i < rounds; ++i)); do echo "scale=4; 100 * ${r[i]} / ${c[i]}" | bc; done | median)
echo "median of the rounds' ratios: qel/compiles $pr   reading/compiles $rr%"
echo "in-run split, median: (self+children)/children $(printf '%s\n' "${split[@]}" | median)" \
  "  reading/children $(printf '%s\n' "${share[@]}" | median)%"

# One more run under perf, when it is there: the share of qel's own process
# among all samples, against that of the compiler's processes, is the
# steadiest view of the ratio on a shared machine.
if command -v perf > /dev/null; then
  perf record -q -F 999 -o "$work/perf.data" -- "$qel" < "$tree/commands.qel" > /dev/null 2>&1 || true
  perf report -i "$work/perf.data" --sort comm --stdio 2> /dev/null |
    awk -v name="$(basename "$qel" | cut -c1-15)" '/^ +[0-9.]+%/ { v = $1 + 0; if ($2 == name) own += v; else other += v }
      END { if (other) printf "perf split: qel itself %.2f%%, compiler processes %.2f%%: ratio %.4f\n", own, other, 1 + own / other }'
fi

# Cost per function of reading alone, from 1x to 64x input.
cd "$work"
for k in 1 4 16 64; do
  python3 "$here/gen_functions.py" $((150 * k)) > "gen$k.c"
  printf '"%s" "/usr/bin/gcc" "-O0" "-c" "gen%d.c"\n' "$work" "$k" > "gen$k.qel"
  QEL_UNLINK=no "$qel" < "gen$k.qel" > /dev/null 2>&1
done
base=""
for k in 1 4 16 64; do
  t=()
  for ((i = 1; i <= rounds; ++i)); do
    t+=("$(seconds env QEL_COMPILE=no "$qel" < "gen$k.qel")")
  done
  per=$(printf '%s\n' "${t[@]}" | median | awk -v n=$((150 * k)) '{ printf "%.2f", 1e6 * $1 / n }')
  [ -n "$base" ] || base=$per
  echo "reading ${k}x ($((150 * k)) functions, $(wc -l < "gen$k.s") lines): $per us per function, $(echo "scale=2; $per / $base" | bc)x the 1x cost"
done
