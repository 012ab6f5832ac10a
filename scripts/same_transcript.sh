#!/usr/bin/env bash
# Runs one headless script many times, with every core kept busy meanwhile, and checks that each
# run prints the same transcript: a headless run must not depend on the machine's load.
# Usage: scripts/same_transcript.sh [--runs N] [--no-load] [--build DIR] SCRIPT
#   SCRIPT   a tests/scripts/*.mwscript file (its "#!" lines are honoured as in the test run)
# Exits 0 when all transcripts are the same; otherwise names the runs that differ and shows a diff.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=20
load=1
build=build/default
while [[ $# -gt 1 ]]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --no-load) load=0; shift ;;
        --build) build=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[[ $# -eq 1 ]] || { sed -n 4,6p "$0" >&2; exit 2; }
script=$(realpath "$1")
exe=$build/apps/maroway/maroway
[[ -x $exe ]] || { echo "no $exe: build first (cmake --build --preset default)" >&2; exit 2; }

out=$(mktemp -d)
busy=()
stop_load() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
    busy=()
}
trap 'stop_load; rm -rf "$out"' EXIT
if [[ $load -eq 1 ]]; then
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        busy+=($!)
    done
fi

# One work folder for every run, so the paths in the transcripts are the same too.
work=$out/work
for i in $(seq "$runs"); do
    cmake -DMAROWAY="$exe" -DSCRIPT="$script" -DWORK="$work" -DPACK="$build/packs/demo" \
        -P tests/scripts/run_script.cmake >"$out/run$i.log" 2>&1 ||
        { echo "run $i failed:"; tail -20 "$out/run$i.log"; exit 1; }
    cp "$work/transcript.txt" "$out/transcript$i.txt"
done
stop_load

distinct=$(md5sum "$out"/transcript*.txt | awk '{print $1}' | sort -u | wc -l)
if [[ $distinct -eq 1 ]]; then
    echo "$(basename "$script"): $runs runs$([[ $load -eq 1 ]] && echo " under load"), one transcript"
    exit 0
fi
echo "$(basename "$script"): $runs runs, $distinct distinct transcripts"
for i in $(seq 2 "$runs"); do
    if ! cmp -s "$out/transcript1.txt" "$out/transcript$i.txt"; then
        echo "run $i differs from run 1:"
        diff "$out/transcript1.txt" "$out/transcript$i.txt" | head -20
        break
    fi
done
exit 1
