#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmark need.
# Installs only what is missing; runs apt-get update once when it must install.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev qt6-base-dev libsqlcipher-dev libboost-regex-dev libminizip-dev
  libsodium-dev qtkeychain-qt6-dev libsecret-1-0 qt6-translations-l10n
  fonts-wqy-microhei xvfb xauth xdotool imagemagick poppler-utils
  gnome-keyring dbus zip unzip python3
)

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
