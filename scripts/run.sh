#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvel. Arguments go to the program
# (for example --data-dir DIR); by default it keeps its files in ./data.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$here/build}
if [ "$#" -eq 0 ] && [ -z "${QUORVEL_DATA_DIR:-}" ]; then
  mkdir -p "$here/data"
  set -- --data-dir "$here/data"
fi
exec "$build/quorvel" "$@"
