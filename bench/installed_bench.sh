#!/usr/bin/env bash
# Reading what a games folder of 500 packs and 50,000 files holds (names from the language files,
# versions, sizes on disk), as the My add-ons page and `maroway list` read it, against du -s of
# the same folder. Both are timed as whole processes, on a warm cache.
#
#   bench/installed_bench.sh [path/to/installed_bench] [rounds] [packs]
#
# packs: how many packs the folder holds, with 100 files each (default 500; fewer for a short look).
# Then, with 200 worlds added (packs / 2.5 for fewer packs), listing the worlds with the packs
# each has on, as `maroway worlds` does, against du -s of the whole folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$(ls -t "$root"/build/*/bench/installed_bench 2>/dev/null | head -n1)}
rounds=${2:-3}
packs=${3:-500}
[[ "$packs" =~ ^[1-9][0-9]*$ ]] || { echo "packs: a whole number of at least 1" >&2; exit 2; }
[[ -x "$tool" ]] || { echo "installed_bench not found; build the target installed_bench" >&2; exit 2; }

work=$(mktemp -d /tmp/maroway-installed-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
games="$work/com.mojang"
"$tool" generate "$games" "$packs" $((packs * 100))
files=$(find "$games" -type f | wc -l)

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Warm the cache with one of each first.
du -s "$games" >/dev/null
listed=$("$tool" list "$games")
[[ "$listed" == "entries=$packs "* ]] || { echo "the list has not every pack: $listed" >&2; exit 1; }

ours=() dus=()
for ((i = 1; i <= rounds; i++)); do
    t0=$(now); du -s "$games" >/dev/null; t1=$(now)
    "$tool" list "$games" >/dev/null; t2=$(now)
    dus+=("$(echo "$t1 - $t0" | bc -l)")
    ours+=("$(echo "$t2 - $t1" | bc -l)")
done

m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_du=$(printf '%s\n' "${dus[@]}" | median)
printf 'installed content of %d packs, %d files, warm cache, median of %d rounds\n' "$packs" "$files" "$rounds"
printf '  list (names, versions, sizes)   %.3f s\n' "$m_ours"
printf '  du -s                            %.3f s   ratio %.2fx (target <= 1.20x)\n' "$m_du" "$(echo "$m_ours / $m_du" | bc -l)"

worlds=$(( packs * 2 / 5 ))
(( worlds > 0 )) || worlds=1
"$tool" add-worlds "$games" "$worlds"
du -s "$games" >/dev/null
listed=$("$tool" worlds "$games")
[[ "$listed" == "worlds=$((worlds + packs / 10)) "* ]] || { echo "the worlds are not all listed: $listed" >&2; exit 1; }
ours=() dus=()
for ((i = 1; i <= rounds; i++)); do
    t0=$(now); du -s "$games" >/dev/null; t1=$(now)
    "$tool" worlds "$games" >/dev/null; t2=$(now)
    dus+=("$(echo "$t1 - $t0" | bc -l)")
    ours+=("$(echo "$t2 - $t1" | bc -l)")
done
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_du=$(printf '%s\n' "${dus[@]}" | median)
printf 'worlds: %d worlds and %d packs, warm cache, median of %d rounds\n' "$worlds" "$packs" "$rounds"
printf '  worlds (lists, names) vs du -s   %.3f s   ratio %.2fx (target <= 2.00x)\n' "$m_ours" "$(echo "$m_ours / $m_du" | bc -l)"
