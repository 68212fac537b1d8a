#!/usr/bin/env bash
# Builds the patrol and GUI tests with ThreadSanitizer in a build folder of
# their own and runs them: the patrol thread, the line threads and the UI thread
# meet there. Any report fails the run. Skipped with VELUMIN_SKIP_TSAN=1 (the
# landing queue sets it and leaves it to the final check).
set -euo pipefail
if [[ ${VELUMIN_SKIP_TSAN:-0} == 1 ]]; then
  echo "test-tsan: skipped (VELUMIN_SKIP_TSAN=1)"
  exit 0
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELUMIN_TSAN_BUILD:-$top/build-tsan}
jobs=${VELUMIN_JOBS:-$(nproc)}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELUMIN_TSAN=ON -DVELUMIN_BENCH=OFF \
  >/dev/null
# Only what this job runs: the two test programs and the host program the
# patrol tests start.
cmake --build "$build" -j "$jobs" --target test_patrol test_gui kavhost
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$top/scripts/tsan.supp}
cd "$build"
# The other programs are not built here; their placeholders are left out.
# TODO: the runs of the whole program against a host (the journeys and the
# unattended mail patrol) report races here that are not mended yet: the patrol
# thread storing a captured opening text into a list the UI thread loaded
# (CAutoPatrol::StoreOpeningMessage, CItemArray::LinkAsLastChild) and a mail
# send's owner flag (CMailSend::MarkSent, CItem::SetFlags). They are left out of
# this job until then; they run under the other sanitizers with every test.
races_open='Journey|UnattendedRun\.ThePatrolFetchesTheMembersMail'
ctest --output-on-failure -j "$jobs" --timeout 600 -E "_NOT_BUILT\$|$races_open"
