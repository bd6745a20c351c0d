#!/bin/sh
# Tries the archive look-up of scripts/setup.sh on small apt folders: a one-line list only (as
# debootstrap leaves it), deb822 only (as the installer leaves it), both, and neither.
set -u
lookup=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

check() { # name expected
  got=$("$lookup" "$root/$1") || { echo "FAIL $1: exit $?"; failures=$((failures + 1)); return; }
  if [ "$got" = "$2" ]; then echo "ok   $1"; else
    echo "FAIL $1: got '$got', expected '$2'"; failures=$((failures + 1)); fi
}

mkdir -p "$root/one-line/sources.list.d"
printf '# deb cdrom:[Debian]/ bookworm main\ndeb http://mirror.one/debian bookworm main\n' \
  >"$root/one-line/sources.list"
check one-line http://mirror.one/debian

mkdir -p "$root/one-line-options"
printf 'deb [arch=amd64 signed-by=/k.gpg] http://mirror.opt/debian bookworm main\n' \
  >"$root/one-line-options/sources.list"
check one-line-options http://mirror.opt/debian

mkdir -p "$root/deb822/sources.list.d"
printf 'Types: deb\nURIs: http://mirror.two/debian\nSuites: bookworm bookworm-updates\n' \
  >"$root/deb822/sources.list.d/debian.sources"
check deb822 http://mirror.two/debian

mkdir -p "$root/both/sources.list.d"
printf 'deb http://mirror.one/debian bookworm main\n' >"$root/both/sources.list"
printf 'Types: deb\nURIs: http://mirror.two/debian/\n' >"$root/both/sources.list.d/debian.sources"
check both http://mirror.two/debian/

mkdir -p "$root/security-only/sources.list.d"
printf 'deb http://security.debian.org/debian-security bookworm-security main\n' \
  >"$root/security-only/sources.list"
check security-only ""

mkdir -p "$root/neither"
check neither ""
check missing-folder ""

[ "$failures" -eq 0 ]
