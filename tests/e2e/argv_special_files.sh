# Assembler files that are no ordinary files (a FIFO, a directory, a device)
# are refused with a message and status 1, never opened blocking nor handed
# to the compiler, and the command goes on with its next file.
source "$(dirname "$0")/lib/common.bash"

printf 'int good(void) { return 1; }\n' > good.c
/usr/bin/gcc -S good.c -o good.s
printf 'int f(void) { return 2; }\n' > off.c
cp off.c on.c
mkfifo pipe.s off.s on.s fifo.s
mkdir dir.s

# description | arguments | the refused name
while IFS='|' read -r name arguments refused; do
  # A run that blocks must end the test, not hang it.
  QEL_SILENT=no timeout 60 "$QEL" $arguments good.s > out 2> err
  expect_eq "$name: status" "$?" 1
  expect_has "$name: message" err "Line 0: $refused is not an ordinary file"
  expect_lacks "$name: no compile" err "/usr/bin/gcc -o $refused "
  expect_has "$name: next file read" out '{label="good" '
done <<'EOF2'
FIFO operand|-c pipe.s|pipe.s
directory operand|-c dir.s|dir.s
FIFO beside the source, compiling off|--QEL_COMPILE=no -c off.c|off.s
FIFO beside the source|-c on.c|on.s
FIFO as the -o file|-S -o fifo.s on.c|fifo.s
device as the -o file|-S -o /dev/null on.c|/dev/null
EOF2

finish
