#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) in a
# build folder of their own and runs each for the given seconds (default 30),
# seeded from fuzz/seeds and the tests' data. A crash stops the script with
# its input kept under <build>/crashes; keep it as a named fixture in the tests.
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
((${#targets[@]})) || targets=(fuzz_document fuzz_list fuzz_item fuzz_profile)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The seeds of each target: its own folder and the test data of the same form.
seeds_of() {
  case $1 in
    fuzz_document) echo "$top/fuzz/seeds/document $top/tests/store/data/*.kav" ;;
    fuzz_list) echo "$top/fuzz/seeds/list $top/tests/store/data/*.lst" ;;
    fuzz_item) echo "$top/fuzz/seeds/item $top/tests/store/data/item-*.bin" ;;
    fuzz_profile) echo "$top/fuzz/seeds/profile $top/tests/platform/data/*.ini" ;;
  esac
}

mkdir -p "$build/crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  for s in $(seeds_of "$t"); do
    [[ -e $s ]] && cp -r "$s"/. "$corpus"/ 2>/dev/null || cp "$s" "$corpus"/ 2>/dev/null || true
  done
  echo "fuzz: $t for ${seconds}s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=0 -artifact_prefix="$build/crashes/$t-" "$corpus" >"$build/$t.log" 2>&1; then
    echo "fuzz: $t found a crash; input in $build/crashes, log in $build/$t.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/$t.log" | head -10
    status=1
  else
    tail -1 "$build/$t.log"
  fi
done
exit $status
