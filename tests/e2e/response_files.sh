# @file arguments are expanded as the compiler expands them, in argv and
# stdin mode (a relative name from the command's directory), before the
# command is analysed: the compile, the recorded words and the scanner's
# options are those of the expanded command.
source "$(dirname "$0")/lib/common.bash"

printf 'int r(void) { return VAL + W; }\n' > r.c
printf -- '-DVAL=3\n' > opts
printf -- "@opts '-DW=4'\n" > outer
mkdir sub
printf -- '-DVAL=5 -DW=6\n' > sub/opts
printf '#ifdef SHOWN\nint shown(void) { return 0; }\n#endif\nint broken(\n' > bad.c
printf -- '-DSHOWN\n' > scan_opts

record_args() { source_record out | grep -o 'args=(.*)'; }
head_words='"-gdwarf-3", "-gstrict-dwarf", "-femit-class-debug-always", "-fno-pie", "-S"'

"$QEL" -c @outer r.c > out 2> err
expect_eq "argv status" "$?" 0
expect_lacks "argv compiled" err "Failed to compile"
expect_eq "argv recorded words" "$(record_args)" \
  "args=(\"$T\", \"/usr/bin/gcc\", \"-o\", \"r.s\", $head_words, \"-DVAL=3\", \"-DW=4\", \"r.c\")"

printf '"%s" "/usr/bin/gcc" "-c" "@opts" "../r.c"\n' "$T/sub" | "$QEL" > out 2> err
expect_eq "stdin status" "$?" 0
expect_lacks "stdin compiled" err "Failed to compile"
expect_eq "stdin recorded words, file of the line's directory" "$(record_args)" \
  "args=(\"$T/sub\", \"/usr/bin/gcc\", \"-o\", \"../r.s\", $head_words, \"-DVAL=5\", \"-DW=6\", \"../r.c\")"

"$QEL" -c @scan_opts bad.c > out 2> err
expect_has "scanned after the failed compile" err "** Line 0: Failed to compile bad.s"
expect_has "scanner got the file's options" out '{label="shown" '

# Reading a FIFO would block, a directory would end the run: the command is
# refused.
mkfifo fifo
for file in fifo sub; do
  timeout 60 "$QEL" -c "@$file" r.c > out 2> err
  expect_eq "$file status" "$?" 1
  expect_has "$file refused" err "** Line 0: Response file $file is not an ordinary file"
  expect_eq "$file nothing compiled" "$(source_record out | wc -l)" 0
  expect_has "$file fact base" out "FACT ATTRIBUTE :"
done

finish
