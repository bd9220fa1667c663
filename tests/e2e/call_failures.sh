# System calls around the compiler that fail, made to fail inside qel alone by
# a preloaded library: a failed fork ends the run with status 2 and a failed
# wait with status 3, the generated file removed; a generated file that
# cannot be removed is named with the system's error and the run goes on.
source "$(dirname "$0")/lib/common.bash"
: "${QEL_FAIL_CALLS:?QEL_FAIL_CALLS must name the library that makes calls fail}"

printf 'int a(void) { return 1; }\n' > a.c
printf 'int b(void) { return 2; }\n' > b.c
# Each row: the call, the status, the message and the system's error after it.
while IFS='|' read -r call status message reason; do
  rm -f a.s b.s
  # The library comes before the sanitizer's runtime in the list of libraries.
  LD_PRELOAD=$QEL_FAIL_CALLS FAIL_CALL=$call ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$QEL" -c a.c b.c > out 2> err
  expect_eq "$call: status" "$?" "$status"
  expect_eq "$call: message" "$(grep -x -F -A1 -- "$message" err)" "$message
$reason"
  if [ "$status" -ne 0 ]; then
    expect_eq "$call: last message" "$(tail -n 1 err)" "Exit code $status"
    [ -e a.s ] && fail "$call: a.s left behind"
  else
    expect_has "$call: the next file" err "Line 0: Can't delete b.s"
    [ -e a.s ] && [ -e b.s ] || fail "$call: a generated file is gone"
    expect_eq "$call: both functions" "$(grep -c -e '{label="a" ' -e '{label="b" ' out)" 2
  fi
done <<'EOF2'
fork|2|** Line 0: Fork to cc failed|Resource temporarily unavailable
waitpid|3|** Line 0: Wait for cc failed|No child processes
unlink|0|Line 0: Can't delete a.s|Permission denied
EOF2
finish
