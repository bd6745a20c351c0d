#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $QUORVEL_ASAN_BUILD_DIR) and runs the whole test suite there as
# scripts/test.sh does; a memory error, undefined behaviour or leak fails the test it happens in.
# Leaks inside other libraries are suppressed by fuzz/lsan-suppressions.txt.
#   scripts/sanitize.sh [ctest arguments, for example -R grid]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
export QUORVEL_BUILD_DIR=${QUORVEL_ASAN_BUILD_DIR:-$here/build-asan}
"$here/scripts/build.sh" -DQUORVEL_ASAN=ON
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$here/fuzz/lsan-suppressions.txt:print_suppressions=0
# The sanitizers make the tests several times slower than in scripts/test.sh.
cd "$QUORVEL_BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" --timeout 1200 "$@"
