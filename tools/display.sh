# Sourced: an X display for the window. Uses $DISPLAY when one answers; otherwise starts Xvfb on a
# free display number and says so.
#   . tools/display.sh && kestrin_display_start ... kestrin_display_stop

KESTRIN_XVFB_PID=""

kestrin_display_start() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  KESTRIN_XVFB_PID=$!
  export DISPLAY=":$n"
  local _
  for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "The virtual display $DISPLAY did not answer within 30 s." >&2
    return 1
  fi
  echo "Started a virtual display (Xvfb) as $DISPLAY."
}

kestrin_display_stop() {
  if [ -n "$KESTRIN_XVFB_PID" ]; then kill "$KESTRIN_XVFB_PID" 2>/dev/null || true; fi
  KESTRIN_XVFB_PID=""
}
