#!/usr/bin/env bash
# The failure cases of qelo: exact standard output, standard error and exit
# status for each, and (outside sanitizer builds) most of them under
# valgrind, which must find no invalid or uninitialised read and no lost
# block (a fatal end leaves its blocks reachable).
set -uo pipefail
: "${QELO:?}" "${QEL_FIXTURES:?}"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
patch=$here/elf_patch.py
failures=0

# case NAME STATUS STDOUT STDERR ARGS...: runs qelo on ARGS and compares.
case_() {
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  "$QELO" "$@" > out.txt 2> err.txt
  local got=$?
  # Each text is compared whole, its last line end included.
  [ -z "$out" ] || out+=$'\n'
  [ -z "$err" ] || err+=$'\n'
  if [ "$got" != "$status" ] || ! cmp -s <(printf '%s' "$out") out.txt || ! cmp -s <(printf '%s' "$err") err.txt; then
    echo "FAIL $name: status $got (want $status)"
    diff <(printf '%s' "$out") out.txt | head -10
    diff <(printf '%s' "$err") err.txt | head -10
    failures=$((failures + 1))
  fi
}

gcc -m32 -O2 -c "$QEL_FIXTURES/qelo/calls.c" -o calls.o
report=$("$QELO" calls.o)
echo "plain text" > text.txt
echo "not an object" > README
: > empty.o
mkdir dir
ar rc mixed.a calls.o README
cp calls.o arm.o && python3 "$patch" arm.o machine 0xb7
head -c 700 calls.o > truncated.o
cp calls.o section.o && python3 "$patch" section.o size .text 0x7fffffff
cp calls.o contents.o && python3 "$patch" contents.o offset .text 0x7ffffff0
cp calls.o symtab.o && python3 "$patch" symtab.o size .symtab 0x7ffffff0
cp calls.o relocs.o && python3 "$patch" relocs.o size .rel.text 0x7ffffff0
ar rcS fatal.a symtab.o calls.o

case_ "no argument" 0 "" ""
case_ "missing path" 0 "" "$QELO: 'missing.o': No such file" missing.o
case_ "option word is a path" 0 "" "$QELO: '-h': No such file" -h
case_ "directory" 0 "" "$QELO: Warning: 'dir' is not an ordinary file" dir
case_ "empty file" 0 "" "" empty.o
case_ "text file then object" 1 "End of report
$report" "$QELO: text.txt: file format not recognized" text.txt calls.o
case_ "archive with a non-object member" 1 "Archive mixed.a
${report%End of report}End of report" "$QELO: README: file format not recognized" mixed.a
case_ "unknown architecture" 1 "
File arm.o
Format elf32-little
End of report" "$QELO: Can't disassemble for architecture UNKNOWN!
" arm.o
case_ "truncated object" 1 "End of report" "$QELO: truncated.o: file format not recognized" truncated.o
thunk=".text.__x86.get_pc_thunk.bx"
# A section larger than the file, and one whose contents lie beyond its end:
# an error of that section alone.
for bad in section contents; do
  case_ "unreadable section ($bad.o)" 1 "
File $bad.o
Format elf32-i386
Disassembly of section $thunk

Source calls.c
00000000 <__x86.get_pc_thunk.bx>:
00000000:	8b 1c 24             	mov    (%esp),%ebx
00000003:	c3                   	ret
End of report" "BFD: warning: $bad.o has a section extending past end of file
$QELO: $bad.o: section .text: file truncated" $bad.o
done
case_ "corrupted symbol-table size ends the run" 1 "
File symtab.o
Format elf32-i386" "BFD: warning: symtab.o has a section extending past end of file
$QELO: symtab.o: file truncated" symtab.o calls.o
case_ "corrupted relocation size ends the run" 1 "
File relocs.o
Format elf32-i386" "BFD: warning: relocs.o has a section extending past end of file
$QELO: relocs.o: file truncated" relocs.o calls.o
# qelo has no later file to go on with: inside an archive too, the fatal end
# ends the run.
case_ "corrupted symbol table in an archive member ends the run" 1 "Archive fatal.a

File symtab.o
Format elf32-i386" "BFD: warning: fatal.a(symtab.o) has a section extending past end of file
$QELO: symtab.o: file truncated" fatal.a calls.o
case_ "the error status stays after a later good path" 1 "End of report
$report
$report" "$QELO: text.txt: file format not recognized" text.txt calls.o calls.o

# A corrupt object (found by fuzzing) of whose relocations libbfd reports one
# by a number written "%zu": this machine's libbfd cannot print that itself
# and would end the process as an internal error. The message is printed,
# and the relocations' fatal end follows as for any unreadable table.
cp "$QEL_FIXTURES/qelo/bad_reloc_message.o" .
"$QELO" bad_reloc_message.o > out.txt 2> err.txt
got=$?
if [ "$got" != 1 ] || grep -q 'internal error' err.txt ||
   ! grep -q '^BFD: bad_reloc_message.o(): relocation 2 has invalid symbol index 134217728$' err.txt ||
   [ "$(tail -1 err.txt)" != "$QELO: bad_reloc_message.o: bad value" ]; then
  echo "FAIL relocation message: status $got (want 1)"; tail -5 err.txt
  failures=$((failures + 1))
fi

# Standard output that cannot be written, full or closed: the system's error
# once, and status 1.
unwritable() {  # full|closed: qelo on two objects with such an output
  case $1 in
    full) "$QELO" calls.o calls.o > /dev/full 2> err.txt ;;
    closed) "$QELO" calls.o calls.o >&- 2> err.txt ;;
  esac
}
for output in "full:No space left on device" "closed:Bad file descriptor"; do
  unwritable "${output%%:*}"
  got=$?
  want="$QELO: Can't write the report: ${output#*:}"
  if [ "$got" != 1 ] || [ "$(cat err.txt)" != "$want" ]; then
    echo "FAIL ${output%%:*} output: status $got (want 1)"; diff <(echo "$want") err.txt
    failures=$((failures + 1))
  fi
done

if command -v valgrind > /dev/null && ! ldd "$QELO" | grep libasan > /dev/null; then
  for args in "missing.o dir empty.o" "text.txt calls.o" "mixed.a" "arm.o" "section.o" "contents.o" "symtab.o" \
              "relocs.o" "truncated.o"; do
    # shellcheck disable=SC2086
    valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=99 \
      "$QELO" $args > /dev/null 2> valgrind.txt
    if [ $? = 99 ]; then
      echo "FAIL valgrind on $args"; cat valgrind.txt
      failures=$((failures + 1))
    fi
  done
fi
[ "$failures" = 0 ] && echo "all failure cases pass"
exit $((failures > 0))
