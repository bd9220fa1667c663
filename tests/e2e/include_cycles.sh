# No two units of src/ include each other, directly or through others; and
# the script that checks it still sees a cycle where there is one.
source "$(dirname "$0")/lib/common.bash"
SCRIPT=$QEL_SOURCE_DIR/scripts/include_cycles.py

python3 "$SCRIPT" "$QEL_SOURCE_DIR/src" > report 2>&1
expect_eq "status on src" "$?" 0
expect_eq "report on src" "$(cat report)" "no include cycles"

mkdir -p tree
printf '#include "b.h"\n' > tree/a.h
printf '#include "c.h"\n' > tree/b.h
printf '#include "a.h"\n' > tree/c.h
python3 "$SCRIPT" tree > report 2>&1
expect_eq "status on a cycle" "$?" 1
expect_has "the cycle's units" report "units that include each other: a b c"

finish
