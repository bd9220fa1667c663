#!/usr/bin/env bash
# Sets up, builds, and runs qel in stdin mode on the example project under
# examples/, leaving the fact base in out/example.ta.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build"
mkdir -p "$top/out"
# The recorded commands name their directory by a placeholder, so that the
# example works from any clone. The messages matter most when qel fails: its
# status is passed on after they are shown.
status=0
sed "s|@EXAMPLE@|$top/examples|g" "$top/examples/commands.txt" |
  "$top/build/src/qel" > "$top/out/example.ta" 2> "$top/out/example.err" || status=$?
# Standard error carries the trace of every statement read; the messages are
# the lines of another form.
grep -Ev '^ *[0-9]+ [0-4]\|[0-4]\|[0-4]\|[0-4] ' "$top/out/example.err" || true
echo "The fact base of the example is in $top/out/example.ta, standard error in $top/out/example.err"
exit "$status"
