#!/usr/bin/env bash
# Packaged-add-on copy of a 512 MiB file: the installer bridge against cp on the same file.
# The bridge's copy is atomic (renamed into place once complete); it is shown against bare cp and,
# for reference, against cp followed by sync -f.
#
#   bench/install_bench.sh [path/to/install_bench] [rounds] [MiB]
#
# MiB: the file's size (default 512; smaller for a short look or a smoke test).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$(ls -t "$root"/build/*/bench/install_bench 2>/dev/null | head -n1)}
rounds=${2:-3}
mib=${3:-512}
[[ "$mib" =~ ^[1-9][0-9]*$ ]] || { echo "MiB: a whole number of at least 1" >&2; exit 2; }
[[ -x "$tool" ]] || { echo "install_bench not found; build the target install_bench" >&2; exit 2; }

work=$(mktemp -d /tmp/maroway-install-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets/addons" "$work/data" "$work/cp"
src="$work/assets/addons/big.mcpack"
head -c $((mib << 20)) /dev/urandom > "$src"
sync -f "$src"

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

ours=() cps=() cpsyncs=() growths=()
for ((i = 1; i <= rounds; i++)); do
    rm -f "$work/cp/big.mcpack"; sync -f "$work/cp"
    t0=$(now); cp "$src" "$work/cp/big.mcpack"; t1=$(now); sync -f "$work/cp/big.mcpack"; t2=$(now)
    cps+=("$(echo "$t1 - $t0" | bc -l)")
    cpsyncs+=("$(echo "$t2 - $t0" | bc -l)")
    rm -f "$work/cp/big.mcpack"; rm -rf "$work/data/addons"; sync -f "$work/data"
    out=$("$tool" "$work/assets" "$work/data" big.mcpack)
    ours+=("$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$out")")
    growths+=("$(sed -E 's/.*rss_growth_kib=(-?[0-9]+).*/\1/' <<<"$out")")
    cmp -s "$src" "$work/data/addons/big.mcpack" || { echo "copy differs from the source" >&2; exit 1; }
done

m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_cp=$(printf '%s\n' "${cps[@]}" | median)
m_cpsync=$(printf '%s\n' "${cpsyncs[@]}" | median)
max_growth=$(printf '%s\n' "${growths[@]}" | sort -g | tail -n1)
printf 'packaged add-on copy, %d MiB, median of %d rounds\n' "$mib" "$rounds"
printf '  bridge copy (atomic rename)    %.3f s\n' "$m_ours"
printf '  cp                              %.3f s   ratio %.2fx (target <= 1.10x)\n' "$m_cp" "$(echo "$m_ours / $m_cp" | bc -l)"
printf '  cp + sync -f                    %.3f s   ratio %.2fx\n' "$m_cpsync" "$(echo "$m_ours / $m_cpsync" | bc -l)"
printf '  peak RSS growth                 %d KiB (target < 16384 KiB)\n' "$max_growth"
