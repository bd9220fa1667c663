#!/usr/bin/env bash
# fuzz_seeds.sh DIR: writes the seed corpus of fuzz_objdump into DIR: small
# 32-bit and 64-bit objects (with and without debugging information), an
# archive of two of them and a small shared object, all made by this
# machine's gcc and ar.
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
