# scripts/example.sh shows qel's messages whatever qel's status, and then
# ends with that status. It runs in a copy of the project's layout whose
# set-up and build steps do nothing, with the built qel in place.
source "$(dirname "$0")/lib/common.bash"

mkdir -p top/scripts top/build/src top/examples
cp "$QEL_SOURCE_DIR/scripts/example.sh" top/scripts/
printf '#!/bin/sh\n' > top/scripts/setup.sh
cp top/scripts/setup.sh top/scripts/build.sh
chmod +x top/scripts/*.sh
ln -s "$QEL" top/build/src/qel
printf 'int a(void) { return 0; }\n' > top/examples/a.c

# commands | status | a message shown
while IFS='|' read -r commands status message; do
  printf '%b' "$commands" > top/examples/commands.txt
  QEL_IGNORE= bash top/scripts/example.sh > shown 2>&1
  expect_eq "status, $message" "$?" "$status"
  expect_has "message shown, $message" shown "$message"
  expect_has "where the output is, $message" shown "The fact base of the example is in $T/top/out/example.ta"
done <<'EOF2'
"@EXAMPLE@" "/usr/bin/gcc" "-c" "a.c"\n"@EXAMPLE@" "/usr/bin/gcc" "-c" "b.x"\n|0|** Line 2: Unknown suffix b.x
"@EXAMPLE@" "/usr/bin/gcc" "-c" "a.c"\n"@EXAMPLE@" "/usr/bin/gcc" "-o" "prog" "missing.o"\n|1|** Line 2: Failed to fully process missing.o
EOF2

finish
