#!/usr/bin/env bash
# measure_all.sh QEL [LOGS [NAME...]]: every figure of the measures for one qel
# binary: measure_run.sh and measure_schema.sh on each code base (default:
# all that codebases.sh prepares except frames, which measure_run.sh frames
# covers), then bench_qel.sh on zstd (3 rounds). Each script's output goes
# to LOGS (default $MEASURE_ROOT/figures) as NAME.run.txt, NAME.schema.txt
# and bench-zstd.txt; measure_summary.py prints the table of them, kept as
# LOGS/summary.txt. The code bases run one after another, each with the
# lock of its tree.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qel=$(realpath "$1")
root=${MEASURE_ROOT:-/work/cb/measure}
logs=${2:-$root/figures}
shift $(($# < 2 ? $# : 2))
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(sqlite3 zstd re2 fmt leveldb yaml-cpp virtual virtual32 frames)
mkdir -p "$logs"
for name in "${names[@]}"; do
  echo "== $name"
  "$here/measure_run.sh" "$name" "$qel" > "$logs/$name.run.txt" 2>&1 || echo "measure_run.sh $name failed"
  "$here/measure_schema.sh" "$name" "$qel" > "$logs/$name.schema.txt" 2>&1
done
echo "== speed (zstd)"
"$here/bench_qel.sh" zstd 3 "$qel" > "$logs/bench-zstd.txt" 2>&1 || echo "bench_qel.sh zstd failed"
python3 "$here/measure_summary.py" "$logs" | tee "$logs/summary.txt"
