#!/usr/bin/env bash
# Sets up, then builds and runs every test twice: a normal build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
jobs=$(nproc)
"$top/scripts/build.sh" "$top/build"
(cd "$top/build" && ctest --output-on-failure -j "$jobs")
# CTest runs every case alone; each unit-test program runs once more as a
# whole, its cases shuffled, so that a case that leans on what another left
# behind fails. The seed is fixed, so that a failure can be run again.
seed=5
echo "Unit-test programs, shuffled with seed $seed:"
shuffle_failures=()
for unit in "$top"/tests/unit/*.cpp; do
  name=$(basename "$unit" .cpp)
  (cd "$top/build/tests" && "./$name" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) ||
    shuffle_failures+=("$name")
done
if [ ${#shuffle_failures[@]} -gt 0 ]; then
  echo "Failed when shuffled with seed $seed: ${shuffle_failures[*]}" >&2
  exit 1
fi
"$top/scripts/build.sh" "$top/build-asan" -DQEL_SANITIZE=ON
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
