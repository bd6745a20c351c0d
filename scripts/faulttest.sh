#!/usr/bin/env bash
# Runs every save path and batch command of the program on a nearly full filesystem (a small
# tmpfs filled to leave 0 KiB to 2 MiB free) and on a read-only one, and checks that each one
# either did all of its work and said so, or failed with a message, left the old state intact
# and never said "成功". Mounting needs root: without it the run says so and is skipped.
#   scripts/faulttest.sh [--keep]    (--keep leaves the staging folder for a look)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$here/build}
driver=$build/quorvel-faulttest

if [ "$(id -u)" -ne 0 ]; then
  echo "faulttest: skipped: mounting the small filesystems needs root (run it as root, or with sudo)"
  exit 0
fi
work=$(mktemp -d /tmp/quorvel-faulttest-XXXXXX)
mnt=$work/mnt
mkdir -p "$mnt" "$work/staging"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  if [ "${1:-}" != "--keep" ]; then rm -rf "$work"; fi
}
trap 'cleanup "${keep:-}"' EXIT
keep=${1:-}
if ! mount -t tmpfs -o size=16m tmpfs "$mnt" 2>/dev/null; then
  echo "faulttest: skipped: a tmpfs cannot be mounted here (no CAP_SYS_ADMIN)"
  exit 0
fi
umount "$mnt"

export QT_QPA_PLATFORM=offscreen
"$driver" prepare "$work/staging"
mapfile -t paths < <("$driver" paths)
failures=0
runs=0

# Copies one path's starting files onto a fresh tmpfs.
stage() {
  mount -t tmpfs -o size=16m tmpfs "$mnt"
  cp -a "$work/staging/fixture.mdb" "$work/staging/restored.mdb" "$mnt/"
  cp -a "$work/staging/$1" "$mnt/$1"
}

run_one() { # path, label; the libraries' own messages on standard error show only on a failure
  local out
  runs=$((runs + 1))
  if out=$("$driver" run "$mnt" "$1" 2>"$work/stderr"); then
    echo "$2 $out" | head -1
  else
    failures=$((failures + 1))
    echo "$2 $out"
    cat "$work/stderr"
  fi
}

echo "-- read-only filesystem"
for path in "${paths[@]}"; do
  stage "$path"
  mount -o remount,ro "$mnt"
  run_one "$path" "read-only:"
  umount "$mnt"
done

echo "-- nearly full filesystem"
for free_kib in 0 4 32 128 512 2048; do
  for path in "${paths[@]}"; do
    stage "$path"
    avail=$(df --output=avail -B1024 "$mnt" | tail -1 | tr -d ' ')
    fill=$((avail - free_kib))
    if [ "$fill" -gt 0 ]; then
      dd if=/dev/zero of="$mnt/filler" bs=1024 count="$fill" status=none 2>/dev/null || true
    fi
    run_one "$path" "$(printf '%5s KiB free:' "$free_kib")"
    umount "$mnt"
  done
done

echo "$runs runs, $failures failed"
[ "$failures" -eq 0 ]
