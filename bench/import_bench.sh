#!/usr/bin/env bash
# Import of a 3,000-file, 60 MB resource pack: the desktop importer (as `maroway import` runs it)
# against bsdtar -xf, and unzip, each followed by sync -f on the same archive into an empty folder. Both are timed
# as whole processes. The importer also validates every entry and manifest first and swaps the
# pack in atomically; sync -f is the peer's equal of its one file-system flush.
#
#   bench/import_bench.sh [path/to/import_bench] [rounds] [files]
#
# files: how many files the pack holds (default 3000; fewer for a short look or a smoke test).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$(ls -t "$root"/build/*/bench/import_bench 2>/dev/null | head -n1)}
rounds=${2:-3}
files=${3:-3000}
[[ "$files" =~ ^[0-9]+$ && "$files" -ge 2 ]] || { echo "files: a number of at least 2" >&2; exit 2; }
[[ -x "$tool" ]] || { echo "import_bench not found; build the target import_bench" >&2; exit 2; }
command -v bsdtar >/dev/null || { echo "bsdtar not found (apt-get install libarchive-tools)" >&2; exit 2; }
command -v unzip >/dev/null || { echo "unzip not found (apt-get install unzip)" >&2; exit 2; }

work=$(mktemp -d /tmp/maroway-import-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
pack="$work/big.mcpack"

# Files of 20,000 bytes: two in three incompressible (textures), one in three JSON text.
python3 - "$pack" "$files" <<'PY'
import json, os, random, sys, zipfile
random.seed(7)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("manifest.json", json.dumps({
        "format_version": 2,
        "header": {"name": "Bench pack", "uuid": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
                   "version": [1, 0, 0], "min_engine_version": [1, 20, 0]},
        "modules": [{"type": "resources", "uuid": "1f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
                     "version": [1, 0, 0]}]}))
    for i in range(int(sys.argv[2]) - 1):
        if i % 3 == 2:
            text = json.dumps({"id": i, "values": [random.random() for _ in range(1200)]})
            z.writestr(f"textures/data/d{i:04d}.json", text[:20000].ljust(20000))
        else:
            z.writestr(f"textures/blocks/b{i // 100:02d}/t{i:04d}.png", os.urandom(20000))
PY
sync -f "$pack"

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

ours=() peers=() unzips=()
for ((i = 1; i <= rounds; i++)); do
    rm -rf "$work/tar"; mkdir -p "$work/tar"; sync -f "$work"
    t0=$(now); bsdtar -xf "$pack" -C "$work/tar"; sync -f "$work/tar"; t1=$(now)
    peers+=("$(echo "$t1 - $t0" | bc -l)")
    rm -rf "$work/unzip"; mkdir -p "$work/unzip"; sync -f "$work"
    t0=$(now); unzip -q "$pack" -d "$work/unzip"; sync -f "$work/unzip"; t1=$(now)
    unzips+=("$(echo "$t1 - $t0" | bc -l)")

    rm -rf "$work/games"; mkdir -p "$work/games/com.mojang"; sync -f "$work"
    t0=$(now); "$tool" "$pack" "$work/games/com.mojang" bench >/dev/null; t1=$(now)
    ours+=("$(echo "$t1 - $t0" | bc -l)")
    diff -r "$work/tar" "$work/games/com.mojang/resource_packs/bench" >/dev/null ||
        { echo "the imported pack differs from bsdtar's extraction" >&2; exit 1; }
done

m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_peer=$(printf '%s\n' "${peers[@]}" | median)
m_unzip=$(printf '%s\n' "${unzips[@]}" | median)
printf 'resource pack import, %d files, %.0f MB, median of %d rounds\n' "$files" "$(echo "$files * 0.02" | bc -l)" "$rounds"
printf '  importer (validated, flushed, swapped in)  %.3f s\n' "$m_ours"
printf '  bsdtar -xf + sync -f                       %.3f s   ratio %.2fx (target <= 1.00x)\n' \
    "$m_peer" "$(echo "$m_ours / $m_peer" | bc -l)"
printf '  unzip + sync -f                            %.3f s   ratio %.2fx\n' \
    "$m_unzip" "$(echo "$m_ours / $m_unzip" | bc -l)"
