#!/usr/bin/env bash
# Runs the whole Wine suite, two tests at a time as tools/test.sh runs it, several times in a row
# while a second build keeps the machine busy: a suite that passes here does not depend on how fast
# the program answers. Brings build/win64 and
# build/win32 up to date first; the load is a from-scratch i686 build in build/stress-load, started
# anew each time it ends, and stopped together with everything else when the runs are over.
#   stress-test.sh [RUNS]     (default 5; exit status 0 only when every run passed)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
load_dir=$top/build/stress-load
logs=$top/build/stress-logs

"$top/tools/install-deps.sh"
# The suite's own builds, the i686 one for the release test (up to date, they build in seconds).
"$top/tools/build.sh" win64 >/dev/null
"$top/tools/build.sh" win32 >/dev/null

. "$top/tools/wine-env.sh"
. "$top/tools/display.sh"
load_pid=""
cleanup() {
  # The build loop runs in a process group of its own: end the group, compilers included.
  if [ -n "$load_pid" ]; then kill -- "-$load_pid" 2>/dev/null || true; wait "$load_pid" 2>/dev/null || true; fi
  kestrin_wine_stop
  kestrin_display_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kestrin_display_start
kestrin_wine_start

rm -rf "$logs"
mkdir -p "$logs"
setsid bash -c '
  while :; do
    rm -rf "$2"
    if cmake -S "$1" -B "$2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$1/cmake/toolchain-mingw-i686.cmake" -DBUILD_TESTING=OFF &&
      cmake --build "$2"; then
      echo "== a build from scratch finished"
    else
      sleep 1
    fi
  done' load-build "$top" "$load_dir" >"$logs/load-build.log" 2>&1 </dev/null &
load_pid=$!
echo "Build loop started (process group $load_pid, log $logs/load-build.log)."

passed=0
failed=0
for run in $(seq "$runs"); do
  log=$logs/run-$run.log
  start=$(date +%s)
  if ctest --test-dir "$top/build/win64" --output-on-failure -j3 >"$log" 2>&1; then
    passed=$((passed + 1)) verdict=passed
  else
    failed=$((failed + 1)) verdict=FAILED
  fi
  echo "Run $run of $runs: $verdict in $(($(date +%s) - start)) s, load average $(cut -d' ' -f1-3 /proc/loadavg) ($log)"
  [ "$verdict" = passed ] || grep -E 'Failed|FAILED|\*\*\*' "$log" | sed 's/^/    /' || true
done
builds=$(grep -c '^== a build from scratch finished' "$logs/load-build.log" || true)
echo "The build loop finished $builds builds from scratch meanwhile."
echo "Stress: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
