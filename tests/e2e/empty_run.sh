# The whole document of a run without commands, and the schema of several
# settings from options and from the environment.
source "$(dirname "$0")/lib/common.bash"
F=$QEL_FIXTURES/ta

"$QEL" < /dev/null > out 2> err
expect_eq "status" "$?" 0
expect_eq "no messages" "$(cat err)" ""
banner_ok "banner" out
# The banner and the end line carry times: they are matched as patterns and
# stand as "BANNER" and "END" in the exact comparison.
{
  echo BANNER
  printf '\n// QEL_IGNORE=a;o;so\n// QEL_FORCE=v\n// Arguments to %s:\n//\n\n' "$QEL"
  cat "$F/schema_all_variables.txt"
  printf '\n\nFACT ATTRIBUTE :\n\n\nEND\n \n'
} > expected
tail -2 out | head -1 | grep -Eq '^// End: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9:]{8} [0-9]{4}$' ||
  fail "end line: $(tail -2 out | head -1)"
{ echo BANNER; tail -n +2 out | head -n -2; echo END; tail -1 out; } > got
cmp -s expected got || { fail "document"; diff expected got >&2; }

schema() { sed -n '/^SCHEME TUPLE :$/,/^FACT TUPLE :$/p' out; }
"$QEL" --QEL_FORCE= < /dev/null > out
expect_eq "global variables" "$(schema)" "$(cat "$F/schema_global_variables.txt")"
QEL_IGNORE='F;V' QEL_FORCE= "$QEL" < /dev/null > out
expect_eq "no variables, no calls" "$(schema)" "$(cat "$F/schema_no_variables_no_calls.txt")"
QEL_IGNORE=Functions "$QEL" --QEL_FORCE=VP - < /dev/null > out
expect_eq "parameters, no calls" "$(schema)" "$(cat "$F/schema_parameters_no_calls.txt")"
"$QEL" --QEL_IGNORE=vn --QEL_FORCE=o < /dev/null > out
expect_eq "ignore VN" "$(schema)" "$(cat "$F/schema_all_variables.txt")"

finish
