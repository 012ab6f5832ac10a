#!/usr/bin/env bash
# Runs a window test program on a private Xvfb screen of 1366x768 without a window manager, as a
# laptop's display is; exit 77 (skipped) where Xvfb is not installed (apt-get install xvfb).
set -euo pipefail
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (apt-get install xvfb): skipped"
  exit 77
fi
dir=$(mktemp -d)
# -noreset: by default the server resets when its last client leaves, and a window opened again
# at that moment (a test's second start) finds no display.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
# Xvfb writes its display number once it accepts clients.
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log"; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
# The software renderer presents from memory (Mesa's software GL leaks at exit under LeakSanitizer);
# the D-Bus library SDL starts on X11 keeps its buffers to the end.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/x11_lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
DISPLAY=":$(head -n1 "$dir/display")" MAROWAY_XVFB=1 SDL_AUDIODRIVER=dummy \
  SDL_FRAMEBUFFER_ACCELERATION=0 "$@"
