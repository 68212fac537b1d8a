#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) in a
# build folder of their own and runs each for the given seconds (default 30),
# seeded from fuzz/seeds/<name without fuzz_> and the tests' data. The targets
# run side by side, as many at once as there are jobs, so the short run of
# every target takes about its seconds in all. A crash stops the script with
# its input kept under <build>/crashes; keep it as a named fixture beside the
# seeds (fuzz/seeds/...) and in the tests.
#   scripts/fuzz.sh          the short run of every change
#   scripts/fuzz.sh 1800     a longer run: half an hour per target
#   scripts/fuzz.sh 600 fuzz_list   one target
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build=${VELUMIN_FUZZ_BUILD:-$top/build-fuzz}
jobs=${VELUMIN_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELUMIN_FUZZ=ON -DVELUMIN_GUI=OFF -DVELUMIN_TESTS=OFF -DVELUMIN_BENCH=OFF >/dev/null
targets=("$@")
if ! ((${#targets[@]})); then
  for f in "$top"/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$f" .cpp)")
  done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The seeds of each target: its own folder and the test data of the same form.
seeds_of() {
  echo "$top/fuzz/seeds/${1#fuzz_}"
  case $1 in
    fuzz_document) echo "$top/tests/store/data/*.kav" ;;
    fuzz_list) echo "$top/tests/store/data/*.lst" ;;
    fuzz_item) echo "$top/tests/store/data/item-*.bin" ;;
    fuzz_profile) echo "$top/tests/platform/data/*.ini" ;;
  esac
}

mkdir -p "$build/crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_one() {
  local t=$1 corpus=$build/corpus/$1
  mkdir -p "$corpus"
  for s in $(seeds_of "$t"); do
    [[ -e $s ]] && cp -r "$s"/. "$corpus"/ 2>/dev/null || cp "$s" "$corpus"/ 2>/dev/null || true
  done
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=0 -artifact_prefix="$build/crashes/$t-" "$corpus" >"$build/$t.log" 2>&1
}

echo "fuzz: ${targets[*]} for ${seconds}s each, $jobs at once"
declare -A pids=()
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do
    wait -n || true
  done
  run_one "$t" &
  pids[$t]=$!
done
status=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    echo "fuzz: $t: $(tail -1 "$build/$t.log")"
  else
    echo "fuzz: $t found a crash; input in $build/crashes, log in $build/$t.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/$t.log" | head -10
    status=1
  fi
done
exit $status
