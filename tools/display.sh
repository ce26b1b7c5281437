# Sourced: an X display for the window. Uses $DISPLAY when one answers; otherwise starts Xvfb on a
# free display number (with a screen of SIZE, 1280x1024x24 unless given) and says so.
#   . tools/display.sh && kestrin_display_start [SIZE] ... kestrin_display_stop

KESTRIN_XVFB_PID=""

kestrin_display_start() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  # Xvfb picks a free display number itself and writes it to the file given: no race with other
  # displays, and none with a number that a display left behind still holds.
  local number_file number _
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  KESTRIN_XVFB_PID=$!
  for _ in $(seq 300); do [ -s "$number_file" ] && break; sleep 0.1; done
  number=$(head -n1 "$number_file")
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "The virtual display did not start within 30 s." >&2
    return 1
  fi
  export DISPLAY=":$number"
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "The virtual display $DISPLAY does not answer." >&2
    return 1
  fi
  echo "Started a virtual display (Xvfb) as $DISPLAY."
}

kestrin_display_stop() {
  if [ -n "$KESTRIN_XVFB_PID" ]; then kill "$KESTRIN_XVFB_PID" 2>/dev/null || true; fi
  KESTRIN_XVFB_PID=""
}
