# Memory that runs out while assembler text is read: "Out of memory" last,
# status 4 and no crash, whatever the tables of an earlier file hold; and the
# assembler file that the compile created is removed as at a normal end.
source "$(dirname "$0")/lib/common.bash"

# A sanitizer build reserves more address space than any limit allows.
if ldd "$QEL" | grep libasan > /dev/null; then
  finish
  exit 0
fi

messages() { grep -Ev '^ *[0-9]+ [0-4]\|[0-4]\|[0-4]\|[0-4] ' "$1"; }

printf 'int tiny(void) { return 1; }\n' > small.c
python3 "$QEL_SOURCE_DIR/bench/gen_functions.py" 4000 > big.c
QEL_UNLINK=no "$QEL" -c small.c big.c > out 2> err || fail "compiling the two sources"

# Where the memory runs out depends on the limit: each limit either leaves
# enough or ends the run cleanly.
ran_out=0
for limit in 20000 24000 28000 32000 36000 40000 44000; do
  (ulimit -v "$limit" && "$QEL" -c small.s big.s > out 2> err)
  status=$?
  case $status in
    0) ;;
    4)
      ran_out=$((ran_out + 1))
      expect_eq "messages in $limit KiB" "$(messages err | tail -2)" "Out of memory
Exit code 4"
      ;;
    *) fail "status $status in $limit KiB: $(messages err | tail -3)" ;;
  esac
done
[ "$ran_out" -gt 0 ] || fail "no limit ran out of memory"
rm -f small.s big.s

# The compiler itself runs without the limit.
printf '#!/bin/bash\nulimit -Sv unlimited\nexec /usr/bin/gcc "$@"\n' > unlimited-gcc
chmod +x unlimited-gcc
for case in "big.s:-c big.c:absent" "out.s:-S big.c -o out.s:kept"; do
  IFS=: read -r assembler command kept <<<"$case"
  printf '"%s" "%s"' "$T" "$T/unlimited-gcc" > commands
  for word in $command; do printf ' "%s"' "$word" >> commands; done
  echo >> commands
  (ulimit -Sv 30000 && "$QEL" < commands > out 2> err)
  expect_eq "status, $command" "$?" 4
  expect_eq "last message, $command" "$(messages err | tail -1)" "Exit code 4"
  expect_has "out of memory, $command" err "Out of memory"
  if [ "$kept" = absent ]; then
    [ -e "$assembler" ] && fail "$assembler left behind after running out of memory"
  else
    [ -e "$assembler" ] || fail "$assembler removed although the command named it"
    expect_has "refusal, $command" err "Line 1: May not unlink file $assembler"
  fi
done

finish
