#!/usr/bin/env bash
# qel on real compiles of pass 2's fixture sources, 64-bit and 32-bit: its
# calls, reads, updates and address uses are those of GCC's own call graph
# (-fcallgraph-info=su) and symbol references (-fdump-ipa-cgraph) of the same
# sources, and every fact base passes the structural check.
source "$(dirname "$0")/lib/common.bash"

# check SOURCE [compiler options...]: qel compiles the source itself. With
# PIE=yes the assembler text is GCC's default position-independent code,
# which qel reads as it stands (QEL_COMPILE=no).
check() {
  local source=$1 stem=${1%.*}
  shift
  local tag="$stem$*${PIE:-}"
  mkdir -p "$T/$tag" && cd "$T/$tag" || return
  cp "$QEL_FIXTURES/pass2/$source" .
  local compiler=gcc
  case $source in *.cpp) compiler=g++ ;; esac
  if [ "${PIE:-}" = yes ]; then
    $compiler -gdwarf-3 -gstrict-dwarf -femit-class-debug-always -S "$@" -o "$stem.s" "$source" || fail "PIE compile"
    QEL_COMPILE=no "$QEL" -c "$@" "$source" >"$stem.ta" 2>"$stem.err" || fail "qel on $source $*"
  else
    QEL_UNLINK=no "$QEL" -c "$@" "$source" >"$stem.ta" 2>"$stem.err" || fail "qel on $source $*"
  fi
  $compiler -O0 -fno-pie -c "$@" -fcallgraph-info=su -fdump-ipa-cgraph -o oracle.o "$source" ||
    fail "oracle compile of $source $*"
  echo "== $source $* ${PIE:+(position-independent)}"
  python3 "$QEL_TESTS/e2e/gcc_relations.py" "$stem.ta" oracle.ci oracle.*.000i.cgraph "$stem.s" ||
    fail "relations of $source $* differ from GCC's"
  python3 "$QEL_TESTS/ta_check.py" "$stem.ta" || fail "structure of $source $*"
  cd "$T" || return
}

check uses.c
check uses.c -m32
check virtual.cpp
check virtual.cpp -m32
PIE=yes check uses.c
PIE=yes check virtual.cpp
finish
