#!/usr/bin/env bash
# Prints the Debian archive this machine's apt already uses, so that bookworm-backports comes
# from the same mirror; prints nothing when no source names one. The apt folder is a parameter
# (default /etc/apt) so that the look-up can be tried on small fixture folders.
# Sources may be deb822 files (sources.list.d/*.sources, "URIs:" lines) or one-line lists
# (sources.list and sources.list.d/*.list); either kind may be missing altogether.
set -euo pipefail
apt_dir=${1:-/etc/apt}

shopt -s nullglob
deb822=("$apt_dir"/sources.list.d/*.sources)
one_line=()
[ -f "$apt_dir/sources.list" ] && one_line+=("$apt_dir/sources.list")
one_line+=("$apt_dir"/sources.list.d/*.list)

archive=
if [ "${#deb822[@]}" -gt 0 ]; then
  # A deb822 stanza may list several URIs on one line; take the first that is a Debian archive.
  archive=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /debian\/?$/) { print $i; exit } }' \
    "${deb822[@]}" || true)
fi
if [ -z "$archive" ] && [ "${#one_line[@]}" -gt 0 ]; then
  # "deb [options] URI suite components": the URI is the first field after the options.
  archive=$(awk '$1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) == "bookworm") { print $i; exit }
    }' "${one_line[@]}" || true)
fi
printf '%s\n' "$archive"
