#!/usr/bin/env bash
# Installs what is missing, builds the benchmark (Release, into build-bench/ or
# $QUORVEL_BENCH_BUILD_DIR) and runs it at 100, 1,000 and 3,000 employees, each a year of
# records, then compares the time per record of the largest run with the smallest.
# Exits non-zero when any target is missed. Not part of the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build=${QUORVEL_BENCH_BUILD_DIR:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_BENCH=ON -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quorvel-bench

repetitions=${QUORVEL_BENCH_REPETITIONS:-5}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
status=0
for employees in 100 1000 3000; do
  echo
  "$build/quorvel-bench" --employees "$employees" --repetitions "$repetitions" \
    --results "$results/$employees.tsv" || status=1
done
"$build/quorvel-bench" --growth "$results/100.tsv" "$results/3000.tsv" || status=1
echo
if [ "$status" -eq 0 ]; then echo "every target holds"; else echo "a target was missed"; fi
exit "$status"
