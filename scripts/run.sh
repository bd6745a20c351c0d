#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvel. Arguments go to the program (for example
# --verbose); its files are kept in ./data unless --data-dir or QUORVEL_DATA_DIR says otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$here/build}
data_dir_given=false
for argument in "$@"; do
  case "$argument" in --data-dir|--data-dir=*) data_dir_given=true ;; esac
done
if [ "$data_dir_given" = false ] && [ -z "${QUORVEL_DATA_DIR:-}" ]; then
  mkdir -p "$here/data"
  set -- "$@" --data-dir "$here/data"
fi
exec "$build/quorvel" "$@"
