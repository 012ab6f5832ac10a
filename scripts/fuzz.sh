#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build/fuzz and runs each one.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target, default 20 (what CI runs). TARGET is one of importer, manifest, csv, pack,
# script; default all. A longer hunt: scripts/fuzz.sh 3600 importer
# Inputs found to add coverage collect in build/fuzz/corpus/<target>/ (merge the good ones into
# fuzz/corpus/<target>/ with the fuzzer's -merge=1). A crash stops that target, leaves its input in
# build/fuzz/artifacts/<target>/ and makes the script fail; replay it with
#   build/fuzz/fuzz/<target>_fuzz build/fuzz/artifacts/<target>/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2; }
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(importer manifest csv pack script)

MAROWAY_DEPS_FUZZ=1 scripts/deps.sh
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-O1 -DMAROWAY_FUZZ=ON \
  -DMAROWAY_SANITIZE=address,undefined -DBUILD_TESTING=OFF -DMAROWAY_BENCHMARKS=OFF \
  -DMAROWAY_WINDOW=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  seeds=fuzz/corpus/$t
  [ -d "$seeds" ] || { echo "unknown target: $t (no $seeds)" >&2; exit 2; }
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  echo "== $t: ${seconds}s"
  if ! "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "${dict[@]}" \
      "$build/corpus/$t" "$seeds" 2>"$build/$t.log"; then
    failed+=("$t")
    tail -n 40 "$build/$t.log" >&2
  else
    grep -E "^stat::number_of_executed_units|^Done" "$build/$t.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed in: ${failed[*]} (crash inputs in $build/artifacts/, logs in $build/<target>.log)" >&2
  exit 1
fi
echo "fuzzing: no crashes in ${targets[*]}"
