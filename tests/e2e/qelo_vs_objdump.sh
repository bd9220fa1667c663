#!/usr/bin/env bash
# Compares the report lines of qelo with objdump -d -l, line by line, on
# files of this machine and on objects compiled here: 32-bit objects, an
# archive of them, a 64-bit object, the hand-written edge cases and symbol
# groups (see qelo_compare.py for what is normalised).
set -euo pipefail
: "${QELO:?}" "${QEL_FIXTURES:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$QEL_FIXTURES/qelo
gcc -m32 -g -O0 -c "$src/calls.c" -o "$work/calls32.o"
gcc -m32 -g -O2 -c "$src/loops.c" -o "$work/loops32.o"
(cd "$work" && ar rc libqelo.a calls32.o loops32.o)
gcc -m64 -g -O1 -c "$src/calls.c" -o "$work/calls64.o"
gcc -m32 -c "$src/edges.s" -o "$work/edges.o"
gcc -m32 -c "$src/order.s" -o "$work/order.o"
files=(/usr/lib32/libc.so.6 /bin/ls "$work/calls32.o" "$work/loops32.o" "$work/libqelo.a" "$work/calls64.o"
       "$work/edges.o" "$work/order.o")
if [ -e /usr/lib32/libstdc++.so.6 ]; then
  files+=(/usr/lib32/libstdc++.so.6)
fi
python3 "$(dirname "$0")/qelo_compare.py" "$QELO" "${files[@]}"
