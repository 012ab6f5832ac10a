#!/usr/bin/env bash
# Lays out every tracked C++ file by .clang-format, or with --check only says which would change.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
# Each clang-format version lays code out a little differently; the layout is clang-format 14's.
tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
  echo "error: clang-format 14 is not installed; install it with: MAROWAY_DEPS_FORMAT=1 scripts/deps.sh" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  "$tool" --dry-run -Werror "${files[@]}"
else
  "$tool" -i "${files[@]}"
fi
