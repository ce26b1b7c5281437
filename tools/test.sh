#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test: the core natively with
# sanitizers, then the Windows executables under Wine on a virtual display. In CI ($CI set) every
# compiler warning is an error. Each step prints how long it took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${CI:-}" ]; then export KESTRIN_WERROR=ON; fi
started=$SECONDS
step() { echo "== $* (at $((SECONDS - started)) s)"; }

step "installing what is missing"
"$top/tools/install-deps.sh"

# The tests start Python hundreds of times. A version manager's shim in front of the system's
# Python (pyenv's, on these machines) costs most of a second a start, minutes in all: the
# system's own, which install-deps.sh installs, goes first on the PATH.
if [ -x /usr/bin/python3 ] && [ "$(command -v python3)" != /usr/bin/python3 ]; then
  mkdir -p "$top/build/python"
  ln -sf /usr/bin/python3 "$top/build/python/python3"
  export PATH="$top/build/python:$PATH"
fi

. "$top/tools/wine-env.sh"
. "$top/tools/display.sh"
win32_build=""
prefix_made=""
fixture_made=""
native_tests=""
cleanup() {
  [ -z "$native_tests" ] || wait "$native_tests" 2>/dev/null || true
  [ -z "$fixture_made" ] || wait "$fixture_made" 2>/dev/null || true
  [ -z "$win32_build" ] || kill "$win32_build" 2>/dev/null || true
  [ -z "$prefix_made" ] || wait "$prefix_made" 2>/dev/null || true
  kestrin_wine_stop
  kestrin_display_stop
}
trap cleanup EXIT
# A fresh Wine prefix takes a quarter of a minute, most of it waiting: it is made on the display
# while the builds run.
kestrin_display_start
prefix_log="$top/build/wine-prefix.log"
mkdir -p "$top/build"
kestrin_wine_prefix >"$prefix_log" 2>&1 &
prefix_made=$!
# So are the end-to-end suite's folder trees (two hundred thousand files): its fixture test, first
# of the Wine tests, then finds them made and takes a second instead of twenty. The folder is the
# one tests/e2e/CMakeLists.txt gives that test.
fixture_log="$top/build/e2e-fixture.log"
python3 "$top/tests/e2e/make_fixture.py" "$top/build/win64/tests/e2e/fixture" >"$fixture_log" 2>&1 &
fixture_made=$!

step "building: native"
"$top/tools/build.sh" native
# The native tests (seconds) run while the win64 build begins.
native_log="$top/build/native-tests.log"
ctest --test-dir "$top/build/native" --output-on-failure -j2 >"$native_log" 2>&1 &
native_tests=$!
step "building: win64 (executables and tests), the native tests beside it"
"$top/tools/build.sh" win64 all

step "native tests"
native_passed=0
wait "$native_tests" && native_passed=1
native_tests=""
cat "$native_log"
[ "$native_passed" = 1 ] || { echo "The native tests failed." >&2; exit 1; }

# The benchmarks (no test runs them) and the i686 build (which feeds only the release test at the
# end) compile while the Wine tests run, which leave a core idle most of the time. They yield the
# processor to the tests (nice): a test that waits on the window then waits no longer for a
# compiler, and the builds take what the tests leave.
step "building: win64 benchmarks, then win32, beside the Wine tests"
win32_log="$top/build/win32-build.log"
# (The win64 build is configured already: not again while its tests run.)
{ nice -n 10 cmake --build "$top/build/win64" --target kestrin_benchmarks && nice -n 10 "$top/tools/build.sh" win32; } >"$win32_log" 2>&1 &
win32_build=$!

wait "$prefix_made" || true
prefix_made=""
cat "$prefix_log"
# A failure here shows again in the fixture test itself.
wait "$fixture_made" || cat "$fixture_log"
fixture_made=""
kestrin_wine_start

step "Windows tests under Wine"
# Three at a time: most of them wait for Wine more than they compute. The end-to-end halves have
# displays of their own; the other tests that show windows hold the shared display's lock.
ctest --test-dir "$top/build/win64" --output-on-failure -j3 -LE release

step "waiting for the benchmarks and the win32 build"
if ! wait "$win32_build"; then
  cat "$win32_log"
  echo "The benchmarks' or the win32 build failed." >&2
  exit 1
fi
cat "$win32_log"
step "release packages"
ctest --test-dir "$top/build/win64" --output-on-failure -L release
step "done"
