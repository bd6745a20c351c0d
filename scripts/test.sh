#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then the layer and format checks.
# Extra arguments go to ctest (for example -R db, or -V).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$here/build}
status=0
echo "== layers"
python3 "$here/scripts/check-layers.py" "$here/src" || status=1
echo "== format"
"$here/scripts/format.sh" --check || status=1
echo "== tests"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@") || status=1
exit "$status"
