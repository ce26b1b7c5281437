#!/usr/bin/env bash
# The console companion's dry run, journal and undo on real files, checked from the Linux side:
# a dry run changes nothing and names every new name; a fix then undone leaves every name, time and
# content as before (CJK names back from their short names); a second undo changes nothing; a fix
# of thousands of entries killed from outside at several moments is undone completely.
#   kestrinc-undo-test.sh KESTRINC.EXE WORK_DIR
set -uo pipefail
exe=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/console-checks.sh"
state() { python3 "$here/tree-state.py" "$1"; }
undid() { printf 'Undid %s of %s changes.\r\n' "$1" "$1" > "$out/want"; }
printf 'Path,Change,Reason\r\n' > "$out/none-left"
mkdir -p "$work"
rm -f "$work"/*.txt

# The dry run, on the fix test's tree.
tree="$work/tree"
"$here/make-fix-fixture.sh" "$tree" || { echo "FAIL cannot make the tree"; exit 1; }
# Names holding a control character are cleaned through their file IDs, but no volume takes such a
# name back: they have a round of their own below, and this tree's undo gives everything back.
ctrl_names=("$tree/ctrl/$(printf 'a\x01b.txt')" "$tree/tab/$(printf 'tab\tname.txt')")
rm -f "${ctrl_names[@]}"
root=$(winpath "$tree")
state "$tree" > "$out/before"
status=$(run "$root" --fix --dry-run --unicode)
is "--dry-run: exit status as a scan's" 1 "$status"
state "$tree" > "$out/after"
if diff -q "$out/before" "$out/after" >/dev/null; then pass "--dry-run: nothing changed"; else fail "--dry-run changed the tree"; diff "$out/before" "$out/after" | head; fi
head -1 "$out/stdout" | grep -q ',Notes,Path,Action,New Name' && pass "--dry-run: the two columns" || fail "--dry-run header: $(head -1 "$out/stdout")"
python3 - "$out/stdout" > "$out/planned" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
for row in rows[1:]:
    if row[11]:
        print(row[11])
PY
cp "$out/stdout" "$out/plan.csv"

# The fix with its journal, then the undo.
status=$(run "$root" --fix --unicode --journal "$(winpath "$work/fix1.txt")")
is "--fix: every row fixed" 0 "$status"
[ -s "$work/fix1.txt" ] && pass "--journal: written where told" || fail "no journal at $work/fix1.txt"
# Every new name the dry run named is there now.
missing=0
while IFS= read -r name; do
  [ -n "$(find "$tree" -name "$name" -print -quit)" ] || { missing=1; fail "the planned name $name is not there"; }
done < "$out/planned"
[ "$missing" = 0 ] && pass "--dry-run named every new name: $(tr '\n' ' ' < "$out/planned")"
state "$tree" > "$out/fixed"
diff -q "$out/before" "$out/fixed" >/dev/null && fail "the fix changed nothing"
# The changes made or possibly made: those announced less those that failed.
changes=$(($(grep -c -P '^\d+\t(times|rename)\t' "$work/fix1.txt") - $(grep -c -P '^\d+\tfailed\t' "$work/fix1.txt")))
status=$(run --undo "$(winpath "$work/fix1.txt")")
undid "$changes"; check "--undo: every change undone" 0 "$status" "$out/want" "$out/stderr"
check "--undo: nothing left" 0 "$status" "$out/none-left" "$out/stdout"
state "$tree" > "$out/after"
if diff -u "$out/before" "$out/after"; then pass "--undo: names, times and contents as before"; else fail "--undo: the tree differs"; fi
ls "$tree/unicode" | grep -q "$(printf '\xe6\x97\xa5\xe6\x9c\xac.txt')" && pass "--undo: the CJK name is back" || fail "--undo: $(ls "$tree/unicode")"

status=$(run --undo "$(winpath "$work/fix1.txt")")
printf 'Nothing was left to undo: every change was undone already.\r\n' > "$out/want"
check "--undo again: nothing to do" 0 "$status" "$out/want" "$out/stderr"
state "$tree" > "$out/after"
if diff -q "$out/before" "$out/after" >/dev/null; then pass "--undo again: nothing changed"; else fail "--undo again changed the tree"; fi

# A name holding a control character: cleaned and re-dated through its file ID; the undo sets its
# times back where it is and says that the volume refuses its old name.
t="$work/ctrl-tree"
rm -rf "$t" && mkdir -p "$t/tab"
touch -d "1975-01-01 00:00:00" "$t/tab/$(printf 'tab\tname.txt')"
status=$(run "$(winpath "$t")" --fix --dry-run)
grep -q "rebuild times and rename; cannot be undone: no Windows volume takes the old name again,tabname.txt" "$out/stdout" &&
  pass "control character: the dry run says the rename cannot be undone" || fail "control character: dry run: $(cat "$out/stdout")"
status=$(run "$(winpath "$t")" --fix --journal "$(winpath "$work/fix-ctrl.txt")")
is "control character: fixed" 0 "$status"
[ -e "$t/tab/tabname.txt" ] && pass "control character: cleaned" || fail "control character: $(ls "$t/tab")"
status=$(run --undo "$(winpath "$work/fix-ctrl.txt")")
is "control character: the undo says what it could not do" 1 "$status"
grep -q "tabname.txt,rename to tabname.txt from .*the volume refuses the old name, so it cannot be given back" "$out/stdout" &&
  pass "control character: the old name is reported as not given back" || fail "stdout: $(cat "$out/stdout")"
is "control character: its times are set back where it is" 1975 "$(date -u -r "$t/tab/tabname.txt" +%Y)"

# What is not a journal is refused before anything changes, naming the line.
printf 'Filename,Size\r\n' > "$work/other.txt"
status=$(run --undo "$(winpath "$work/other.txt")")
is "--undo of another file: exit 2" 2 "$status"
grep -q "line 1" "$out/stderr" && pass "--undo of another file: the line named" || fail "stderr: $(cat "$out/stderr")"
head -c 300 "$work/fix1.txt" > "$work/damaged.txt"; printf 'garbage\r\n' >> "$work/damaged.txt"
tail -c +301 "$work/fix1.txt" >> "$work/damaged.txt"
status=$(run --undo "$(winpath "$work/damaged.txt")")
is "--undo of a damaged journal: exit 2" 2 "$status"
status=$(run --undo "$(winpath "$work/none.txt")")
is "--undo of no file: exit 2" 2 "$status"
kept=$(sha1sum < "$work/fix1.txt")
status=$(run "$root" --fix --journal "$(winpath "$work/fix1.txt")")
is "--journal over an existing file: refused" 2 "$status"
is "--journal over an existing file: the file left as it was" "$kept" "$(sha1sum < "$work/fix1.txt")"
# A journal whose file cannot be made (its folder is missing): nothing is fixed, and the status says so.
status=$(run "$root" --fix --journal "$(winpath "$work/missing")\\fix.txt")
is "--journal in a missing folder: exit 2" 2 "$status"
grep -q "no journal can be kept, so nothing is fixed" "$out/stderr" && pass "--journal in a missing folder: said" ||
  fail "--journal in a missing folder, stderr: $(cat "$out/stderr")"
state "$tree" > "$out/after"
if diff -q "$out/before" "$out/after" >/dev/null; then pass "--journal in a missing folder: nothing changed"
else fail "--journal in a missing folder changed the tree"; fi

# A fix of thousands of entries killed from outside at several moments, each then undone.
big="$work/big"
# The fix started on a fresh tree and killed once its journal has grown past the mark. The kill
# used to follow a look at the journal's size, a retry covering a fix that had ended in between
# (seen once in CI): between the look and the kill the fix runs on, and nothing held it. Now it is
# frozen (SIGSTOP) as soon as the mark is seen, and killed only once /proc shows it stopped: a
# stopped process cannot end, so the kill lands in the middle of the fix, a few records past the
# mark at most. A fix that ends before its journal reaches the mark is a failure of its own, told
# with its status and standard error.
start_fix() {
  "$here/make-large-fix-fixture.sh" "$big" || { fail "cannot make the large tree"; return 1; }
  state "$big" > "$out/big-before"
  rm -f "$journal"
  "$KESTRIN_WINE" "$exe" "$(winpath "$big")" --fix --unicode --journal "$(winpath "$journal")" >/dev/null 2>"$out/killed-stderr" &
  pid=$!
  # Until the journal has grown past the mark, or the fix has ended (60 s at most).
  for _ in $(seq 3000); do
    [ "$(stat -c %s "$journal" 2>/dev/null || echo 0)" -ge "$bytes" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  if kill -STOP "$pid" 2>/dev/null; then
    for _ in $(seq 500); do
      [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = T ] && break
      sleep 0.01
    done
    if [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = T ]; then
      kill -9 "$pid"
      return 0
    fi
  fi
  wait "$pid"; local ended=$?
  fail "the fix ended before the kill at $bytes journal bytes: status $ended, journal $(stat -c %s "$journal" 2>/dev/null || echo none) bytes, stderr: $(tr -d '\r' < "$out/killed-stderr")"
  return 1
}
for bytes in 1 40000 400000; do
  journal="$work/killed-$bytes.txt"
  start_fix || continue
  wait "$pid" 2>/dev/null
  state "$big" > "$out/big-killed"
  if diff -q "$out/big-before" "$out/big-killed" >/dev/null; then
    echo "     killed at $(stat -c %s "$journal") journal bytes, before any change"
  else
    pass "killed at $(stat -c %s "$journal") journal bytes, the tree changed, $(grep -c -P '\t(done|renamed)\t' "$journal") results written"
  fi
  # No end line: the undo says the journal was cut short, and undoes what it records.
  grep -q -P '\tend\t' "$journal" && fail "a killed fix's journal has an end line"
  status=$(run --undo "$(winpath "$journal")")
  is "--undo of the fix killed at $bytes bytes: exit 0 ($(cat "$out/stderr" | tr -d '\r'))" 0 "$status"
  grep -q "the journal was cut short" "$out/stderr" && pass "--undo of the fix killed at $bytes bytes: said cut short" ||
    fail "--undo of the fix killed at $bytes bytes: not said cut short"
  state "$big" > "$out/big-after"
  if diff -q "$out/big-before" "$out/big-after" >/dev/null; then pass "the tree killed at $bytes bytes is as before"
  else fail "the tree killed at $bytes bytes differs"; diff "$out/big-before" "$out/big-after" | head -20; fi
  # A second undo, after folder renames among thousands of changes, finds every one undone.
  status=$(run --undo "$(winpath "$journal")")
  is "--undo again of the fix killed at $bytes bytes: exit 0" 0 "$status"
  is "--undo again of the fix killed at $bytes bytes: nothing left" \
    "Nothing was left to undo: every change was undone already." "$(head -1 "$out/stderr" | tr -d '\r')"
done

report
