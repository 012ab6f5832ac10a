#!/usr/bin/env bash
# Runs one documented command in a fresh work folder and checks what a user would see.
#
#   run_smoke.sh WORK EXIT [--env NAME=VALUE] [--mkdir PATH] [--expect REGEX] [--contains TEXT]
#                [--file PATH] [--copy SRC DST]... -- COMMAND...
#
# EXIT: the exit code the command must end with. --expect / --contains: a line of its output
# (stdout and stderr together) matches the extended regular expression / holds the text; --file:
# the file exists after the run; --mkdir: a folder made before it; --copy: a folder copied before it. @WORK@ in any argument stands
# for the work folder. The command runs inside the work folder, in English, with no display (so a
# window runs offscreen on the software renderer, presenting from memory: Mesa's software GL,
# which SDL would pick otherwise, leaks at exit and fails the LeakSanitizer build).
set -uo pipefail
work=$1 want=$2
shift 2
env_vars=() dirs=() expects=() contains=() files=() copies=()
while (($#)); do
    case $1 in
        --env) env_vars+=("${2//@WORK@/$work}"); shift 2 ;;
        --mkdir) dirs+=("${2//@WORK@/$work}"); shift 2 ;;
        --expect) expects+=("${2//@WORK@/$work}"); shift 2 ;;
        --contains) contains+=("${2//@WORK@/$work}"); shift 2 ;;
        --file) files+=("${2//@WORK@/$work}"); shift 2 ;;
        --copy) copies+=("$2" "${3//@WORK@/$work}"); shift 3 ;;
        --) shift; break ;;
        *) echo "run_smoke.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
(($#)) || { echo "run_smoke.sh: no command after --" >&2; exit 2; }
command=()
for word in "$@"; do command+=("${word//@WORK@/$work}"); done

rm -rf "$work"
mkdir -p "$work" "${dirs[@]}"
for ((i = 0; i < ${#copies[@]}; i += 2)); do cp -R "${copies[i]}" "${copies[i + 1]}" || exit 2; done
cd "$work" || exit 2
env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_MESSAGES LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0 SDL_RENDER_DRIVER=software \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/xdg" \
    "${env_vars[@]}" "${command[@]}" >"$work/output.txt" 2>&1 </dev/null
rc=$?
cat "$work/output.txt"
failed=0
if ((rc != want)); then
    echo "SMOKE FAILED: exit code $rc, expected $want: ${command[*]}"
    failed=1
fi
for e in "${expects[@]}"; do
    grep -Eq -- "$e" "$work/output.txt" || { echo "SMOKE FAILED: no line matches /$e/"; failed=1; }
done
for c in "${contains[@]}"; do
    grep -Fq -- "$c" "$work/output.txt" || { echo "SMOKE FAILED: no line holds \"$c\""; failed=1; }
done
for f in "${files[@]}"; do
    [[ -e "$f" ]] || { echo "SMOKE FAILED: $f was not made"; failed=1; }
done
exit "$failed"
