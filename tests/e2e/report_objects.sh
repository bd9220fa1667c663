# Objects, an archive and a shared object named on a command reach the fact
# base through the object-file reader: 32-bit code gives the functions that
# nm lists as defined code and the calls of objdump's listing, 64-bit code
# only its source, a shared object the sources of its line information, and
# names that hold a line end stay one name.
source "$(dirname "$0")/lib/common.bash"
facts="python3 $QEL_TESTS/e2e/report_facts.py"

cat > a.c <<'EOF'
/* Calls within the file, to another file and through a pointer. */
int b_twice(int);
static int square(int x) { return x * x; }
int (*pick)(int) = square;
int a_sum(int x)
{
  return square(x) + square(x + 1) + b_twice(x) + pick(x);
}
EOF
cat > b.c <<'EOF'
int a_sum(int);
extern void sink(int);
int b_twice(int x) { return 2 * x; }
int b_loop(int n)
{
  int total = 0;
  for (int i = 0; i < n; ++i)
    total += a_sum(i);
  sink(total);
  return b_twice(total);
}
EOF
gcc -m32 -g -c a.c b.c && ar rc lib.a a.o b.o || fail "build the objects"
# Calls of static functions that the assembler relocates against their
# section's symbol: from main in .text.startup, and every call once each
# function has a section of its own.
gcc -m32 -O2 -fno-pie -c "$QEL_FIXTURES/qelo/sections.c" -o sections.o &&
  gcc -m32 -O2 -ffunction-sections -c "$QEL_FIXTURES/qelo/sections.c" -o function_sections.o ||
  fail "build the objects of sections.c"

# Each object or set of objects, then the archive: each run against the
# tools on the same files.
for files in "sections.o" "function_sections.o" "a.o b.o" "lib.a"; do
  # shellcheck disable=SC2086
  "$QEL" --QEL_IGNORE= $files > out 2> err
  expect_eq "status ($files)" "$?" 0
  expect_eq "messages ($files)" "$(cat err)" ""
  # shellcheck disable=SC2086
  nm $files > nm.txt && objdump -drt $files > objdump.txt
  $facts objects out nm.txt objdump.txt > problems || fail "facts of $files: $(head -5 problems)"
  python3 "$QEL_TESTS/ta_check.py" out > faults || fail "structure ($files): $(head -5 faults)"
done
expect_eq "one archive" "$(grep -c '^\$INSTANCE A' out)" 1
expect_eq "two sources under it" \
  "$(grep -E '^S0x[0-9a-f]+ \{' out | sed 's/^S[^ ]* //' | sort)" \
  '{label="a.o" file="./a.o"}
{label="b.o" file="./b.o"}'
archive=$(grep -E '^\$INSTANCE A' out | cut -d' ' -f2)
expect_eq "members contained by the archive" "$(grep -c "^contain $archive S" out)" 2

# Without calls a report's calls are read (the callee b_twice is known) but
# not written.
"$QEL" --QEL_IGNORE=F a.o > out 2> err
expect_has "callee read with F" out '{label="b_twice" }'
expect_lacks "no call written with F" out 'freq='

# x86-64 code: the source, and no function or call.
gcc -m64 -g -c a.c -o a64.o
"$QEL" --QEL_IGNORE= a64.o > out 2> err
expect_eq "64-bit status" "$?" 0
expect_eq "64-bit source" "$(grep -c '^\$INSTANCE S' out)" 1
expect_eq "64-bit functions" "$(grep -c '^\$INSTANCE F' out)" 0
expect_eq "64-bit calls" "$(grep -cE '^\(C[A-Z]+ ' out)" 0

# A linked 32-bit shared object: its first code section is .init, so every
# source of its line information becomes a source under it.
shared=""
for candidate in /usr/lib32/libubsan.so.1 /usr/lib32/libasan.so.8; do
  [ -e "$candidate" ] && shared=$candidate && break
done
if [ -z "$shared" ]; then
  fail "no 32-bit shared object with line information in /usr/lib32"
else
  ln -s "$shared" shared.so
  "$QEL" --QEL_IGNORE= shared.so > out 2> err
  expect_eq "shared object status" "$?" 0
  objdump -dl shared.so > lines.txt && readelf -sW shared.so > symbols.txt
  $facts sources out lines.txt symbols.txt > problems || fail "sources of $shared: $(head -5 problems)"
fi

# Line feeds and carriage returns in symbol, section, member and file names:
# '?' in their place, in qelo's lines and in the fact base, and never a line
# of their own.
objcopy --redefine-sym b_twice=$'b_twice\nFile injected.c' --redefine-sym sink=$'sink\nCalls injected' \
  --redefine-sym b_loop=$'b_loop\r' --redefine-sym a_sum=$'a_\rsum' --rename-section .text=$'.te\nxt' b.o odd.o
printf 'int lone(void) { return 0; }\n' > $'line\nend.c'
gcc -m32 -g -c $'line\nend.c' -o $'o\nbject.o'
cp a.o $'carriage\rreturn.o' && ar rc cr.a $'carriage\rreturn.o'
"$QELO" odd.o $'o\nbject.o' cr.a > report.txt
expect_eq "one File line per object" "$(grep '^File ' report.txt)" "File odd.o
File o?bject.o
File carriage?return.o"
expect_eq "no carriage return" "$(grep -c $'\r' report.txt)" 0
expect_has "symbol header with a carriage return" report.txt " <b_loop?>:"
expect_has "callee with a carriage return" report.txt " <a_?sum>"
expect_eq "no injected line" "$(grep -c '^Calls ' report.txt)" 0
expect_has "section name" report.txt "Disassembly of section .te?xt"
expect_has "symbol header" report.txt " <b_twice?File injected.c>:"
expect_has "source name" report.txt "Source $T/line?end.c"
cp $'o\nbject.o' object.o
"$QEL" --QEL_IGNORE= odd.o object.o cr.a > out 2> err
expect_eq "odd names status" "$?" 0
expect_eq "odd names sources" "$(grep -c '^\$INSTANCE S' out)" 3
expect_eq "no carriage return in the fact base" "$(grep -c $'\r' out)" 0
expect_has "member named with '?'" out '{label="carriage?return.o" file="./carriage?return.o"}'
expect_has "caller named with '?'" out '{label="b_loop?" file="'
expect_has "function named with '?'" out '{label="b_twice?File injected.c" file="'
expect_has "callee named with '?'" out '{label="sink?Calls injected" }'
expect_has "file named with '?'" out "{label=\"lone\" file=\"$T/line?end.c\" lineno=1}"

finish
