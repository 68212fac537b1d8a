#!/usr/bin/env bash
# Builds everything with the sanitizers and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
# The layers first: it takes a second and names the include that breaks them.
"$top/scripts/check-layers.sh"
build=${VELUMIN_TEST_BUILD:-$top/build-test}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELUMIN_SANITIZE=ON
jobs=${VELUMIN_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300

# The short fuzz run of every reader (scripts/fuzz.sh; skipped where the landing
# queue runs, which leaves it to the final check).
if [[ ${VELUMIN_SKIP_FUZZ:-0} != 1 ]]; then
  VELUMIN_JOBS=$jobs "$top/scripts/fuzz.sh" "${VELUMIN_FUZZ_SECONDS:-30}"
fi

# The B-Plus bench fails when a paced line carries less than 90% of its payload
# capacity. It takes about a minute (the line is slow on purpose), so like the
# fuzz runs it is left out where the landing queue runs, unless asked for.
if [[ ${VELUMIN_SKIP_BENCH:-${VELUMIN_SKIP_FUZZ:-0}} != 1 ]] && [[ -x $build/bench/bench_bplus ]]; then
  "$build/bench/bench_bplus" --quick --check
fi

# The store, encoder and MIME benches, in a Release build of their own (figures from
# the sanitized build say nothing) and in their short mode: they print their
# ratios and fail only when a load, save or conversion goes wrong. Left out
# where the landing queue runs, like the B-Plus bench.
if [[ ${VELUMIN_SKIP_BENCH:-${VELUMIN_SKIP_FUZZ:-0}} != 1 ]]; then
  bench=${VELUMIN_BENCH_BUILD:-$top/build-bench}
  cmake -S "$top" -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUMIN_GUI=OFF -DVELUMIN_TESTS=OFF
  cmake --build "$bench" -j "$jobs" --target bench_store bench_encoders bench_mime
  "$bench/bench/bench_store" --quick
  "$bench/bench/bench_encoders" --quick
  "$bench/bench/bench_mime" --quick
fi

# The ThreadSanitizer build of the patrol and GUI tests (scripts/test-tsan.sh;
# skipped where the landing queue runs, VELUMIN_SKIP_TSAN=1).
VELUMIN_JOBS=$jobs "$top/scripts/test-tsan.sh"
