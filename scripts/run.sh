#!/usr/bin/env bash
# Builds the program and starts it; arguments go to the program
# (velumin [/r | /x] [/a../e] [/rp PATTERN] [/z] [USERID[;PASSWORD]]).
# The program is a desktop program: it needs a display (X11 or Wayland) for a
# person to use it. Without one it still runs unattended, which serves a patrol
# from a script ("/x 'ID;PASSWORD'"; README: "Patrolling from a script").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=${VELUMIN_BUILD:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUMIN_GUI=ON -DVELUMIN_TESTS=OFF -DVELUMIN_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target velumin
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" && $# -eq 0 ]]; then
  echo "velumin: no display (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run it on a desktop, or see the README (\"Without a desktop\") for viewing it from another machine." >&2
  exit 2
fi
exec "$build/src/app/velumin" "$@"
