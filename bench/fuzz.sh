#!/usr/bin/env bash
# fuzz.sh TARGET SECONDS [SEED_DIR|FLAG...]: builds the libFuzzer target with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer, then runs TARGET
# (a bench/fuzz_*.cpp name without suffix) for SECONDS on the seeds. Inputs are
# capped at QEL_FUZZ_MAX_LEN bytes (default 4096): a few large seeds would
# otherwise hold every worker at a few hundred executions a second. Further
# libFuzzer flags pass through (-runs=N, -jobs=N -workers=N, a later -max_len).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=$1; seconds=$2; shift 2
build=$top/build-fuzz
# The machine is shared: no more than QEL_JOBS (default 6) compiles at once.
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_FUZZ=ON >/dev/null
cmake --build "$build" -j "${QEL_JOBS:-6}" --target "$target" >/dev/null
corpus=$build/corpus-$target
mkdir -p "$corpus"
# A corrupt size may ask for more memory than there is: the reader takes a
# refused buffer as an error of that section, so the allocator must refuse
# rather than end the run.
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 "$build/bench/$target" -max_total_time="$seconds" \
  -max_len="${QEL_FUZZ_MAX_LEN:-4096}" -print_final_stats=1 -rss_limit_mb=4096 "$corpus" "$@"
