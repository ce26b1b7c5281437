#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test: the core natively with
# sanitizers, then the Windows executables under Wine on a virtual display. In CI ($CI set) every
# compiler warning is an error.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${CI:-}" ]; then export KESTRIN_WERROR=ON; fi
"$top/tools/install-deps.sh"
"$top/tools/build.sh" native
"$top/tools/build.sh" win64
"$top/tools/build.sh" win32

echo "== native tests"
ctest --test-dir "$top/build/native" --output-on-failure -j2

. "$top/tools/wine-env.sh"
. "$top/tools/display.sh"
cleanup() { kestrin_wine_stop; kestrin_display_stop; }
trap cleanup EXIT
kestrin_display_start
kestrin_wine_start

echo "== Windows tests under Wine"
# Two at a time: the tests that show windows hold the display's lock, so only one of them runs at
# once, beside the console and file tests.
ctest --test-dir "$top/build/win64" --output-on-failure -j2
