#!/usr/bin/env bash
# Runs one end-to-end test executable under Wine, on the X display of $DISPLAY or, when none
# answers (or KESTRIN_E2E_OWN_DISPLAY=1), on a virtual display of its own.
#   run-e2e.sh PREFIX DPI TEST.exe [test arguments...]
# The tests run in a Wine prefix of their own (PREFIX, copied once from the project's prefix), set
# to DPI pixels per inch: its wineserver serves nobody else, so no other program takes the
# keyboard focus from the window under test, and the screen setting of the shared prefix is never
# touched.
set -euo pipefail
prefix=$(realpath -m "$1")
dpi=$2
shift 2

wine=${KESTRIN_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
shared_prefix=${WINEPREFIX:-${KESTRIN_WINEPREFIX:-$HOME/.local/share/kestrin/wineprefix}}
export WINEDEBUG=${WINEDEBUG:--all}
# No installer prompts, and no debugger waiting for ever after a crash.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

. "$(dirname "$0")/../../tools/display.sh"
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  kestrin_display_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# With KESTRIN_E2E_OWN_DISPLAY=1, always on a virtual display of its own: then other tests that show
# windows, on the shared display, never take the keyboard focus from this one's.
if [ "${KESTRIN_E2E_OWN_DISPLAY:-}" = 1 ]; then unset DISPLAY; fi
kestrin_display_start 1600x1200x24

# A prefix copied before Wine last updated the project's prefix is made again: Wine would update
# it in place, through the hard links.
if [ -f "$prefix/system.reg" ] && [ -f "$shared_prefix/.update-timestamp" ] &&
  ! cmp -s "$prefix/.update-timestamp" "$shared_prefix/.update-timestamp"; then
  rm -rf "$prefix"
fi
if [ ! -f "$prefix/system.reg" ]; then
  partial=$prefix.partial
  rm -rf "$prefix" "$partial"
  if [ -f "$shared_prefix/system.reg" ]; then
    # Hard links for the system folder, whose programs and libraries Wine only reads, with copies
    # of its settings files; copies of the rest, without what other programs left in Temp.
    mkdir -p "$partial"
    tar -C "$shared_prefix" --exclude=./drive_c/windows --exclude='./drive_c/users/*/Temp/*' -cf - . |
      tar -C "$partial" -xf -
    cp -al "$shared_prefix/drive_c/windows" "$partial/drive_c/windows"
    find "$partial/drive_c/windows" -type f \( -iname '*.ini' -o -iname '*.inf' -o -iname '*.pnf' -o -iname '*.log' \) \
      -exec cp {} {}.copy \; -exec mv {}.copy {} \;
  else
    WINEPREFIX=$partial "$wine" wineboot -i >/dev/null 2>&1
    WINEPREFIX=$partial "$wineserver" -w
  fi
  mv "$partial" "$prefix"
fi

export WINEPREFIX=$prefix
# A server left from an earlier run would still draw on the display of that run.
"$wineserver" -k 2>/dev/null || true
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
# Wine's own window management: with no window manager on a virtual display, Wine would wait two
# seconds for each hidden window (a closed message box, the closed program) to be acknowledged.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
# The server and the desktop started for these changes read the old settings; start anew.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# The session's services start now, with no pipe of ctest's to inherit and hold open.
"$wine" wineboot </dev/null >/dev/null 2>&1 || true

# In the background, so that a signal from ctest (its timeout) reaches the clean-up at once.
KESTRIN_E2E_DPI=$dpi "$wine" "$@" </dev/null &
wait $!
