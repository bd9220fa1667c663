# Standard input that cannot be read, lines that do not fit in memory and
# lines that hold a NUL byte: a message and a failing status, never a silent
# end or a crash.
source "$(dirname "$0")/lib/common.bash"

# The words after a NUL would be lost: the whole line is refused.
printf 'int kept(void) { return 0; }\n' > kept.c
printf 'int next(void) { return 0; }\n' > next.c
printf '"%s" "/usr/bin/gcc" "-c" "kept.c"\0"lost.c"\n"%s" "/usr/bin/gcc" "-c" "next.c"\n' "$T" "$T" |
  QEL_SILENT=no "$QEL" > out 2> err
expect_eq "NUL line status" "$?" 1
expect_has "NUL line message" err "** Line 1: NUL byte in the line"
expect_lacks "NUL line not compiled" err "   1: "
expect_has "next line compiled" err "   2: /usr/bin/gcc -o next.s "
expect_eq "only the next line's source" "$(source_record out | grep -c 'label="next.c"')" 1
expect_eq "one source" "$(source_record out | wc -l)" 1

"$QEL" < / > out 2> err
expect_eq "unreadable input status" "$?" 1
expect_eq "unreadable input message" "$(cat err)" "** Line 1: Can't read standard input
Is a directory"
expect_has "fact base still written" out "FACT ATTRIBUTE :"
grep -q '^// End: ' out || fail "no end line after unreadable input"

# A sanitizer build reserves more address space than any limit allows.
if ! ldd "$QEL" | grep libasan > /dev/null; then
  long_line() {  # characters inside the one quoted word
    printf '"/tmp" "gcc" "'
    head -c "$1" /dev/zero | tr '\0' x
    printf '"\n'
  }
  # The line itself cannot be held; then the line is held, but not its words.
  for case in "300000000 200000" "100000000 450000"; do
    set -- $case
    (ulimit -v "$2" && long_line "$1" | "$QEL" > out 2> err)
    expect_eq "status, $1 characters in $2 KiB" "$?" 4
    expect_eq "message, $1 characters in $2 KiB" "$(cat err)" "Out of memory
Exit code 4"
  done
fi

finish
