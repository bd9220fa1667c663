#!/usr/bin/env bash
# qel on real compiles of the assembler fixtures' sources: every function and
# variable that nm lists for the same text has the class code of its binding,
# functions stand at their first .loc, the DWARF trace matches readelf, and no
# file compiled with DWARF is reported as lacking it.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
status=0

check() {  # check SOURCE [compiler options...]
  local source=$1 stem=${1%.*}
  shift
  cp "$QEL_FIXTURES/asm/$source" .
  QEL_UNLINK=no "$QEL" --DEBUG_DWARF -c "$@" "$source" >"$stem.ta" 2>"$stem.err" || {
    echo "qel failed on $source"; cat "$stem.err"; status=1; return; }
  local bits=--64
  case " $* " in *" -m32 "*) bits=--32 ;; esac
  as "$bits" -o "$stem.o" "$stem.s"
  nm "$stem.o" >"$stem.nm"
  readelf --debug-dump=info "$stem.o" >"$stem.readelf" 2>/dev/null
  echo "== $source $*"
  python3 "$QEL_TESTS/e2e/asm_facts.py" "$stem.ta" "$stem.err" "$stem.s" "$stem.nm" "$stem.readelf" || status=1
  python3 "$QEL_TESTS/ta_check.py" "$stem.ta" || status=1
}

check counter.c
check shapes.cpp
check library.cpp
check m32.c -m32
check shapes.cpp -m32

# A file without DWARF sections gets the message, and the run goes on.
printf ' .text\n .globl f\n .type f, @function\nf:\n ret\n .size f, .-f\n' >plain.s
"$QEL" plain.s >plain.ta 2>plain.err
if ! grep -q '^\*\* Dwarf symbol abbrev=(nil) debug=(nil) information not found in plain.s$' plain.err; then
  echo "no message for a file without DWARF"; cat plain.err; status=1
fi
grep -q '^// End: ' plain.ta || { echo "run did not end"; status=1; }
exit $status
