# Line ends in the values of the document: sources named with a line feed
# and a carriage return in argv mode, and setting texts that hold them (one
# of them trying to inject an instance line and a second section), are
# written with '?' for each, so that every comment line, record and argument
# word stays one line.
source "$(dirname "$0")/lib/common.bash"

printf 'int f(void) { return 1; }\nint g(void) { return f(); }\n' > $'line\nend.c'
printf 'int h(void) { return 2; }\n' > $'car\rriage.c'
"$QEL" -c $'line\nend.c' $'car\rriage.c' $'--QEL_IGNORE=zz\n$INSTANCE Xinjected Y\nFACT TUPLE :' \
  $'--QEL_COMPILE=yes\nX' $'--QEL_SILENT=s\rX' $'--QEL_UNLINK=u\nX' $'--QEL_SKIP=k\r\nX' $'--QEL_FORCE=v\rX' \
  > out 2> err
expect_eq "status" "$?" 0
banner_ok "banner" out
expect_eq "start lines" "$(start_lines out | tail -n +2)" "
// QEL_COMPILE=yes?X// Will not compile source code (Extract by compiling source code to assembler)
// QEL_SILENT=s?X// Will not echo commands (Compiler commands not shown)
// QEL_UNLINK=u?X (Generated *.s files removed)
// QEL_SKIP=k??X (Pre-existing *.s files ignored)
// QEL_IGNORE=zz?\$INSTANCE Xinjected Y?FACT TUPLE :
// QEL_FORCE=v?X
// Arguments to $QEL:
// -c line?end.c car?riage.c"
expect_eq "sections" "$(grep -cE '^(SCHEME|FACT) (TUPLE|ATTRIBUTE) :$' out)" 4
expect_eq "carriage returns" "$(grep -c $'\r' out)" 0
expect_eq "source records" "$(source_record out | sed 's/^S0x[0-9a-f]* //')" \
  "{label=\"line?end.c\" file=\"./line?end.c\" args=(\"$T\", \"/usr/bin/gcc\", \"-o\", \"line?end.s\", \"-gdwarf-3\", \"-gstrict-dwarf\", \"-femit-class-debug-always\", \"-fno-pie\", \"-S\", \"line?end.c\")}
{label=\"car?riage.c\" file=\"./car?riage.c\" args=(\"$T\", \"/usr/bin/gcc\", \"-o\", \"car?riage.s\", \"-gdwarf-3\", \"-gstrict-dwarf\", \"-femit-class-debug-always\", \"-fno-pie\", \"-S\", \"car?riage.c\")}"
expect_eq "relations" "$(python3 "$QEL_TESTS/e2e/relations.py" out)" "CGF g f"
python3 "$QEL_TESTS/ta_check.py" out > faults || fail "structure: $(head -5 faults)"
finish
