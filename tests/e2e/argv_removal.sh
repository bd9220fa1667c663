# Which assembler files are removed, kept or refused, and the status of a
# refused removal.
source "$(dirname "$0")/lib/common.bash"

printf 'int f(void) { return 2; }\n' > foo.c

"$QEL" -S foo.c -o out.s > out 2> err
expect_eq "refused removal status" "$?" 5
expect_has "refused removal message" err "Line 0: May not unlink file out.s"
[ -e out.s ] || fail "out.s was not kept"
expect_has "fact base written" out "FACT ATTRIBUTE :"
grep -q '^// End: ' out || fail "no end line after a refused removal"
expect_eq "source still recorded" "$(source_record out | wc -l)" 1

"$QEL" -S foo.c -o out.s > out 2> err
expect_eq "existing -o file" "$?" 0
expect_lacks "existing -o file kept quietly" err "May not"
[ -e out.s ] || fail "out.s was not kept the second time"

QEL_SILENT=no "$QEL" -S -o - foo.c > out 2> err
expect_eq "-o - status" "$?" 0
expect_has "-o - refused" err "** Line 0: Can't write the assembler text of foo.c to standard output"
expect_lacks "-o - not compiled" err "/usr/bin/gcc"
expect_lacks "-o - nothing in the fact base" out ".globl"

QEL_UNLINK=no "$QEL" -c foo.c > out 2> err
expect_has "unlink no line" out "// QEL_UNLINK=no (Generated *.s files preserved)"
[ -e foo.s ] || fail "foo.s removed although QEL_UNLINK=no"

# Compiling off: the assembler file beside the source is read and kept.
QEL_SILENT=no "$QEL" --QEL_COMPILE=no -c foo.c > out 2> err
expect_eq "compile off status" "$?" 0
expect_lacks "compile off runs nothing" err "/usr/bin/gcc"
[ -e foo.s ] || fail "foo.s removed with compiling off"
expect_eq "compile off record" "$(source_record out | sed 's/^S0x[0-9a-f]* //')" \
  "{label=\"foo.c\" file=\"./foo.c\" args=(\"$T\", \"/usr/bin/gcc\", \"-c\", \"foo.c\")}"
rm -f foo.s
"$QEL" --QEL_COMPILE=no -c foo.c > out 2> err
expect_has "compile off, no file" err "Line 0: Can't open foo.s"

# Skipping: an assembler file newer than its source is read, not rebuilt.
/usr/bin/gcc -S foo.c -o foo.s && touch -d '2000-01-01' foo.c
QEL_SILENT=no QEL_SKIP=yes "$QEL" -c foo.c > out 2> err
expect_has "skip line" out "// QEL_SKIP=yes (Pre-existing *.s files used)"
expect_lacks "skip runs nothing" err "/usr/bin/gcc"
[ -e foo.s ] || fail "foo.s removed while skipping"
touch foo.c
QEL_SILENT=no QEL_SKIP=yes "$QEL" -c foo.c > out 2> err
expect_has "skip rebuilds an older file" err "/usr/bin/gcc -o foo.s"
[ -e foo.s ] || fail "an existing foo.s was removed"

finish
