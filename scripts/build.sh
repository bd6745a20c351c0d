#!/usr/bin/env bash
# Configures and builds into build/ (or $QUORVEL_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# The benchmark is built too (not run), so that it keeps up with the code it times.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=$werror -DQUORVEL_BUILD_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
