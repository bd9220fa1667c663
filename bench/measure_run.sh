#!/usr/bin/env bash
# measure_run.sh NAME [QEL]: runs qel over the recorded build of code base
# NAME (prepared by codebases.sh under $MEASURE_ROOT, default
# /work/cb/measure) and GCC's own views of the same compiles, into
# NAME/out/:
#   facts.ta     qel's fact base (QEL_SILENT=no, QEL_UNLINK=no)
#   qel.err      its standard error without the statement trace
#   vectors.json per compile: number, directory, unit, the compile vector
#   oracle/N.*   the compile vector again at -O0 with -fcallgraph-info=su,
#                -fdump-ipa-cgraph and -fdump-tree-optimized-lineno: N.s,
#                N.ci, N.000i.cgraph, N.NNNt.optimized
# then prints the figures of measure_calls.py, measure_virtual.py,
# measure_refs.py and measure_frames.py (with NAME/expected.txt as its hand
# table when present).
# QEL defaults to build/src/qel of this worktree. Only one run per tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
name=$1
qel=${2:-$top/build/src/qel}
root=${MEASURE_ROOT:-/work/cb/measure}
jobs=${MEASURE_JOBS:-4}
tree=$root/$name
out=$tree/out
[ -f "$tree/commands.qel" ] || { echo "no $tree/commands.qel: run codebases.sh $name" >&2; exit 1; }
lock=$tree/.measure.lock
exec 9> "$lock"
flock -n 9 || { echo "another measure runs on $tree" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/oracle"

# The trace lines ("%4d %d|%d|%d|%d text") are dropped on the way.
start=$(date +%s.%N)
QEL_SILENT=no QEL_UNLINK=no "$qel" < "$tree/commands.qel" > "$out/facts.ta" \
  2> >(grep -av '^ *[0-9]\+ [0-9]|[0-9]|[0-9]|[0-9] ' > "$out/qel.err")
end=$(date +%s.%N)
wait
echo "qel over $name: $(echo "$end - $start" | bc) s, $(grep -c '' "$out/facts.ta") fact lines"
count() { grep -c "$1" "$out/facts.ta" || true; }
pure=$(grep -o '^V0x[0-9a-f]* {label="&__cxa_pure_virtual"' "$out/facts.ta" | cut -d' ' -f1 || true)
echo "addresses: FA instances $(count '^\$INSTANCE [^ ]* FA$'), CIF records $(count '^(CIF ')," \
  "VA instances $(count '^\$INSTANCE [^ ]* VA$'), UVA records $(count '^(UVA ')," \
  "UVA records to &__cxa_pure_virtual $( [ -z "$pure" ] && echo 0 || count "^(UVA [^ ]* $pure)")"

python3 "$here/measure_oracle.py" "$tree/commands.qel" "$out" "$jobs"
python3 "$here/measure_calls.py" "$out"
python3 "$here/measure_virtual.py" "$out"
python3 "$here/measure_refs.py" "$out"
python3 "$here/measure_frames.py" "$out" $( [ -f "$tree/expected.txt" ] && echo "$tree/expected.txt")
