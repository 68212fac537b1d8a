#!/usr/bin/env bash
# Builds the program and starts it; arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=${VELUMIN_BUILD:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUMIN_TESTS=OFF -DVELUMIN_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target velumin
exec "$build/src/app/velumin" "$@"
