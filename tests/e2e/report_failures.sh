# A build in stdin mode with corrupt objects (random bytes, a truncated one,
# one whose symbol table cannot be read, so that the reader's fatal end comes)
# and a failed compile among good commands: the fact base holds every fact of
# the good commands exactly as the build without the bad files gives, the
# status is 1, and each bad file is named on standard error. The same for an
# archive with a member of that kind.
source "$(dirname "$0")/lib/common.bash"

printf 'int util_add(int a, int b) { return a + b; }\nint util_scale(int a) { return util_add(a, a); }\n' > util.c
printf 'int util_scale(int);\nint main(void) { return util_scale(2); }\n' > app.c
printf 'int tail_end(void) { return 1; }\n' > tail.c
printf 'int l1_b(int x) { return x; }\nint l2_c(int);\n' > lib1.c
printf 'int l1_a(int x) { return l1_b(x) + l2_c(x) + l1_b(1); }\n' >> lib1.c
printf 'int l1_b(int);\nint l2_c(int x) { return l1_b(x) * 2; }\n' > lib2.c
printf 'int util_add(int, int);\nint bad_sum(int x) { int y = x + ; return util_add(y, 1); }\n' > bad.c
gcc -m32 -g -c lib1.c -o l1.o && gcc -m32 -g -c lib2.c -o l2.o && ar rc libl.a l1.o l2.o || fail "build the objects"
python3 -c 'import random, sys; random.seed(7); sys.stdout.buffer.write(random.randbytes(4096))' > random.o
head -c 700 l1.o > truncated.o
cp l1.o symtab.o && python3 "$QEL_TESTS/e2e/elf_patch.py" symtab.o size .symtab 0x7ffffff0

# commands FILE-OF-LINE-2 FILE-IN-LINE-4 FILE-OF-LINE-5 FILE-IN-LINE-6: the
# build, with a bad file in each slot or nothing.
commands() {
  printf '"%s" "/usr/bin/gcc" "-c" "util.c"\n' "$T"
  printf '"%s" "/usr/bin/gcc" "-o" "prog" %s\n' "$T" "$1"
  printf '"%s" "/usr/bin/gcc" "-c" "app.c"\n' "$T"
  printf '"%s" "/usr/bin/gcc" "-m32" "-o" "p32" "l1.o" %s "l2.o"\n' "$T" "$2"
  printf '"%s" "/usr/bin/gcc" "-c" %s\n' "$T" "$3"
  printf '"%s" "/usr/bin/gcc" "-o" "p2" %s "libl.a"\n' "$T" "$4"
  printf '"%s" "/usr/bin/gcc" "-c" "tail.c"\n' "$T"
}

commands "" "" "" "" | "$QEL" --QEL_IGNORE= > good.ta 2> good.err
expect_eq "good build status" "$?" 0
expect_eq "good build messages" "$(grep -c '^\*\*' good.err)" 0
commands '"random.o"' '"truncated.o"' '"bad.c"' '"symtab.o"' | "$QEL" --QEL_IGNORE= > bad.ta 2> bad.err
expect_eq "bad build status" "$?" 1

expect_eq "each bad file failed" "$(grep '^\*\*' bad.err)" "** Line 2: Failed to fully process random.o
** Line 4: Failed to fully process truncated.o
** Line 5: Failed to compile bad.s
** Line 6: Failed to fully process symtab.o"
expect_has "reader on random bytes" bad.err "$QEL: random.o: file format not recognized"
expect_has "reader on a truncated object" bad.err "$QEL: truncated.o: file format not recognized"
expect_has "compiler on the failed source" bad.err "bad.c:2:34: error: expected expression before"
expect_has "reader's fatal end" bad.err "$QEL: symtab.o: file truncated"

facts="python3 $QEL_TESTS/e2e/report_facts.py canonical"
$facts good.ta | LC_ALL=C sort > good.facts
$facts bad.ta | LC_ALL=C sort > bad.facts
# Every good fact stands in the bad build, as often as in the good one; what
# the bad build adds belongs to the bad files: the source that the corrupt
# symbol table left, and the scanned source's function and call.
missing=$(LC_ALL=C comm -23 good.facts bad.facts)
expect_eq "good facts kept" "$missing" ""
added=$(LC_ALL=C comm -13 good.facts bad.facts)
expect_eq "only facts of the bad files added" "$(grep -vE 'symtab\.o|bad\.c|bad_sum' <<< "$added")" ""
expect_has "the scanned function" bad.ta '{label="bad_sum" file="'"$T"'/bad.c" lineno=2}'
grep -q 'l2_c' good.facts || fail "no facts of the archive in the good build"
python3 "$QEL_TESTS/ta_check.py" bad.ta > faults || fail "structure: $(head -5 faults)"

# The fatal end inside an archive member ends that member only: the facts of
# the members after it stay as the archive without it gives them.
ar rcS lib.a l1.o l2.o
"$QEL" --QEL_IGNORE= lib.a > good.ta 2> good.err
rm lib.a && ar rcS lib.a l1.o symtab.o l2.o
"$QEL" --QEL_IGNORE= lib.a > bad.ta 2> bad.err
expect_eq "fatal member status" "$?" 1
expect_has "fatal member named" bad.err "$QEL: symtab.o: file truncated"
expect_has "fatal member's archive failed" bad.err "** Line 0: Failed to fully process lib.a"
$facts good.ta | LC_ALL=C sort > good.facts
$facts bad.ta | LC_ALL=C sort > bad.facts
expect_eq "facts of the other members kept" "$(LC_ALL=C comm -23 good.facts bad.facts)" ""
expect_eq "only the fatal member added" "$(LC_ALL=C comm -13 good.facts bad.facts | grep -v 'symtab\.o')" ""
grep -q 'l2_c' bad.facts || fail "no facts of the member after the fatal one"

# A corrupt object (found by fuzzing) whose compressed section claims 8 GB:
# under a limit on the address space the buffer cannot be had, which is an
# error of that section, and the run goes on with the next file. A sanitizer
# build reserves more address space than the limit allows.
if ! ldd "$QEL" | grep libasan > /dev/null; then
  cp "$QEL_FIXTURES/qelo/huge_section.o" .
  (ulimit -v 2000000; "$QEL" --QEL_IGNORE= huge_section.o l2.o > huge.ta 2> huge.err)
  expect_eq "huge section status" "$?" 1
  expect_has "huge section refused" huge.err "$QEL: huge_section.o: section .debug_aranges: memory exhausted"
  expect_has "the next file read" huge.ta '{label="l2_c" '
fi

finish
