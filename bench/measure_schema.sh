#!/usr/bin/env bash
# measure_schema.sh NAME [QEL [IGNORE...]]: runs qel over the recorded build of
# code base NAME (prepared by codebases.sh under $MEASURE_ROOT, default
# /work/cb/measure) once per QEL_IGNORE value (default: unset, then F, calls
# off), into NAME/out-schema/IGNORE.ta ("default.ta" when unset), and checks
# each document with tests/ta_check.py, no codes allowed: besides its
# structure, every relation code and instance class must stand in the
# document's own SCHEME TUPLE. Prints per document the faults by kind and
# code; the faults themselves are in IGNORE.faults. Exits with 1 when any
# document has a fault. QEL defaults to build/src/qel of this worktree.
# Only one run per tree (the lock of measure_run.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
name=$1
qel=${2:-$top/build/src/qel}
shift $(($# < 2 ? $# : 2))
settings=("$@")
[ ${#settings[@]} -gt 0 ] || settings=(default F)
root=${MEASURE_ROOT:-/work/cb/measure}
tree=$root/$name
out=$tree/out-schema
[ -f "$tree/commands.qel" ] || { echo "no $tree/commands.qel: run codebases.sh $name" >&2; exit 1; }
exec 9> "$tree/.measure.lock"
flock -n 9 || { echo "another measure runs on $tree" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"

status=0
for ignore in "${settings[@]}"; do
  if [ "$ignore" = default ]; then
    env -u QEL_IGNORE "$qel" < "$tree/commands.qel" > "$out/$ignore.ta" 2> /dev/null || true
  else
    QEL_IGNORE=$ignore "$qel" < "$tree/commands.qel" > "$out/$ignore.ta" 2> /dev/null || true
  fi
  if python3 "$top/tests/ta_check.py" "$out/$ignore.ta" > "$out/$ignore.faults"; then
    echo "$name QEL_IGNORE=$ignore: matches its schema ($(grep -c '' "$out/$ignore.ta") lines)"
  else
    status=1
    echo "$name QEL_IGNORE=$ignore: $(grep -c '' "$out/$ignore.faults") faults:"
    sed -E 's/^[0-9]+: //; s/\b[A-Z]+0x[0-9a-f]+/ID/g; s/: .*//' "$out/$ignore.faults" | sort | uniq -c |
      sort -rn | sed 's/^/  /'
  fi
done
exit $status
