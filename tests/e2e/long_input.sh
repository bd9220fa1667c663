# Long paths, long lines and commands of thousands of words: they work or
# are refused with a message, and the fact base is still written.
source "$(dirname "$0")/lib/common.bash"

printf 'int a(void) { return X4999; }\n' > a.c
long=$(head -c 100000 /dev/zero | tr '\0' p)
{
  printf '"%s" "/usr/bin/gcc" "-c" "%s.c"\n' "$T" "$long"
  printf '"%s" "/usr/bin/gcc" "-c" "%s/../a.c"\n' "$T" "$long"
  printf '%s\n' "$long"
  printf '"%s" "/usr/bin/gcc" "-c"' "$T"
  for i in $(seq 0 4999); do printf ' "-DX%d=%d"' "$i" "$i"; done
  printf ' "a.c"\n'
} > commands
"$QEL" < commands > out 2> err
# The preprocessor cannot open the long names either, so their scans give no report.
expect_eq "status" "$?" 1
expect_has "long source fails to compile" err "** Line 1: Failed to compile $long.s"
expect_has "long source not scanned" err "** Line 1: Failed to fully process $long.s"
expect_has "long line refused" err "** Line 3: Missing cwd start"
expect_lacks "5000 -D options compile" err "** Line 4: Failed to compile"
expect_has "fact base" out "FACT ATTRIBUTE :"
expect_has "long component" err "** Line 2: Failed to compile $long/../a.s"
expect_has "long component not scanned" err "** Line 2: Failed to fully process $long/../a.s"
expect_eq "5000 words recorded" "$(source_record out | tail -1 | grep -o '"-DX[0-9]*=[0-9]*"' | wc -l)" 5000

args=()
for i in $(seq 0 4999); do args+=("-DX$i=$i"); done
"$QEL" -c "${args[@]}" a.c > out 2> err
expect_eq "argv status" "$?" 0
expect_lacks "argv 5000 words" err "Failed to compile"
expect_eq "argv echo" "$(grep -c '^// -c -DX0=0 ' out)" 1

finish
