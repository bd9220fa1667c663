#!/usr/bin/env bash
# qelo_vs_objdump.sh [FILE]: compares the report lines of qelo with
# objdump -d -l, line by line (see qelo_compare.py for what is normalised).
# With FILE, on that file of this machine alone: the large ones are cases of
# their own, so that ctest -j runs them side by side. Without, on objects
# compiled here: 32-bit objects, an archive of them, a 64-bit object, objects
# whose calls are relocated against section symbols (REL and RELA), the
# hand-written edge cases and symbol groups, and an object whose two functions
# stand on the same line number of two files.
set -euo pipefail
: "${QELO:?}" "${QEL_FIXTURES:?}"
compare=$(dirname "$0")/qelo_compare.py
if [ $# -gt 0 ]; then
  [ -r "$1" ] || { echo "FAIL: cannot read $1"; exit 1; }
  exec python3 "$compare" "$QELO" "$1"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$QEL_FIXTURES/qelo
gcc -m32 -g -O0 -c "$src/calls.c" -o "$work/calls32.o"
gcc -m32 -g -O2 -c "$src/loops.c" -o "$work/loops32.o"
(cd "$work" && ar rc libqelo.a calls32.o loops32.o)
gcc -m64 -g -O1 -c "$src/calls.c" -o "$work/calls64.o"
for bits in 32 64; do
  gcc -m$bits -O2 -fno-pie -c "$src/sections.c" -o "$work/sections$bits.o"
  gcc -m$bits -O2 -ffunction-sections -c "$src/sections.c" -o "$work/function_sections$bits.o"
done
gcc -m32 -c "$src/edges.s" -o "$work/edges.o"
gcc -m32 -c "$src/order.s" -o "$work/order.o"
gcc -gdwarf-4 -O0 -c "$src/two_files.c" -o "$work/two_files.o"
python3 "$compare" "$QELO" "$work/calls32.o" "$work/loops32.o" "$work/libqelo.a" "$work/calls64.o" \
  "$work"/sections*.o "$work"/function_sections*.o "$work/edges.o" "$work/order.o" "$work/two_files.o"
