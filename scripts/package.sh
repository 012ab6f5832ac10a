#!/usr/bin/env bash
# Builds the Debian package maroway_<version>_<arch>.deb from the default build, into OUT_DIR
# (default: build/package). Usage: scripts/package.sh [OUT_DIR]
# Install it with: sudo apt install ./build/package/maroway_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/package}")
MAROWAY_DEPS_PACKAGE=1 scripts/deps.sh
cmake --preset default >/dev/null
# What the package holds, not the tests and benchmarks.
cmake --build --preset default -j "$(nproc)" --target maroway maroway_package_files
mkdir -p "$out"
log=$(cpack --config build/default/CPackConfig.cmake -B "$out")
# cpack leaves its staging folder beside the package.
rm -rf "$out/_CPack_Packages"
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$log")
[ -f "$deb" ] || { echo "$log" >&2; echo "error: cpack made no package" >&2; exit 1; }
echo "$deb"
