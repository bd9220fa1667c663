#!/usr/bin/env bash
# signature_measure.sh WORK REV CODE_BASE...: measures the mangled-name parser
# of this tree against the one of git revision REV on the "_Z" symbols of
# real C++ code bases: the share that parses, the class view against
# c++filt (check_signature.py) and the speed against cplus_demangle
# (bench_signature), before and after.
#
# Each CODE_BASE is DIR or DIR=CXXFLAGS: an unpacked source tree with a top
# CMakeLists.txt, copied into WORK, configured there with those flags for its
# compile commands; its sources are then compiled as qel compiles them
# (signature_corpus.py). A tree that CMake cannot configure as it stands must
# be prepared first (re2's dfsg tree: make REBUILD_TABLES=1
# re2/perl_groups.cc re2/unicode_casefold.cc re2/unicode_groups.cc, with the
# unicode-data package). The parser of REV is built in WORK from
# `git archive`; nothing of this tree or of the code bases is written to.
#
# Example:
#   bench/signature_measure.sh /tmp/m main \
#     "/work/cb/src/re2-20220601+dfsg=-pthread -std=c++11" /work/cb/src/fmtlib-9.1.0+ds1
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
rev=$2
shift 2
jobs=6

mkdir -p "$work/before-src"
git -C "$top" archive "$rev" | tar -x -C "$work/before-src"
cmake -S "$work/before-src" -B "$work/before" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/before" -j "$jobs" --target bench_signature >/dev/null
cmake -S "$top" -B "$work/after" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/after" -j "$jobs" --target bench_signature >/dev/null

specs=()
for codebase in "$@"; do
  base=${codebase%%=*}
  flags=${codebase#"$base"}
  flags=${flags#=}
  name=$(basename "$base")
  [ -d "$work/$name" ] || cp -a "$base" "$work/$name"
  cmake -S "$work/$name" -B "$work/$name-build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  specs+=("$work/$name:$work/$name-build/compile_commands.json")
done
python3 "$top/bench/signature_corpus.py" "$work/corpus" "${specs[@]}"

for side in before after; do
  echo "== $side ($([ $side = before ] && echo "$rev" || echo "this tree"))"
  SHOW=${SHOW:-0} python3 "$top/bench/check_signature.py" "$work/$side/bench/bench_signature" \
    --names "$work/corpus/names"
  "$work/$side/bench/bench_signature" < "$work/corpus/names"
done
