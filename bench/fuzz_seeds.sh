#!/usr/bin/env bash
# fuzz_seeds.sh DIR [asm]: writes the seed corpus of fuzz_objdump into DIR:
# small 32-bit and 64-bit objects (with and without debugging information),
# an archive of two of them and a small shared object, all made by this
# machine's gcc and ar. With "asm", the seeds of fuzz_asm and fuzz_dwarf
# instead: the assembler text of small C and C++ sources as qel's compile
# writes it (64-bit and -m32, -O0 and -O2), the tests' assembler fixtures
# below 64 KiB, short pieces of the forms that pass 2 reads, and a compile
# unit without subprograms.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "${2:-}" = asm ]; then
  top=$(cd "$here/.." && pwd)
  opts=(-S -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie)
  for source in "$here"/virtual/*.cc "$here"/frames/*.cpp "$top"/tests/fixtures/dwarf/*.c \
                "$top"/tests/fixtures/asm/counter.c; do
    compiler=gcc; case $source in *.cc|*.cpp) compiler=g++;; esac
    stem=$(basename "${source%.*}")
    for bits in 32 64; do
      for opt in -O0 -O2; do
        $compiler -m$bits $opt "${opts[@]}" -I"$(dirname "$source")" "$source" \
          -o "$out/$stem$bits$opt.s" 2> /dev/null || rm -f "$out/$stem$bits$opt.s"
      done
    done
  done
  find "$top/tests/fixtures" -name '*.s' -size -64k -exec cp {} "$out/" \;
  printf '%s\n' '	.text' '	.type	f, @function' 'f:' '	rep stosq' '	lock xaddl %eax, counter(%rip)' \
    '	notrack jmp *.L13(,%rdi,8)' '	movl	%fs:tls@tpoff, %eax' '	movq	tls@gottpoff(%rip), %rax' \
    '	leaq	g(%rip), %rax' '	movq	g@GOTPCREL(%rip), %rax' '	call	h@PLT' '	jmp	.LTHUNK0' \
    '	.set	.LTHUNK0,_ZN1C1gEv' '	.size	f, .-f' '	.section	.rodata' '_ZTV1C:' '	.quad	0' \
    '	.quad	_ZTI1C' '	.quad	_ZN1C1gEv' '	.long	_ZTIi' > "$out/forms.s"
  printf '%s\n' '	.section	.debug_info' '	.long	0x8' '	.value	0x3' '	.long	0' '	.byte	0x8' '	.uleb128 0x1' \
    '	.section	.debug_abbrev' '	.uleb128 0x1' '	.uleb128 0x11' '	.byte	0' '	.byte	0' '	.byte	0' \
    '	.byte	0' > "$out/no_subprograms.s"
  exit 0
fi
cat > "$work/a.c" <<'C'
extern int g(int);
static int table[4] = {1, 2, 3, 4};
static int s(int x) { return table[x & 3] * 3; }
int h(int x) { return x + 1; }
int f(int x) { return g(x) + s(x) + h(x); }
C
cat > "$work/b.c" <<'C'
struct pair { int a, b; };
int sum(struct pair *p, int n) { int t = 0; for (int i = 0; i < n; ++i) t += p[i].a * p[i].b; return t; }
void (*hook)(void);
void run(void) { if (hook) hook(); }
C
for bits in 32 64; do
  for opt in "-O0 -g" "-O2" "-O1 -g -fPIC"; do
    tag=$(echo "$opt" | tr -d ' -')
    gcc -m$bits $opt -c "$work/a.c" -o "$out/a$bits$tag.o"
    gcc -m$bits $opt -c "$work/b.c" -o "$out/b$bits$tag.o"
  done
done
ar rc "$out/ab32.a" "$out/a32O2.o" "$out/b32O2.o"
gcc -m32 -O2 -shared -fPIC -nostdlib "$work/b.c" -o "$out/b32.so"
