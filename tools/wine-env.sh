# Sourced by the build and test scripts: a Wine prefix of our own and one persistent wineserver,
# so each test process starts in milliseconds instead of seconds.
#   . tools/wine-env.sh && kestrin_wine_start
#   ... run Windows programs with "$KESTRIN_WINE" ...
#   kestrin_wine_stop

export WINEPREFIX="${KESTRIN_WINEPREFIX:-$HOME/.local/share/kestrin/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts, and no debugger for a program that crashes: it would wait
# for ever on a machine without a terminal, holding the test run until its timeout.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
export KESTRIN_WINE=/usr/lib/wine/wine64
KESTRIN_WINESERVER=/usr/lib/wine/wineserver

# Makes the prefix when it is not there yet; nothing else. A script may run it in the background
# while it builds, and wait for it before kestrin_wine_start.
kestrin_wine_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix in $WINEPREFIX (once, about 15 s)..."
    "$KESTRIN_WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
    "$KESTRIN_WINESERVER" -w 2>/dev/null || true  # until the registry is on disk
  fi
}

kestrin_wine_start() {
  kestrin_wine_prefix
  # A persistent server for this prefix (a second one for the same prefix exits at once); setsid
  # keeps it out of our process group. Wine programs started before it listens would start a
  # server of their own that ends with them, so wait for it (30 s at most).
  setsid "$KESTRIN_WINESERVER" -p </dev/null >/dev/null 2>&1 &
  local _
  for _ in $(seq 300); do kestrin_wine_server_running && break; sleep 0.1; done
  # Start the session's services now, with no terminal or pipe to inherit and hold open.
  "$KESTRIN_WINE" wineboot </dev/null >/dev/null 2>&1 || true
}

# Whether a server serves this prefix: a running wineserver works in a folder named after the
# prefix's device and inode numbers.
kestrin_wine_server_running() {
  local device inode folder cwd
  read -r device inode < <(stat -c '%d %i' "$WINEPREFIX")
  folder=$(printf 'server-%x-%x' "$device" "$inode")
  for cwd in /proc/[0-9]*/cwd; do
    [ "$(basename "$(readlink "$cwd" 2>/dev/null)")" = "$folder" ] && return 0
  done
  return 1
}

kestrin_wine_stop() {
  "$KESTRIN_WINESERVER" -k 2>/dev/null || true
}
