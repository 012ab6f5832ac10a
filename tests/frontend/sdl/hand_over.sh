#!/usr/bin/env bash
# Two starts of the window on one data folder, as a file manager makes them: the second hands its
# file (a name with a space and a line break) to the first and exits; the first imports it.
#
#   hand_over.sh MAROWAY WORK ADDON
set -euo pipefail
maroway=$1 work=$2 addon=$3
rm -rf "$work"
mkdir -p "$work/run" "$work/games/com.mojang"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export SDL_FRAMEBUFFER_ACCELERATION=0 LANGUAGE=en
# Under the address sanitizer, the window's system libraries (loaded and unloaded by SDL) leave
# allocations the leak checker cannot name; they are not the app's.
[ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
file="$work/an odd
name.mcpack"
cp "$addon" "$file"
args=(--data-dir "$work/data" --games-dir "$work/games/com.mojang")
"$maroway" "${args[@]}" >"$work/first.out" 2>&1 &
first=$!
trap 'kill "$first" 2>/dev/null || true' EXIT
# The first window listens once it is up.
for _ in $(seq 400); do
  compgen -G "$work/run/maroway-*.sock" >/dev/null && break
  kill -0 "$first" 2>/dev/null || { echo "the first window ended:"; cat "$work/first.out"; exit 1; }
  sleep 0.05
done
second=0
"$maroway" "${args[@]}" "$file" >"$work/second.out" 2>&1 || second=$?
cat "$work/second.out"
[ "$second" -eq 0 ] || { echo "the second start exited $second"; exit 1; }
grep -q "takes over the files" "$work/second.out" || { echo "the second start opened a window"; exit 1; }
for _ in $(seq 400); do
  grep -q "Handed over by another start: 1 file(s)" "$work/data/log.txt" 2>/dev/null && break
  sleep 0.05
done
grep "Handed over\|name.mcpack" "$work/data/log.txt" || { echo "the first window got nothing"; exit 1; }
grep -q "an odd" "$work/data/log.txt" || { echo "the file's name did not arrive whole"; exit 1; }
kill -TERM "$first"
status=0
wait "$first" || status=$?
trap - EXIT
[ "$status" -eq 143 ] || { echo "the first window ended with $status"; cat "$work/first.out"; exit 1; }
[ -z "$(compgen -G "$work/run/maroway-*.sock")" ] || { echo "the socket was left behind"; exit 1; }
echo "handed over"
