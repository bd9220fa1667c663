# A source whose compile fails is scanned instead, in argv and in stdin mode:
# its functions and calls, with their lines, are those of GCC's call graph of
# the same source with its error mended, the scan sees the command's include
# and define options, each function lies in the file that defines it, and a
# scan that the preprocessor cut short fails the run.
source "$(dirname "$0")/lib/common.bash"

mkdir inc mended
printf 'int helper(int);\n' > inc/helper.h
cat > bad.c <<'EOF'
#include "helper.h"
static int twice(int x)
{
  return helper(x) * 2;
}
#ifdef USE_EXTRA
int extra(void)
{
  return twice(3);
}
#endif
int broken(int x)
{
  int y = x + ;
  return twice(y) + helper(y);
}
int main(void)
{
  return broken(1) + twice(2) + broken(3);
}
EOF
sed 's/x + ;/x + 1;/' bad.c > mended/bad.c
(cd mended && gcc -c -I../inc -DUSE_EXTRA -fcallgraph-info bad.c) || fail "mended source does not compile"

check() {  # name
  expect_has "$1: compiler diagnostics" err "bad.c:14:15: error: expected expression before"
  python3 "$QEL_TESTS/e2e/report_facts.py" scan out mended/bad.ci > problems || fail "$1: $(head -5 problems)"
  python3 "$QEL_TESTS/ta_check.py" out > faults || fail "$1 structure: $(head -5 faults)"
}

"$QEL" -c -Iinc -DUSE_EXTRA bad.c > out 2> err
expect_eq "argv status" "$?" 0
expect_has "argv failed compile" err "** Line 0: Failed to compile bad.s"
check argv

printf '"%s" "/usr/bin/gcc" "-c" "-I" "inc" "-DUSE_EXTRA" "bad.c"\n' "$T" | "$QEL" > out 2> err
expect_eq "stdin status" "$?" 0
expect_has "stdin failed compile" err "** Line 1: Failed to compile bad.s"
check stdin

# Without the define the scan leaves out what the preprocessor drops.
"$QEL" -c -Iinc bad.c > out 2> err
expect_lacks "no extra without its define" out 'label="extra"'

# A function lies in the file that defines it, a header or the source, and
# its calls in the same file.
printf 'static inline int hinl(int x) { return x + 1; }\n' > h2.h
printf '#include "h2.h"\nint use(int a)\n{\n  return hinl(a) + ;\n}\n' > bad2.c
"$QEL" -c bad2.c > out 2> err
expect_has "function of the source" out '{label="use" file="'"$T"'/bad2.c" lineno=2}'
expect_has "function of the header" out '{label="hinl" file="'"$T"'/h2.h" lineno=1}'
expect_has "call in the source" out ') {file="'"$T"'/bad2.c" lineno=4 freq=1}'

# A missing header stops the preprocessor: the scan keeps the function before
# it, and the run fails with a message naming the source.
printf 'int first(void) { return 1; }\n#include "missing.h"\nint second(void) { return 2; }\n' > cut.c
"$QEL" -c cut.c > out 2> err
expect_eq "cut-short scan status" "$?" 1
expect_has "cut-short scan message" err "** Line 0: Failed to preprocess cut.c"
expect_has "function before the header" out '{label="first" file="'"$T"'/cut.c" lineno=1}'
expect_lacks "no function after the header" out 'label="second"'

finish
