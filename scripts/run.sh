#!/usr/bin/env bash
# Builds the app and runs it on the demo pack: in a window when there is a display, else headless
# under the demo script, printing its transcript. Extra arguments go to maroway.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target maroway
exe=build/default/apps/maroway/maroway
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi
echo "No display: running headless under tests/scripts/demo.mwscript (data in build/default/demo-data)."
rm -rf build/default/demo-data
# The demo script checks English texts, so it runs in English whatever the system's language.
exec env LANGUAGE= LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 "$exe" --headless --script tests/scripts/demo.mwscript --data-dir build/default/demo-data \
  --games-dir build/default/demo-data/com.mojang "$@"
