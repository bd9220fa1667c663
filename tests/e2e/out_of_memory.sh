# Memory that runs out while assembler text is read: "Out of memory" last,
# status 4 and no crash, whatever the tables of an earlier file hold.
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

finish
