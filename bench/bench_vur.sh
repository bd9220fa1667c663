#!/usr/bin/env bash
# bench_vur.sh [RUNS] [SOURCE] [OPTION...]: times the source scanner's scan of
# the preprocessed SOURCE against the preprocessor's own run on it, and the
# whole of vur (preprocessor and scan) against the preprocessor alone, RUNS
# times each (default 5), alternating; processor time (user + system, the
# preprocessor's children included). Prints each run and the median ratios
# scan/cpp and vur/cpp. SOURCE defaults to the sqlite3 amalgamation that
# codebases.sh prepares under $MEASURE_ROOT (default /work/cb/measure).
# Builds bench_vur in build/ when needed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
source=${2:-${MEASURE_ROOT:-/work/cb/measure}/sqlite3/sqlite3.c}
shift $(( $# > 2 ? 2 : $# ))
bench=$top/build/bench/bench_vur
[ -x "$bench" ] || "$top/scripts/build.sh" "$top/build" > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/cpp "$@" "$source" > "$work/text.i" 2>/dev/null || true
echo "$(wc -c < "$work/text.i") bytes of preprocessed text, $("$bench" scan "$work/text.i")"

seconds() {
  local TIMEFORMAT='%U + %S'
  { time "$@" > /dev/null 2>&1; } 2>&1 | bc
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cpp=(); scan=(); whole=()
for ((i = 1; i <= runs; ++i)); do
  cpp+=("$(seconds /usr/bin/cpp "$@" "$source")")
  scan+=("$(seconds "$bench" scan "$work/text.i")")
  whole+=("$(seconds "$bench" report "$@" "$source")")
  echo "run $i: cpp ${cpp[-1]} s, scan ${scan[-1]} s, vur ${whole[-1]} s"
done
c=$(printf '%s\n' "${cpp[@]}" | median)
s=$(printf '%s\n' "${scan[@]}" | median)
w=$(printf '%s\n' "${whole[@]}" | median)
echo "median: cpp $c s, scan $s s, vur $w s; ratio scan/cpp $(echo "scale=3; $s / $c" | bc), vur/cpp $(echo "scale=3; $w / $c" | bc)"
