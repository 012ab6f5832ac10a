#!/usr/bin/env bash
# Builds the app and runs it on the demo pack. Extra arguments go to maroway.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target maroway
exec build/default/apps/maroway/maroway --pack packs/demo "$@"
