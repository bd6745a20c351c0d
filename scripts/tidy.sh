#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of src/, using the
# build's compile_commands.json. Takes about ten minutes on two cores, so the tests do not run
# it. Exits 1 when clang-tidy has anything to say. Arguments: file regexes (default: all of src/).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --tidy
# The build makes compile_commands.json and the generated moc headers that sources include.
"$here/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$here/build}
[ "$#" -gt 0 ] || set -- "$here/src/.*\.cpp\$"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -quiet -p "$build" -j"$(nproc)" "$@" 2>/dev/null | sed "s/\x1b\[[0-9;]*m//g" | tee "$log" | grep -E 'warning:|error:' -A3 || true
if grep -qE '(warning|error):' "$log"; then
  echo "clang-tidy found $(grep -cE '(warning|error):' "$log") issue(s)"
  exit 1
fi
echo "clang-tidy: nothing found"
