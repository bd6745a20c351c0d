#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmark need.
# Installs only what is missing; runs apt-get update once when it must install.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Under set -e a failing step ends the script; say which one, so that an install that stops
# half-way never looks like success or like nothing.
trap 'status=$?; echo "scripts/setup.sh: stopped at line $LINENO (exit $status): $BASH_COMMAND" >&2' ERR

# What each group is for: building; the program's libraries; its Chinese font and Qt's
# translations; the icons drawn from their SVG; the tests (PDF text, the keyring, the update
# server, the layer check, a real X server for the start-up smoke test, the validators of the
# installed menu entry and metainfo; the PostgreSQL server that the server-book tests start as
# a throw-away cluster of their own, never as a service); the format check. With --tidy also
# clang-tidy.
# (Debian's qt6-charts-dev does not name libqt6opengl6-dev, which its CMake files need.)
packages=(
  cmake g++ make pkg-config git
  zlib1g-dev qt6-base-dev libminizip-dev
  libsodium-dev qtkeychain-qt6-dev libsecret-1-0 libxlsxwriter-dev qt6-charts-dev libqt6opengl6-dev libicu-dev
  libpq-dev postgresql-15
  fonts-wqy-microhei qt6-translations-l10n
  librsvg2-bin
  libgtest-dev poppler-utils gnome-keyring dbus python3 xvfb xauth desktop-file-utils appstream
  clang-format
)
if [ "${1:-}" = "--tidy" ]; then packages+=(clang-tidy); fi
# With --package (scripts/package.sh): the package's library dependencies (dpkg-shlibdeps, which
# CPack runs on the files that "file" names as ELF) and lintian.
if [ "${1:-}" = "--package" ]; then packages+=(dpkg-dev file lintian); fi
# With --fuzz (scripts/fuzz.sh): clang, its sanitizer and libFuzzer runtimes, llvm-symbolizer.
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev llvm-14); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The database engine: SQLCipher 4 from Debian's bookworm-backports suite (bookworm itself has
# 3.4.1 on a 2016 SQLite). The suite is added from the same archive the machine already uses.
sqlcipher_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
if [[ "$(sqlcipher_version libsqlcipher-dev)" != 4.* || "$(sqlcipher_version sqlcipher)" != 4.* ]]; then
  archive=$("$here/scripts/debian-archive.sh" "${APT_DIR:-/etc/apt}")
  archive=${archive:-http://deb.debian.org/debian}
  echo "Installing SQLCipher 4 from bookworm-backports ($archive)"
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: %s\n' \
    "$archive" /usr/share/keyrings/debian-archive-keyring.gpg |
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quorvel-backports.sources >/dev/null
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends -t bookworm-backports libsqlcipher-dev sqlcipher
fi
