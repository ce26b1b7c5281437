#!/usr/bin/env bash
# The scan through latencyfs, a FUSE mount that makes every folder listing and attribute read
# wait, as a share does: the mount is a remote volume to the binding; the report with 8 reads in
# flight (and with the default for the volume) is the report with one, byte for byte; and SIGINT
# during a slow scan with reads in flight ends it within a second, its rows the first rows of the
# whole report. Skipped (exit 77) only where this machine has no FUSE.
#   latency-test.sh KESTRINC LATENCYFS POSIX_TESTS WORK_DIR
set -uo pipefail
exe=$1 latencyfs=$2 posix_tests=$3 work=$4
if [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "skipped: no /dev/fuse or no fusermount3 on this machine"
  exit 77
fi
# A mount a killed run left is taken away before its folder is.
fusermount3 -uz "$work/mount" 2>/dev/null
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd -P)
tree=$work/tree mount=$work/mount out=$work/out
mkdir -p "$mount" "$out"
failures=0 passes=0
pass() { echo "ok   $1"; passes=$((passes + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
is() { if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: '$3', expected '$2'"; fi; }
now_ms() { date +%s%3N; }

fs_pid=""
unmount() {
  if [ -n "$fs_pid" ]; then
    fusermount3 -u "$mount" 2>/dev/null || fusermount3 -uz "$mount" 2>/dev/null
    # latencyfs ends once unmounted; one that does not is ended.
    local due=$(($(now_ms) + 5000))
    while kill -0 "$fs_pid" 2>/dev/null && [ "$(now_ms)" -lt "$due" ]; do sleep 0.05; done
    kill -9 "$fs_pid" 2>/dev/null
    wait "$fs_pid" 2>/dev/null
    fs_pid=""
  fi
}
scan_pid=""
cleanup() {
  [ -z "$scan_pid" ] || kill -9 "$scan_pid" 2>/dev/null
  unmount
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Mounts the folder with the delays given (latencyfs's options); waits for the mount with a deadline.
mount_tree() {
  local source=$1
  shift
  "$latencyfs" "$source" "$mount" -f "$@" 2>"$out/latencyfs.log" &
  fs_pid=$!
  local due=$(($(now_ms) + 10000))
  until [ "$(stat -f -c %t "$mount" 2>/dev/null)" = 65735546 ]; do
    if ! kill -0 "$fs_pid" 2>/dev/null || [ "$(now_ms)" -gt "$due" ]; then
      cat "$out/latencyfs.log"
      fail "latencyfs did not mount the tree"
      exit 1
    fi
    sleep 0.02
  done
}

# --- A small tree of every shape the walk meets: deep, wide, empty folders, links to folders
# (one back to an ancestor), with listed entries (old dates, device names) throughout.
old() { touch -h -d '1975-06-01 12:00:00' "$@"; }
mkdir -p "$tree"
for a in 1 2 3 4; do
  for b in 1 2 3; do
    for c in 1 2 3; do
      mkdir -p "$tree/a$a/b$b/c$c"
      printf 'x' > "$tree/a$a/b$b/c$c/file.txt"
      printf 'x' > "$tree/a$a/b$b/c$c/old-$a$b$c.txt" && old "$tree/a$a/b$b/c$c/old-$a$b$c.txt"
    done
    printf 'x' > "$tree/a$a/b$b/CON.txt"
  done
  printf 'x' > "$tree/a$a/trail."
done
mkdir -p "$tree/deep/1/2/3/4/5/6/7/8" "$tree/empty"
printf 'x' > "$tree/deep/1/2/3/4/5/6/7/8/nul" && old "$tree/deep/1/2/3/4/5/6/7/8/nul"
mkdir -p "$tree/wide" && for i in $(seq 1 60); do printf 'x' > "$tree/wide/w$i.txt"; done
old "$tree/wide/w7.txt" "$tree/wide/w42.txt"
ln -s ../.. "$tree/a2/b2/up" && ln -s a1 "$tree/to-a1"
# Rows in the scanned folder itself: judged before any subfolder is opened.
for i in 1 2 3; do printf 'x' > "$tree/old-root-$i.txt" && old "$tree/old-root-$i.txt"; done
root_rows=3

# --- The mount is remote to the binding: a scan there keeps a share's reads in flight by default.
mount_tree "$tree" --dir-ms 5 --attr-ms 1
KESTRIN_REMOTE_FOLDER=$mount "$posix_tests" --gtest_filter='*AFolderIsRemoteOnANetworkOrFuseMountOnly*' \
  >"$out/remote.log" 2>&1
status=$?
if [ $status -eq 0 ] && ! grep -q SKIPPED "$out/remote.log"; then
  pass "the mount is a remote volume, a temp folder a local one"
else
  cat "$out/remote.log"
  fail "the remote volume test: exit $status"
fi

# --- The same report whatever the reads in flight.
"$exe" "$mount" --jobs 1 >"$out/one.csv" 2>"$out/one.err"
is "one read at a time: exit 1, rows listed" 1 $?
rows=$(($(wc -l <"$out/one.csv") - 1))
if [ "$rows" -ge 40 ] && grep -q "^.*,$mount/deep/1/2/3/4/5/6/7/8/nul"$'\r'"\$" "$out/one.csv"; then
  pass "the report lists the tree's rows through the mount ($rows)"
else
  fail "the report has $rows rows, the deepest missing or fewer than 40"
fi
if grep -q -e "/up/" -e "/to-a1/" "$out/one.csv"; then fail "a link was followed"; else pass "no link was followed"; fi
for jobs in 8 default; do
  args=(--jobs "$jobs")
  [ "$jobs" = default ] && args=()
  "$exe" "$mount" "${args[@]}" >"$out/$jobs.csv" 2>"$out/$jobs.err"
  is "--jobs $jobs: exit 1" 1 $?
  if cmp -s "$out/one.csv" "$out/$jobs.csv" && cmp -s "$out/one.err" "$out/$jobs.err"; then
    pass "--jobs $jobs: the report of one read at a time, byte for byte"
  else
    diff "$out/one.csv" "$out/$jobs.csv" | head -5
    fail "--jobs $jobs: the report differs from one read at a time"
  fi
done
unmount

# --- SIGINT during a slow scan, reads in flight: within a second, a prefix of the whole report.
# A share's 20 ms a listing, on a tree of 585 folders whose scan takes more than a second even
# eight reads at a time; rows in the scanned folder, in the middle of the tree and at its end.
slow=$work/slow
mkdir -p "$slow"/{1..8}/{1..8}/{1..8}
for i in 1 2 3; do printf 'x' > "$slow/old-root-$i.txt" && old "$slow/old-root-$i.txt"; done
for f in "$slow"/4/4/old.txt "$slow"/8/8/8/old.txt; do printf 'x' > "$f" && old "$f"; done
mount_tree "$slow" --dir-ms 20 --attr-ms 1
"$exe" "$mount" >"$out/whole.csv" 2>"$out/whole.err"
is "the slow tree's whole scan: exit 1" 1 $?
rows=$(($(wc -l <"$out/whole.csv") - 1))
is "the slow tree's rows" 5 "$rows"
"$exe" "$mount" --jobs 8 >"$out/stopped.csv" 2>"$out/stopped.err" &
scan_pid=$!
# Waits until the scan holds a subfolder of the mount open: reads are in flight, and the scanned
# folder's own rows are found.
due=$(($(now_ms) + 10000))
reading=""
while [ "$(now_ms)" -lt "$due" ] && kill -0 $scan_pid 2>/dev/null; do
  if ls -l /proc/$scan_pid/fd 2>/dev/null | grep -q -- "-> $mount/."; then
    reading=1
    break
  fi
  sleep 0.01
done
if [ -n "$reading" ]; then pass "the scan reads folders of the mount"; else fail "the scan never read the mount"; fi
asked=$(now_ms)
kill -INT $scan_pid
ended=""
while [ "$(now_ms)" -lt $((asked + 5000)) ]; do
  if ! kill -0 $scan_pid 2>/dev/null; then
    ended=$(now_ms)
    break
  fi
  sleep 0.01
done
if [ -n "$ended" ] && [ $((ended - asked)) -le 1000 ]; then
  pass "SIGINT ended the scan in $((ended - asked)) ms"
else
  if [ -n "$ended" ]; then took="$((ended - asked)) ms"; else took="still running after 5 s"; fi
  fail "SIGINT did not end the scan within a second ($took)"
fi
wait $scan_pid
is "the stopped scan: exit 3" 3 $?
scan_pid=""
is "it says it was stopped" 1 "$(grep -c 'Stopped by the user.' "$out/stopped.err")"
stopped_rows=$(($(wc -l <"$out/stopped.csv") - 1))
size=$(stat -c %s "$out/stopped.csv")
if cmp -s -n "$size" "$out/stopped.csv" "$out/whole.csv" && [ "$stopped_rows" -ge "$root_rows" ] &&
  [ "$stopped_rows" -lt "$rows" ]; then
  pass "the stopped report is the first $stopped_rows of the $rows rows"
else
  fail "the stopped report ($stopped_rows rows) is not a prefix of the whole report"
fi
unmount

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
