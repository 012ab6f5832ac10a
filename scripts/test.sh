#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [preset]   (default: "default")
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/deps.sh
cmake --preset "$preset" ${CI:+-DMAROWAY_WERROR=ON} >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
