#!/usr/bin/env bash
# bench_class_debug.sh [RUNS] [SOURCE [compiler options...]]: what
# -femit-class-debug-always costs. Compiles SOURCE (default: a unit that uses
# the standard containers) with qel's compile vector with and without the
# option, RUNS times each (default 5), the two alternating; prints the size of
# the assembler text of each, the median processor time (user + system) of the
# compiles, and of qel reading each text, and the ratios with/without.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
shift || true
qel=$top/build/src/qel
[ -x "$qel" ] || "$top/scripts/build.sh" "$top/build" > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -gt 0 ]; then
  source=$(realpath "$1")
  shift
else
  source=$work/containers.cpp
  cat > "$source" <<'CPP'
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

struct Shape {
  virtual ~Shape() {}
  virtual double area() const = 0;
};
struct Square : Shape {
  double side = 1;
  double area() const override { return side * side; }
};

int main() {
  std::vector<Shape *> shapes{new Square};
  std::map<std::string, std::list<int>> index{{"a", {1, 2}}};
  std::unordered_map<int, std::deque<double>> table{{1, {2.0}}};
  std::set<std::string> names{"x", "y"};
  double total = 0;
  for (Shape *shapeP : shapes) total += shapeP->area();
  for (auto &entry : index) total += entry.second.size();
  for (auto &entry : table) total += entry.second.front();
  for (delete shapes[0]; !names.empty(); names.erase(names.begin())) ++total;
  std::ostringstream out;
  std::function<int(int)> twice = [](int n) { return 2 * n; };
  std::unique_ptr<std::ifstream> in(new std::ifstream("/dev/null"));
  out << total << twice(1) << in->good();
  std::cout << out.str() << std::endl;
  return (int)total;
}
CPP
fi
compiler=g++
case $source in *.c) compiler=gcc ;; esac
with=(-gdwarf-3 -gstrict-dwarf -femit-class-debug-always -fno-pie -S)
without=(-gdwarf-3 -gstrict-dwarf -fno-pie -S)

seconds() {
  local TIMEFORMAT='%U + %S'
  { time "$@" > /dev/null 2>&1; } 2>&1 | bc
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { echo "scale=3; $1 / $2" | bc; }

compile_with=() compile_without=() read_with=() read_without=()
for ((i = 1; i <= runs; ++i)); do
  compile_with+=("$(seconds "$compiler" "${with[@]}" "$@" -o "$work/with.s" "$source")")
  compile_without+=("$(seconds "$compiler" "${without[@]}" "$@" -o "$work/without.s" "$source")")
  read_with+=("$(seconds "$qel" "$work/with.s")")
  read_without+=("$(seconds "$qel" "$work/without.s")")
  echo "run $i: compile ${compile_with[-1]} s / ${compile_without[-1]} s, read ${read_with[-1]} s / ${read_without[-1]} s"
done
size_with=$(stat -c %s "$work/with.s")
size_without=$(stat -c %s "$work/without.s")
cw=$(printf '%s\n' "${compile_with[@]}" | median)
co=$(printf '%s\n' "${compile_without[@]}" | median)
rw=$(printf '%s\n' "${read_with[@]}" | median)
ro=$(printf '%s\n' "${read_without[@]}" | median)
echo "assembler text: $size_with bytes with, $size_without without, ratio $(ratio "$size_with" "$size_without")"
echo "median compile: $cw s with, $co s without, ratio $(ratio "$cw" "$co")"
echo "median qel read: $rw s with, $ro s without, ratio $(ratio "$rw" "$ro")"
