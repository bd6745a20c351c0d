#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmark need.
# Installs only what is missing; runs apt-get update once when it must install.
set -euo pipefail

# What each group is for: building; the program's libraries; its Chinese font and Qt's
# translations; the tests (PDF text, the keyring, the update server, the layer check, a real X
# server for the start-up smoke test); the format check. With --tidy also clang-tidy.
packages=(
  cmake g++ make pkg-config git
  zlib1g-dev qt6-base-dev libsqlcipher-dev libboost-regex-dev libminizip-dev
  libsodium-dev qtkeychain-qt6-dev libsecret-1-0
  fonts-wqy-microhei qt6-translations-l10n
  libgtest-dev poppler-utils gnome-keyring dbus python3 xvfb xauth
  clang-format
)
if [ "${1:-}" = "--tidy" ]; then packages+=(clang-tidy); fi
# With --fuzz (scripts/fuzz.sh): clang, its sanitizer and libFuzzer runtimes, llvm-symbolizer.
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev llvm-14); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
