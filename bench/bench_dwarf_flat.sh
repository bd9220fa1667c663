#!/usr/bin/env bash
# bench_dwarf_flat.sh [BENCH] [BASE] [CLASSES]: whether the DWARF reader's
# frame questions cost the same per function in a file of BASE functions
# (default 150) or CLASSES classes (default 167) and in files of 4, 16 and 64
# times as many. Generates a C file whose functions each have a function
# static (so each one looks for concrete instances), a C++ file whose
# functions in a namespace have linkage names, and a C++ file of classes that
# all share one method name: each a base with a virtual m(int) defined out of
# line, a derived class overriding it and a function calling it through a
# pointer. Compiles each with qel's compile vector, and runs the questions
# benchmark (BENCH, default build/bench/bench_dwarf_queries) on each; prints
# the cost per function, its ratio to the 1x file, and the questions' time
# against the load's (the load is linear: a flat ratio is flat cost).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$top/build/bench/bench_dwarf_queries}
base=${2:-150}
classes=${3:-167}
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(-S -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -O0 -fno-pie)

generate() {  # generate SHAPE N
  python3 - "$1" "$2" <<'PY'
import sys
shape, n = sys.argv[1], int(sys.argv[2])
if shape == "methods":
    for i in range(n):
        print("""struct B%(i)d { int v; virtual int m(int); };
int B%(i)d::m(int x) { return x + v; }
struct D%(i)d : B%(i)d { int w; int m(int) override; };
int D%(i)d::m(int x) { return x * w; }
int call%(i)d(B%(i)d *p) { return p->m(%(i)d); }""" % {"i": i})
    sys.exit(0)
print("struct pair { int a, b; };")
if shape == "cpp":
    print("namespace work {")
for i in range(n):
    print("""int f%(i)d(int x, struct pair *p) {
  static int calls;
  int t = x + %(i)d;
  calls++;
  if (p) { int inner = p->a; t += inner * p->b; p->a = t; }
  return t + calls;
}""" % {"i": i})
if shape == "cpp":
    print("}")
PY
}

for shape in c cpp methods; do
  first=
  unit=$base language=cpp compiler=g++
  [ "$shape" = methods ] && unit=$classes
  [ "$shape" = c ] && language=c compiler=gcc
  for times in 1 4 16 64; do
    n=$((unit * times))
    source=$work/$shape$n.$language
    generate "$shape" "$n" > "$source"
    $compiler "${flags[@]}" "$source" -o "$work/$shape$n.s"
    # The best of three runs: the machine is shared.
    best=
    for run in 1 2 3; do
      line=$("$bench" "$work/$shape$n.s")
      per=$(sed -n 's/.*, \([0-9.]*\) us per function.*/\1/p' <<< "$line")
      if [ -z "$best" ] || awk -v a="$per" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$per
        against_load=$(sed -n 's/.*ratio questions\/load \([0-9.]*\).*/\1/p' <<< "$line")
      fi
    done
    [ -n "$first" ] || first=$best
    functions=$(sed -n 's/.*: \([0-9]*\) functions (.*/\1/p' <<< "$line")
    printf '%-7s %3dx %6d functions: %8.2f us per function, ratio to 1x %.2f, questions/load %s\n' \
      "$shape" "$times" "$functions" "$best" "$(awk -v a="$best" -v b="$first" 'BEGIN { print a / b }')" "$against_load"
  done
done
