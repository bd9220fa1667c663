# stdin mode: recorded command lines with their line numbers, reset lines,
# refused lines, object look-up, assembler commands, the environment that
# the compiler inherits, and a compiler that cannot be started.
source "$(dirname "$0")/lib/common.bash"

printf 'int a(void) { return 0; }\n' > a.c
printf 'struct B { virtual ~B() {} static int n; }; int B::n; int b() { B x; return B::n; }\n' > b.cpp
mkdir sub
/usr/bin/gcc -S -o c.s a.c
printf 'int q(void) { return 0; }\n' > 'q"uote.c'

cat > commands <<EOF2
"$T" "/usr/bin/gcc" "-c" "a.c"
resetting
  
"$T" "/usr/bin/gcc" "-c" "a.c" "/dev/null"
"$T" "/usr/bin/gcc" "-o" "prog" "a.o"
"$T" "/usr/bin/gcc" "-T" "x" "a.c"
"$T/sub", "/usr/bin/g++" , "-c" junk "../b.cpp"
"/no/such/dir" "gcc"
"$T" "/usr/bin/as" "--64" "-o" "c.o" "c.s"
"$T" "/usr/bin/gcc" "-c" "q\\"uote.c"
"$T"
EOF2
QEL_SILENT=no "$QEL" '--QEL_IGNORE=a;so' - extra < commands > out 2> err
expect_eq "status" "$?" 0
banner_ok "banner" out
expect_eq "start lines" "$(start_lines out | tail -n +2)" "
// QEL_SILENT=no// Will not echo commands (Echoing compiler commands)
// QEL_IGNORE=a;so
// QEL_FORCE=v
// Arguments to $QEL:
// - extra"
expect_has "line 1" err "   1: /usr/bin/gcc -o a.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S a.c "
expect_has "empty line" err "** Line 3: Missing cwd start '\"' >  "
expect_lacks "/dev/null" err "   4: "
expect_has "object look-up" err "-- Line 5: Assuming a.o generated from $T/a.c"
expect_has "unknown option" err "** Line 6: Unknown compiler option '-T'"
expect_has "unquoted text" err "** Line 7: Unquoted text ignored >junk"
expect_has "line 7" err "   7: /usr/bin/g++ -o ../b.s -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S ../b.cpp "
expect_has "cwd" err "** Line 8: Can't change directory to /no/such/dir"
expect_has "missing cmd" err "** Line 11: Missing cmd '\" >\"$T'"
[ -e a.s ] && fail "a.s not removed"
[ -e b.s ] && fail "b.s not removed"
[ -e c.s ] || fail "assembler source c.s removed"
expect_eq "sources" "$(source_record out | wc -l)" 4
expect_has "record of b.cpp" out "{label=\"b.cpp\" file=\"./b.cpp\" args=(\"$T/sub\", \"/usr/bin/g++\", \"-o\", \"../b.s\", \"-gdwarf-3\", \"-gstrict-dwarf\", \"-femit-class-debug-always\", \"-fno-pie\", \"-S\", \"../b.cpp\")}"
expect_has "record of c.s" out "{label=\"c.s\" file=\"./c.s\" args=(\"$T\", \"/usr/bin/as\", \"--64\", \"-o\", \"c.o\", \"c.s\")}"
expect_has "escaped name" out "{label=\"q\\\"uote.c\" file=\"./q\\\"uote.c\" args=(\"$T\", \"/usr/bin/gcc\", \"-o\", \"q\\\"uote.s\","
# The compiler quotes the name in its file lines: unquoted, it is the source's own.
expect_has "function of the quoted source" out "label=\"q\" file=\".\" lineno=1}"

# A line beginning "reset" hides the functions gathered so far, so the second
# compile of a.c makes a second function a; every line counts in the numbers.
for middle in "resetting:2" "reses:1"; do
  printf '"%s" "/usr/bin/gcc" "-c" "a.c"\n%s\n"%s" "/usr/bin/gcc" "-c" "a.c"\n' "$T" "${middle%:*}" "$T" > reset_commands
  QEL_SILENT=no "$QEL" < reset_commands > reset_out 2> reset_err
  expect_eq "functions a after ${middle%:*}" "$(grep -c '{label="a" ' reset_out)" "${middle#*:}"
  expect_has "line 3 after ${middle%:*}" reset_err "   3: /usr/bin/gcc -o a.s "
done

# Every "contain" line names only written entities.
written=$(grep '^\$INSTANCE' out | awk '{print $2}' | sort -u)
for parent in $(grep -E '^contain [A-Z]0x' out | awk '{print $2}' | sort -u); do
  grep -qx "$parent" <<<"$written" || fail "contain names $parent without an instance line"
done

# The compiler inherits the environment unchanged.
cat > fakecc <<'EOF2'
#!/bin/sh
env > env.txt
: > "$2"
EOF2
chmod +x fakecc
printf '"%s" "%s" "-c" "e.c"\n' "$T" "$T/fakecc" > commands
printf 'int e;\n' > e.c
QEL_IGNORE='o , so' QEL_FORCE='v: c' QEL_LIFT=1 "$QEL" < commands > out 2> err
grep -qx 'QEL_IGNORE=o , so' env.txt || fail "QEL_IGNORE changed: $(grep QEL_IGNORE env.txt)"
grep -qx 'QEL_FORCE=v: c' env.txt || fail "QEL_FORCE changed: $(grep QEL_FORCE env.txt)"
grep -qx 'QEL_LIFT=1' env.txt || fail "QEL_LIFT lost"

# A compiler that cannot be started: one message, no line written twice.
printf '"%s" "/nonexistent/cc" "-c" "e.c"\n' "$T" > commands
"$QEL" < commands > out 2> err
expect_eq "execve status" "$?" 0
expect_has "execve message" err "** Line 1: Return from execve /nonexistent/cc"
expect_has "execve failed compile" err "** Line 1: Failed to compile e.s"
expect_eq "banner once" "$(grep -c '^// QEL 3.0.8' out)" 1
expect_eq "arguments once" "$(grep -c '^// Arguments to' out)" 1
expect_eq "end once" "$(grep -c '^// End: ' out)" 1

# A compiler killed by a signal takes the road of a failed compile.
printf '#!/bin/sh\nkill -9 $$\n' > killedcc && chmod +x killedcc
printf '"%s" "%s" "-c" "e.c"\n' "$T" "$T/killedcc" > commands
"$QEL" < commands > out 2> err
expect_eq "signal status" "$?" 0
expect_has "signal message" err "** Line 1: cc did not terminate normally"
expect_has "signal failed compile" err "** Line 1: Failed to compile e.s"

finish
