#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kestrin on a demo folder of broken entries.
# On a machine without a display the window opens on a virtual one (Xvfb); the script then saves
# a screenshot of it and says where.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
# Only the two programs it runs: not the tests and benchmarks of the build.
"$top/tools/build.sh" win64 Kestrin kestrinc

. "$top/tools/wine-env.sh"
. "$top/tools/display.sh"
kestrin_display_start
kestrin_wine_start
trap 'kestrin_wine_stop; kestrin_display_stop' EXIT

demo="$top/build/demo"
"$top/tests/win32/make-fixture.sh" "$demo"
demo_windows="Z:${demo//\//\\}"

echo "== The console companion on the demo folder $demo_windows"
"$KESTRIN_WINE" "$top/build/win64/app/kestrinc/kestrinc.exe" "$demo_windows" 2>/dev/null | tr '\t' '>' || true

exe="$top/build/win64/app/Kestrin.exe"
[ -f "$exe" ] || exit 0
echo "== Starting Kestrin on $DISPLAY: type $demo_windows into the folder box and press Begin Search."
"$KESTRIN_WINE" "$exe" &
program=$!
if [ -n "$KESTRIN_XVFB_PID" ]; then
  sleep 5
  import -display "$DISPLAY" -window root "$top/build/run-screenshot.png"
  echo "The window runs on the virtual display $DISPLAY; a screenshot is in $top/build/run-screenshot.png."
  echo "Press Ctrl+C to end it."
fi
wait "$program"
