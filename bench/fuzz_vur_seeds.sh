#!/usr/bin/env bash
# fuzz_vur_seeds.sh DIR: writes the seed corpus of fuzz_vur into DIR: this
# machine's preprocessor output of small C and C++ sources (line markers,
# literals, class bodies, namespaces, initializer lists, digit separators),
# one with CR LF line ends, and a few hand-made texts of odd line markers.
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/a.c" <<'C'
#include <stdio.h>
static int s(int x) { return x * 3; }
int f(int x) { if (s(x)) { printf("a \"%d\"\n", x); } while (g(h(x))) x--; return s(x) + '\''; }
int k(a) int a; { return a; }
C
cat > "$work/b.cpp" <<'C'
#include <vector>
namespace n {
struct S {
  explicit S(int x) : m(x), v(g(x)) {}
  int get() const noexcept { return m + 1'000'000; }
  template <class T> T cast(T t) { return static_cast<T>(t); }
  int m; std::vector<int> v; static int g(int);
};
extern "C" { int c_api(void) { return S(1).get(); } }
}
int use() { try { return n::S(2).get(); } catch (int e) { if constexpr (sizeof(int) > 2) { return decltype(e)(0); } } return 0; }
C
cpp "$work/a.c" > "$out/a.i"
# Pieces of the C++ text: the whole is too large to mutate quickly.
cpp -x c++ -std=c++17 "$work/b.cpp" > "$work/b.ii"
tail -c 6000 "$work/b.ii" > "$out/b.ii"
head -c 200000 "$work/b.ii" | tail -c 12000 > "$out/header.ii"
head -c 4000 "$work/b.ii" | sed 's/$/\r/' > "$out/crlf.ii"
printf '# 1 "a\\\\b\\"c\\nd\\101.c" 1 3\nvoid f() { g(); }\n' > "$out/quoted.i"
printf '# 99999999999 "big.c"\n# 2147483647 "m.c"\nvoid f() {\ng(); }\n' > "$out/numbers.i"
printf '}}} void f() { x = "abc\\' > "$out/ends.i"
