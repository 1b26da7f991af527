#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, the
# fuzz targets with clang/libFuzzer in their own folder, and runs every test.
# The concurrency tests also run under ThreadSanitizer (build/tsan).
# The last line of the output is CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/fuzz -DZC_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build/fuzz -j"$jobs"

cmake -S . -B build/asan -DZC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DZC_FUZZ_BUILD_DIR="$PWD/build/fuzz" >/dev/null
cmake --build build/asan -j"$jobs"

# ThreadSanitizer in a folder of its own: only the concurrency test programs
# are built there, and only their tests (label "tsan") run. They run before
# the main tests so that CTest's summary of the main run ends the output; a
# failure here still fails the script.
tsan_targets="registry_concurrency_tests async_concurrency_tests"
cmake -S . -B build/tsan -DZC_TSAN=ON -DZC_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/tsan --target $tsan_targets -j"$jobs"
tsan_rc=0
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan -L tsan --output-on-failure --timeout 600 || tsan_rc=$?

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j"$jobs" --timeout 600
exit "$tsan_rc"
