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

check() {  # check DIRECTORY/SOURCE under the fixtures [compiler options...]
  local source=${1##*/}
  local stem=${source%.*}
  cp "$QEL_FIXTURES/$1" .
  shift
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

check asm/counter.c
check asm/shapes.cpp
check asm/library.cpp
check asm/m32.c -m32
check asm/shapes.cpp -m32
check dwarf/cpp_virtual.cpp
# cpp_virtual.cpp does not define Remote's key function, yet its DWARF, as
# the compile vector asks for it, declares Remote's methods with their slots.
grep -q '(name strp [0-9]*"other") .*(signature strp [0-9]*"_ZN6Remote5otherEi") .*(vtable_elem_location ' \
  cpp_virtual.err || { echo "Remote's methods are not in the DWARF of cpp_virtual.cpp"; status=1; }
check dwarf/cpp_scopes.cpp

# Declarations with visibility write directives after the strings, and a
# UTF-8 name is written in octal escapes: the DWARF still loads, decoded.
cp "$QEL_FIXTURES/dwarf/c_visibility.c" .
"$QEL" --DEBUG_DWARF -c c_visibility.c >c_visibility.ta 2>c_visibility.err
if grep -q 'Dwarf' c_visibility.err || ! grep -qF '(name strp ' c_visibility.err ||
   ! grep -qF '"count_the_café")' c_visibility.err; then
  echo "the DWARF of c_visibility.c was not read whole"; grep -v '^ *[0-9]*: ' c_visibility.err; status=1
fi

# A file without DWARF sections gets the message, and the run goes on.
printf ' .text\n .globl f\n .type f, @function\nf:\n ret\n .size f, .-f\n' >plain.s
"$QEL" plain.s >plain.ta 2>plain.err
if ! grep -q '^\*\* Dwarf symbol abbrev=(nil) debug=(nil) information not found in plain.s$' plain.err; then
  echo "no message for a file without DWARF"; cat plain.err; status=1
fi
grep -q '^// End: ' plain.ta || { echo "run did not end"; status=1; }

# The file buffer holds the text, the newline added where the last line lacks
# one, and a NUL: 2047 bytes without a final newline need 2049, one more than
# the 2048 that a smaller file leaves. An overrun would write over the guarded
# block's trailer, which the allocator checks when the larger file after it
# replaces the buffer.
python3 - <<'EOF2'
for name, size in (("small", 100), ("exact", 2047), ("big", 5000)):
    head = " .text\n .globl %s\n .type %s, @function\n%s:\n ret\n" % (name, name, name)
    tail = " .size %s, .-%s" % (name, name)
    with open(name + ".s", "w") as out:
        out.write(head + "#" + "x" * (size - len(head) - len(tail) - 2) + "\n" + tail)
EOF2
[ "$(wc -c < exact.s)" -eq 2047 ] || { echo "exact.s is not 2047 bytes long"; status=1; }
"$QEL" -c small.s exact.s big.s >buffer.ta 2>buffer.err || {
  echo "qel failed on a file at the buffer's bound"; grep -v '^ *[0-9]* [0-4]|' buffer.err; status=1; }
for name in small exact big; do
  grep -q "{label=\"$name\" " buffer.ta || { echo "no function $name from the files around the buffer's bound"; status=1; }
done

# DWARF that cannot be read names the assembler file, and the run goes on.
printf 'int f(int a) { return a; }\n' >late.c
gcc -S -gdwarf-4 -o late.s late.c
"$QEL" late.s >late.ta 2>late.err
if ! grep -qxF "** Dwarf section .debug_info not read, no DWARF in $PWD/late.s" late.err; then
  echo "no message naming the file whose DWARF was not read"; cat late.err; status=1
fi
grep -q '^// End: ' late.ta || { echo "run did not end after DWARF 4"; status=1; }
exit $status
