#!/usr/bin/env bash
# Kills each write path of the program (a day's hours for 1,000 workers as inserts and as
# updates, password change, restore, backup, table-file save, kqbpz.ini write, the move of an
# earlier version's book) with SIGKILL at random moments and checks what is left on disk.
# Prints one line per path and "N cycles, 0 corrupt, 0 half-applied, 0 lost"; exits non-zero
# otherwise.   scripts/crashtest.sh [--cycles N] [--verbose]   (default 80 cycles)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$here/build}
QT_QPA_PLATFORM=offscreen "$build/quorvel-crashtest" "$@"
