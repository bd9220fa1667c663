# Standard input that cannot be read, and lines that do not fit in memory:
# a message and a failing status, never a silent end or a crash.
source "$(dirname "$0")/lib/common.bash"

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
