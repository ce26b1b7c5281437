#!/usr/bin/env bash
# The native console companion on trees made here: names with each character Windows does not
# allow, a backslash, bytes that are not UTF-8, device names, trailing blanks and dots, case twins,
# links to files and folders inside and outside the tree, old times. Checked from outside: the scan
# lists each name and never follows a link, the dry run changes nothing, the fix changes exactly
# the listed entries, an entry replaced during the fix is left alone, and the undo of a fix (whole,
# stopped by SIGINT, or killed) gives back every name, time and content byte for byte.
#   kestrinc-native-test.sh KESTRINC WORK_DIR [portable]
# "portable": KESTRINC reads no birth times (a build on the portable calls, on Linux).
set -uo pipefail
exe=$1 work=$2 calls=${3:-native}
here=$(cd "$(dirname "$0")" && pwd)
state() { python3 "$here/tree_state.py" state "$1"; }
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd -P)
out=$work/out
mkdir -p "$out"
export XDG_STATE_HOME=$work/state
failures=0 passes=0
pass() { echo "ok   $1"; passes=$((passes + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
is() { if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: '$3', expected '$2'"; fi; }
run() {
  "$exe" "$@" >"$out/stdout" 2>"$out/stderr"
  echo $?
}
# For each line "path@note" of standard input (the path relative to the tree, as tree_state.py
# escapes it): "yes" or "no" and the line, as the report has a row for that path with that note.
# One reading of the report for all of them: a Python start costs a second on a busy machine.
rows_have() {  # tree
  cat > "$out/cases"
  python3 - "$out/stdout" "$1" "$out/cases" <<'PY'
import csv, os, sys
report, root, cases = sys.argv[1:]
with open(report, encoding="utf-8", errors="surrogateescape", newline="") as f:
    rows = list(csv.reader(f))
path = rows[0].index("Path")
listed = [(os.path.relpath(os.fsencode(row[path]), os.fsencode(root)).decode("utf-8", "backslashreplace"),
           row[path - 1]) for row in rows[1:]]
for case in open(cases, encoding="utf-8").read().splitlines():
    wanted, note = case.split("@", 1)
    print("yes" if any(rel == wanted and note in notes for rel, notes in listed) else "no", case)
PY
}
row_has() { [ "$(printf '%s@%s\n' "$2" "$3" | rows_have "$1")" = "yes $2@$3" ]; }
old() { touch -h -d '1975-06-01 12:00:00' "$@"; }
fine() { touch -h -d '2020-06-01 12:00:00' "$@"; }

# --- The tree.
tree=$work/tree outside=$work/outside
mkdir -p "$tree/sub" "$tree/bad"$'\xe9'"dir" "$outside"
printf 'outside' > "$outside/far.txt" && old "$outside/far.txt"
printf 'plain' > "$tree/plain.txt"
printf 'old' > "$tree/old.txt" && old "$tree/old.txt"
printf 'b' > "$tree/a\\b"
mkdir "$tree/dir\\x" && printf 'w' > "$tree/dir\\x/inner.txt" && old "$tree/dir\\x/inner.txt"
for c in '<' '>' ':' '"' '|' '?' '*'; do printf '%s' "$c" > "$tree/q${c}x"; done
printf 't' > "$tree/trail. "
printf 'd' > "$tree/dots.."
printf 'c' > "$tree/CON.txt"
printf 'n' > "$tree/nul"
printf 'e' > "$tree/bad"$'\xe9'
printf 'i' > "$tree/bad"$'\xe9'"dir/inner.txt" && old "$tree/bad"$'\xe9'"dir/inner.txt"
printf '1' > "$tree/Photo.jpg"
printf '2' > "$tree/photo.jpg"
printf 's' > "$tree/sub/deep.txt" && old "$tree/sub/deep.txt"
ln -s sub "$tree/link-in"
ln -s "$outside" "$tree/link-out"
ln -s "$outside/far.txt" "$tree/AUX"
find "$tree" -mindepth 1 ! -name '*.txt' ! -name 'q*' -exec touch -h -d '2020-06-01 12:00:00' {} +
fine "$tree/plain.txt" "$tree/"q* "$tree/a\\b" "$tree/"*.jpg
find "$tree" -type d -exec touch -d '2020-06-01 12:00:00' {} +
state "$tree" > "$out/before"

# --- The scan.
status=$(run "$tree")
is "the scan lists entries: exit 1" 1 "$status"
cp "$out/stdout" "$out/scan.csv"
while read -r found case; do
  if [ "$found" = yes ]; then pass "listed: ${case/@/ (})"; else fail "not listed: ${case/@/ (})"; fi
done < <(rows_have "$tree" <<EOF2
old.txt@
a\\b@Name holds a character Windows does not allow.
dir\\x@Name holds a character Windows does not allow.
dir\\x/inner.txt@
trail. @Name ends with a blank or a dot.
dots..@Name ends with a blank or a dot.
CON.txt@Name is reserved for a device.
nul@Name is reserved for a device.
AUX@Name is reserved for a device.
bad\\xe9dir/inner.txt@
sub/deep.txt@
q<x@Name holds a character Windows does not allow.
q>x@Name holds a character Windows does not allow.
q:x@Name holds a character Windows does not allow.
q"x@Name holds a character Windows does not allow.
q|x@Name holds a character Windows does not allow.
q?x@Name holds a character Windows does not allow.
q*x@Name holds a character Windows does not allow.
bad\\xe9@Name is not valid UTF-8.
bad\\xe9dir@Name is not valid UTF-8.
EOF2
)
python3 "$here/tree_state.py" paths "$out/scan.csv" "$tree" > "$out/listed"
# The later of the two case twins in the folder's listing is noted with the other's name.
if row_has "$tree" photo.jpg 'Name is the same as "Photo.jpg" to Windows' ||
  row_has "$tree" Photo.jpg 'Name is the same as "photo.jpg" to Windows'; then
  pass "one case twin is listed with the other's name"
else
  fail "no case twin listed with the other's name"
fi
is "only one of the case twins is listed" 1 "$(grep -c -i '^photo.jpg$' "$out/listed")"
if grep -q -e '^link-in/' -e '^link-out/' "$out/listed"; then fail "a link was followed"; else pass "no link was followed"; fi
if grep -q '^plain.txt$' "$out/listed"; then fail "plain.txt listed"; else pass "plain.txt not listed"; fi
# The Created column: the birth time where the file system keeps one, else it says there is none.
if [ "$calls" = portable ] || [ "$(stat -c %W "$tree/old.txt")" = 0 ]; then created='Not kept'; else created=$(date -u +%Y); fi
is "the Created column of old.txt holds '$created'" 1 "$(python3 - "$out/scan.csv" "$created" <<'PY'
import csv, sys
with open(sys.argv[1], encoding="utf-8", errors="surrogateescape", newline="") as f:
    rows = list(csv.reader(f))
created = rows[0].index("Created")
print(sum(1 for row in rows[1:] if row[0] == "old.txt" and sys.argv[2] in row[created]))
PY
)"
is "the Filename column shows a backslash inside a name as itself" 1 "$(grep -c -a '^a\\b,' "$out/scan.csv")"
is "the Path column holds the bytes of a name that is not UTF-8" 1 \
  "$(grep -c -a "^.*,$tree/bad"$'\xe9'"dir/inner.txt"$'\r'"\$" "$out/scan.csv")"

# --- The dry run changes nothing.
status=$(run "$tree" --fix --dry-run)
is "the dry run: exit 1" 1 "$status"
state "$tree" > "$out/dry"
if diff -q "$out/before" "$out/dry" >/dev/null; then pass "the dry run changed nothing"; else fail "the dry run changed the tree"; fi

# --- The fix changes exactly the listed entries; the undo gives everything back.
status=$(run "$tree" --fix --journal "$work/fix.txt")
is "the fix: exit 1 (names taken by others stay listed)" 1 "$status"
cp "$out/stdout" "$out/fixed.csv"
state "$tree" > "$out/after"
python3 "$here/tree_state.py" changed "$out/before" "$out/after" | sort > "$out/changed"
# A rename also changes its folder's last write, which the fix sets back: only listed entries differ.
if comm -23 "$out/changed" <(sort "$out/listed") | grep -q .; then
  fail "the fix changed entries it did not list: $(comm -23 "$out/changed" <(sort "$out/listed") | tr '\n' ' ')"
else
  pass "the fix changed only listed entries ($(wc -l < "$out/changed") of $(wc -l < "$out/listed"))"
fi
for name in 'trail' 'dots' 'CON_.txt' 'nul_' 'AUX_' 'q_x' 'bad_' 'bad_dir/inner.txt' 'a_b' 'dir_x/inner.txt'; do
  if [ -e "$tree/$name" ] || [ -L "$tree/$name" ]; then pass "renamed to '$name'"; else fail "no '$name' after the fix"; fi
done
# Seven names become "q_x": the first takes it, the rest are never put over it and stay listed.
is "the names that would replace the first stay listed" 6 \
  "$(python3 "$here/tree_state.py" paths "$out/fixed.csv" "$tree" | grep -c '^q.x$')"
if [ -e "$tree/photo (2).jpg" ] || [ -e "$tree/Photo (2).jpg" ]; then
  pass "the later case twin is renamed, and both stay"
else
  fail "no case twin renamed"
fi
is "both twins stay" 2 "$(ls "$tree" | grep -ci '^photo.*\.jpg$')"
is "the link keeps its target" "$outside/far.txt" "$(readlink "$tree/AUX_")"
is "the file outside the tree is untouched" "$(grep -c . <<< "$(stat -c %Y "$outside/far.txt")")" 1
is "the old file outside keeps its year" 1975 "$(date -u -d "@$(stat -c %Y "$outside/far.txt")" +%Y)"
is "the fixed file is of this year" "$(date +%Y)" "$(date -d "@$(stat -c %Y "$tree/old.txt")" +%Y)"
status=$(run --undo "$work/fix.txt")
is "the undo: exit 0" 0 "$status"
state "$tree" > "$out/undone"
if diff -u "$out/before" "$out/undone"; then pass "the undo gave every name, time and byte back"; else fail "the undo left the tree changed"; fi
status=$(run --undo "$work/fix.txt")
is "a second undo: exit 0" 0 "$status"
is "a second undo: nothing left" "Nothing was left to undo: every change was undone already." "$(head -1 "$out/stderr" | tr -d '\r')"
state "$tree" > "$out/undone-again"
diff -q "$out/before" "$out/undone-again" >/dev/null && pass "a second undo changed nothing" || fail "a second undo changed the tree"

# --- Big trees for a stop and a kill: many old files, each also renamed (its name holds a "?"),
# so that a batch's renames are announced with its times; the fix's journal watched with a deadline.
big=$work/big
make_big() {
  rm -rf "$big" && mkdir -p "$big"
  for d in $(seq 1 4); do
    mkdir "$big/d$d"
    (cd "$big/d$d" && seq -f 'f%04g?.txt' 1 250 | xargs touch -d '1975-06-01 12:00:00')
  done
  find "$big" -type d -exec touch -d '2020-06-01 12:00:00' {} +
  state "$big" > "$out/big-before"
}
# Waits until the journal holds at least the bytes given, or the fix has ended; whether it still runs.
wait_journal() {  # journal, bytes, pid
  local deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$3" 2>/dev/null || return 1
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ] && return 0
    sleep 0.02  # between looks, not a wait for the condition: the deadline is above
  done
  return 1
}

make_big
"$exe" "$big" --fix --journal "$work/stopped.txt" >"$out/stdout" 2>"$out/stderr" &
pid=$!
if wait_journal "$work/stopped.txt" 2000 $pid; then
  kill -INT $pid
  wait $pid
  is "SIGINT stops the fix: exit 3" 3 $?
  is "SIGINT says so" 1 "$(grep -c 'Stopped by the user.' "$out/stderr")"
  status=$(run --undo "$work/stopped.txt")
  is "the undo of the stopped fix: exit 0" 0 "$status"
  state "$big" > "$out/big-after"
  if diff -q "$out/big-before" "$out/big-after" >/dev/null; then pass "the stopped fix is undone exactly"; else fail "the stopped fix is not undone exactly"; fi
else
  wait $pid
  fail "the fix ended before it could be stopped"
fi

for bytes in 300 60000; do
  make_big
  "$exe" "$big" --fix --journal "$work/killed-$bytes.txt" >/dev/null 2>&1 &
  pid=$!
  if wait_journal "$work/killed-$bytes.txt" $bytes $pid; then
    kill -9 $pid
    wait $pid 2>/dev/null
    status=$(run --undo "$work/killed-$bytes.txt")
    is "the undo of the fix killed at $bytes journal bytes: exit 0" 0 "$status"
    state "$big" > "$out/big-after"
    if diff -q "$out/big-before" "$out/big-after" >/dev/null; then
      pass "the fix killed at $bytes journal bytes is undone exactly"
    else
      fail "the fix killed at $bytes journal bytes is not undone exactly"
    fi
  else
    wait $pid
    fail "the fix ended before the kill at $bytes journal bytes"
  fi
done

# --- An entry replaced while the fix runs is left alone: the fix is held (SIGSTOP) once it has
# begun, the last folder's files are put aside and others of the same names put in their place.
make_big
"$exe" "$big" --fix --journal "$work/replaced.txt" >"$out/stdout" 2>"$out/stderr" &
pid=$!
if wait_journal "$work/replaced.txt" 300 $pid && kill -STOP $pid; then
  mv "$big/d4" "$work/d4-aside"
  mkdir "$big/d4"
  (cd "$big/d4" && seq -f 'f%04g?.txt' 1 250 | xargs touch -d '1975-06-01 12:00:00')
  state "$big/d4" > "$out/newcomers"
  kill -CONT $pid
  wait $pid
  state "$big/d4" > "$out/newcomers-after"
  if diff -q "$out/newcomers" "$out/newcomers-after" >/dev/null; then
    pass "the entries put in place of listed ones are untouched"
  else
    fail "the fix changed entries put in place of listed ones"
  fi
  is "their rows stay" 250 "$(grep -c "$big/d4/f" "$out/stdout")"
else
  kill -CONT $pid 2>/dev/null
  wait $pid
  fail "the fix ended before it could be held"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
