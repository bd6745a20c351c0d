#!/usr/bin/env bash
# Installs what is missing, builds the benchmark (Release, into build-bench/ or
# $QUORVEL_BENCH_BUILD_DIR) and runs it at 100, 1,000 and 3,000 employees, each with a year of
# records. Exits non-zero when any target is missed. Not part of the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build=${QUORVEL_BENCH_BUILD_DIR:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_BENCH=ON -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quorvel-bench
echo
if "$build/quorvel-bench" --employees 100,1000,3000 --repetitions "${QUORVEL_BENCH_REPETITIONS:-5}"; then
  echo; echo "every target holds"
else
  status=$?
  echo; echo "a target was missed (exit $status)"
  exit "$status"
fi
