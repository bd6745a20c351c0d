#!/usr/bin/env bash
# Formats every C++ file of the repository with .clang-format (Debian's clang-format).
# --check changes nothing: it lists the files that differ and exits 1 if there are any.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  if ! out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
    echo "not formatted (run scripts/format.sh):"
    printf '%s\n' "$out" | grep -oE '^[^:]+\.(cpp|h)' | sort -u | sed 's/^/  /'
    exit 1
  fi
  exit 0
fi
clang-format -i "${files[@]}"
