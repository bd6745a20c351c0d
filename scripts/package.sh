#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds Release into build-release/ (or
# $QUORVEL_PACKAGE_BUILD_DIR; not QUORVEL_BUILD_DIR, which names the test build) for /usr, runs cpack -G DEB and leaves
# quorvel_<version>_<arch>.deb in OUTDIR; then lintian, when installed, reports on it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ]; then
  echo "usage: scripts/package.sh OUTDIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
"$here/scripts/setup.sh" --package
build=${QUORVEL_PACKAGE_BUILD_DIR:-$here/build-release}

# Debian's hardening flags (stack protector, fortified functions, relro, now), as every
# package of the archive is built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB -B "$build/_packages" >/dev/null)
deb=$(ls -t "$build"/_packages/quorvel_*.deb | head -n 1)
cp "$deb" "$out/"
echo "$out/$(basename "$deb")"
if command -v lintian >/dev/null 2>&1; then
  lintian --info "$out/$(basename "$deb")" || true
fi
