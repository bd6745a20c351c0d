#!/bin/sh
# The program as a user starts it, on a real X server: the first run creates the book unattended,
# the second opens it with its password, a wrong password fails, and a run with no book and no
# sheet name ends at once with one line. Exits 77 (skipped) without xvfb-run.
set -eu
program=$1
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found" >&2; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { env -u QT_QPA_PLATFORM xvfb-run -a "$program" --data-dir "$scratch/data" --exit-after-startup "$@"; }
mkdir "$scratch/data"

if run >"$scratch/out" 2>&1; then echo "FAIL: no book, no sheet name: exit 0" >&2; exit 1; fi
grep -q -- '--new-sheet' "$scratch/out" || { echo "FAIL: no hint to --new-sheet:" >&2; cat "$scratch/out" >&2; exit 1; }

printf 'pw 1\n' | run --new-sheet 考勤 --password-stdin || { echo "FAIL: creating the book" >&2; exit 1; }
[ -f "$scratch/data/ygkqsj.mdb" ] || { echo "FAIL: no book made" >&2; exit 1; }
printf 'pw 1\n' | run --password-stdin || { echo "FAIL: opening the book" >&2; exit 1; }
if printf 'wrong\n' | run --password-stdin 2>/dev/null; then echo "FAIL: a wrong password opened the book" >&2; exit 1; fi
grep -q 'quorvel.db' "$scratch/data/quorvel.log" || { echo "FAIL: the failed open is not in quorvel.log" >&2; exit 1; }
if grep -q -e 'pw 1' -e 'wrong' "$scratch/data/quorvel.log"; then echo "FAIL: a password in quorvel.log" >&2; exit 1; fi
echo "start-up on a real X server: ok"
