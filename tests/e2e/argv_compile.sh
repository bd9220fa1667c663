# argv mode with the real compilers: the start lines, the compile vector,
# the recorded words, the removal of the generated assembler file.
source "$(dirname "$0")/lib/common.bash"

printf 'int x;\nint f(int a) { return a + x; }\n' > foo.c
printf 'int g(void) { return 1; }\n' > b.c
mkdir inc && printf '#define N 3\n' > inc/n.h
printf '#include "n.h"\nstruct K { virtual int v() { return N; } };\nint h() { K k; return k.v(); }\n' > foo.cpp
printf 'int main(void) { for (int i = 0; i < 1; ++i) {} return 0; }\n' > dialect.c
printf '#define R 1\n\t.text\n' > pre.S

QEL_SILENT=no "$QEL" -c foo.c > out 2> err
expect_eq "status" "$?" 0
banner_ok "banner" out
expect_eq "start lines" "$(start_lines out | tail -n +2)" "
// QEL_SILENT=no// Will not echo commands (Echoing compiler commands)
// QEL_IGNORE=a;o;so
// QEL_FORCE=v
// Arguments to $QEL:
// -c foo.c"
expect_has "compile vector" err "   0: /usr/bin/gcc -o foo.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S foo.c "
[ -e foo.s ] && fail "foo.s was not removed"
expect_eq "source record" "$(source_record out | sed 's/^S0x[0-9a-f]* //')" \
  "{label=\"foo.c\" file=\"./foo.c\" args=(\"$T\", \"/usr/bin/gcc\", \"-o\", \"foo.s\", \"-gdwarf-3\", \"-gstrict-dwarf\", \"-femit-class-debug-always\", \"-fno-pie\", \"-S\", \"foo.c\")}"
expect_has "directory record" out "{label=\"$T\" file=\"$T\"}"
expect_eq "end" "$(tail -3 out | head -1)" ""
tail -2 out | head -1 | grep -Eq '^// End: [A-Z][a-z]{2} .* [0-9]{4}$' || fail "end line: $(tail -2 out | head -1)"
expect_eq "last line" "$(tail -1 out)" " "

QEL_SILENT=no "$QEL" -c foo.c b.c > out 2> err
expect_has "first of two" err "   0: /usr/bin/gcc -o foo.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S foo.c "
expect_has "second of two" err "   0: /usr/bin/gcc -o b.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S b.c "
expect_eq "two sources" "$(source_record out | wc -l)" 2

QEL_SILENT=no "$QEL" -c -Dx -I inc foo.cpp > out 2> err
expect_eq "C++ status" "$?" 0
expect_has "C++ vector" err "   0: /usr/bin/g++ -o foo.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S -Dx -I inc foo.cpp "
[ -e foo.s ] && fail "foo.s of foo.cpp was not removed"

QEL_SILENT=no "$QEL" -E foo.c > out 2> err
expect_lacks "-E passes C over" err "/usr/bin/gcc"
expect_eq "-E no source" "$(source_record out | wc -l)" 0
QEL_SILENT=no "$QEL" -E pre.S > out 2> err
expect_has "-E on .S" err "   0: /usr/bin/gcc -o pre.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -E pre.S "
[ -e pre.s ] && fail "pre.s was not removed"

# Values of dropped options are not files; dialect and code-model options.
QEL_SILENT=no "$QEL" -o x.o -c -MD -MF foo.d -MT t -L lib -l m -std=c99 -flto -fPIE -fpie -fpic -O2 dialect.c > out 2> err
expect_eq "options status" "$?" 0
expect_lacks "value word as file" err "Unknown suffix"
expect_has "kept -std" err "   0: /usr/bin/gcc -o dialect.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S -std=c99 dialect.c "
expect_lacks "failed" err "Failed to compile"

QEL_SILENT=no "$QEL" -c foo.c -o > out 2> err
expect_eq "missing value" "$(grep -v '^\*\* Line' err)" "** lineno 0: Can't scan args for /usr/bin/gcc"
expect_lacks "nothing compiled" err "/usr/bin/gcc -o"

"$QEL" -c dir.d/x > out 2> err
expect_has "unknown suffix" err "** Line 0: Unknown suffix dir.d/x"

# A line end inside an echoed word, of the program's path or of an argument,
# must not end the comment line.
ln -s "$QEL" "q
el"
"./q
el" -c "x
y.d" > out 2> err
expect_eq "line ends echoed" "$(start_lines out | tail -2)" "// Arguments to ./q?el:
// -c x?y.d"
expect_eq "no start line outside a comment" "$(start_lines out | grep -cv -e '^//' -e '^$')" 0

printf 'int broken(\n' > bad.c
"$QEL" -DX -c bad.c > out 2> err
expect_has "failed compile" err "** Line 0: Failed to compile bad.s"
expect_eq "only the scanned source for a failed compile" "$(source_record out | sed 's/^S[^ ]* //')" \
  '{label="bad.c" file="./bad.c"}'
expect_lacks "failed compile scanned in full" err "Failed to fully process"

# Every object word reaches the object-file reader; an empty or missing one
# gives no complete report.
: > x.o
"$QEL" --QEL_IGNORE= -c x.o prog lib.a libq.so > out 2> err
expect_eq "objects status" "$?" 1
expect_eq "objects not fully processed" "$(cat err)" "** Line 0: Failed to fully process x.o
$QEL: 'prog': No such file
** Line 0: Failed to fully process prog
$QEL: 'lib.a': No such file
** Line 0: Failed to fully process lib.a
$QEL: 'libq.so': No such file
** Line 0: Failed to fully process libq.so"

finish
