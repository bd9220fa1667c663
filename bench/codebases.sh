#!/usr/bin/env bash
# codebases.sh [NAME...]: copies the real code bases that the measures run on
# from the unpacked Debian sources into $MEASURE_ROOT (default
# /work/cb/measure), builds each once at -O0 -g and records its compile
# commands (bear, or CMake's compile database) as NAME/compile_commands.json,
# then converts them to qel's standard-input lines in NAME/commands.qel.
# Names: sqlite3 (the amalgamation and its shell), zstd (the library), re2,
# fmt (the library), leveldb and yaml-cpp (the libraries), virtual and virtual32 (the C++ sources of bench/virtual,
# 64-bit and -m32), frames (bench/frames and the sources of the tests'
# fixtures, for parameters and locals). Without names: all nine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${MEASURE_SRC:-/work/cb/src}
root=${MEASURE_ROOT:-/work/cb/measure}
jobs=${MEASURE_JOBS:-6}
mkdir -p "$root"

# The Debian source package and version that each unpacked directory comes from.
declare -A package=([sqlite3-3.40.1]=sqlite3=3.40.1-2+deb12u2 [libzstd-1.5.4+dfsg2]=libzstd=1.5.4+dfsg2-5+deb12u1
  [re2-20220601+dfsg]=re2=20220601+dfsg-1 [fmtlib-9.1.0+ds1]=fmtlib=9.1.0+ds1-2 [leveldb-1.23]=leveldb=1.23-4
  [yaml-cpp-0.7.0+dfsg]=yaml-cpp=0.7.0+dfsg-8)

unpacked() {  # unpacked DIR: $src/DIR, fetched with apt-get source (deb-src enabled) when missing
  [ -d "$src/$1" ] || (mkdir -p "$src" && cd "$src" && apt-get source "${package[$1]}" > "apt-source-$1.log" 2>&1) ||
    { echo "apt-get source ${package[$1]} failed: see $src/apt-source-$1.log" >&2; exit 1; }
}

fresh_copy() {  # fresh_copy DIR NAME: a clean copy of $src/DIR as $root/NAME
  unpacked "$1"
  rm -rf "${root:?}/$2"
  cp -a "$src/$1" "$root/$2"
}

sqlite3() {
  local tree=$root/sqlite3
  unpacked sqlite3-3.40.1
  rm -rf "$tree" "$root/sqlite3-tree"
  cp -a "$src/sqlite3-3.40.1" "$root/sqlite3-tree"
  mkdir -p "$root/sqlite3-tree/bld" "$tree"
  (cd "$root/sqlite3-tree/bld" && ../configure --disable-tcl > configure.log 2>&1 &&
     make sqlite3.c shell.c > make.log 2>&1)
  cp "$root/sqlite3-tree/bld/"{sqlite3.c,sqlite3.h,sqlite3ext.h,shell.c} "$tree/"
  (cd "$tree" && bear --output compile_commands.json -- sh -c \
     'gcc -O0 -g -c sqlite3.c -o sqlite3.o & gcc -O0 -g -c shell.c -o shell.o & wait')
}

zstd() {
  fresh_copy libzstd-1.5.4+dfsg2 zstd
  (cd "$root/zstd/lib" && bear --output ../compile_commands.json -- \
     make -j"$jobs" libzstd.a CFLAGS="-O0 -g" > make.log 2>&1)
}

cmake_tree() {  # cmake_tree NAME CMAKE-OPTIONS... : configure, build, keep the database
  local tree=$root/$1
  shift
  mkdir -p "$tree/bld"
  (cd "$tree/bld" && cmake .. -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O0 -g" \
     -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" > cmake.log 2>&1 &&
     make -j"$jobs" > make.log 2>&1)
  cp "$tree/bld/compile_commands.json" "$tree/compile_commands.json"
}

re2() {
  # The Debian source drops the generated tables; its own build makes them
  # from the Unicode tables of the unicode-data package.
  [ -f /usr/share/unicode/UnicodeData.txt ] || { echo "re2 needs the unicode-data package" >&2; exit 1; }
  fresh_copy re2-20220601+dfsg re2
  (cd "$root/re2" && bear --output compile_commands.json -- \
     make -j"$jobs" REBUILD_TABLES=1 CXXFLAGS="-O0 -g" obj/libre2.a > make.log 2>&1)
}

fmt() {
  fresh_copy fmtlib-9.1.0+ds1 fmt
  cmake_tree fmt -DFMT_TEST=OFF -DFMT_DOC=OFF
}

leveldb() {
  fresh_copy leveldb-1.23 leveldb
  cmake_tree leveldb -DLEVELDB_BUILD_TESTS=OFF -DLEVELDB_BUILD_BENCHMARKS=OFF -DLEVELDB_INSTALL=OFF
}

yaml-cpp() {
  fresh_copy yaml-cpp-0.7.0+dfsg yaml-cpp
  cmake_tree yaml-cpp -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF
}

virtual_tree() {  # virtual_tree NAME FLAGS: the sources of bench/virtual built with FLAGS
  local tree=$root/$1
  rm -rf "$tree"
  cp -a "$here/virtual" "$tree"
  (cd "$tree" && bear --output compile_commands.json -- sh -c "
     for unit in shape keyed uses; do g++ $2 -O0 -g -c \$unit.cc -o \$unit.o; done")
}

virtual() { virtual_tree virtual ""; }
virtual32() { virtual_tree virtual32 -m32; }

frames() {  # bench/frames and the tests' DWARF and assembler fixture sources
  local tree=$root/frames top
  top=$(cd "$here/.." && pwd)
  rm -rf "$tree"
  mkdir -p "$tree"
  cp "$here/frames/"*.cpp "$here/frames/expected.txt" "$top/tests/fixtures/dwarf/"*.c "$top/tests/fixtures/dwarf/"*.cpp \
     "$top/tests/fixtures/asm/"*.c "$top/tests/fixtures/asm/shapes.cpp" "$tree/"
  (cd "$tree" && bear --output compile_commands.json -- sh -c '
     for source in *.c *.cpp; do
       compiler=gcc; case $source in *.cpp) compiler=g++;; esac
       arch=; case $source in m32*) arch=-m32;; esac
       $compiler $arch -O0 -g -c $source -o ${source%.*}.o
     done')
}

names=("$@")
[ ${#names[@]} -gt 0 ] || names=(sqlite3 zstd re2 fmt leveldb yaml-cpp virtual virtual32 frames)
for name in "${names[@]}"; do
  echo "== $name"
  "$name"
  python3 "$here/../scripts/compile_commands.py" "$root/$name/compile_commands.json" > "$root/$name/commands.qel"
  echo "$(wc -l < "$root/$name/commands.qel") commands in $root/$name/commands.qel"
done
