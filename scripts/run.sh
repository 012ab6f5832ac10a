#!/usr/bin/env bash
# Builds the app and runs it on the demo pack: in a window when there is a display, else headless
# under the demo script, printing its transcript. Extra arguments go to maroway.
# MAROWAY_BIN=path/to/maroway skips the build and uses that binary (its build folder keeps the data).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${MAROWAY_BIN:-}" ]; then
  exe=$(realpath "$MAROWAY_BIN")
else
  scripts/deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target maroway
  exe=build/default/apps/maroway/maroway
fi
data=$(realpath -m "$(dirname "$exe")/../../demo-data")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi
echo "No display: running headless under tests/scripts/demo.mwscript (data in $data)."
rm -rf "$data"
# The demo script checks English texts, so it runs in English whatever the system's language.
exec env LANGUAGE= LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 "$exe" --headless --script tests/scripts/demo.mwscript --data-dir "$data" \
  --games-dir "$data/com.mojang" "$@"
