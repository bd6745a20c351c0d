#!/usr/bin/env bash
# Writes a PNG of every window of the program (and of the main window in each skin) into OUTDIR,
# on a virtual screen, at each scale factor given (default 1): scripts/screenshots.sh OUTDIR [1 1.25 1.5]
# The screen is 1600x1000 unless QUORVEL_SCREEN says otherwise (QUORVEL_SCREEN=1366x768).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ "$#" -ge 1 ] || { echo "usage: scripts/screenshots.sh OUTDIR [SCALE...]" >&2; exit 2; }
out=$1
shift
[ "$#" -gt 0 ] || set -- 1
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$here/build}
for scale in "$@"; do
  mkdir -p "$out/$scale"
  env -u QT_QPA_PLATFORM QT_SCALE_FACTOR="$scale" \
    xvfb-run -a -s "-screen 0 ${QUORVEL_SCREEN:-1600x1000}x24" "$build/quorvel-gallery" "$out/$scale"
done
echo "pictures in $out"
