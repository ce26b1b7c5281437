#!/usr/bin/env bash
# What a user does after a fix, and what `kestrinc --undo` then does, one row of a table each: on a
# fresh small tree (a device name renamed, a folder "dir." renamed with a CJK file in it moved to
# its short name, a file re-dated) the fix runs with its journal, the user acts, the undo runs; the
# tree as the Linux side sees it, the exit status and the summary line are checked.
#   kestrinc-undo-after-fix-test.sh KESTRINC.EXE WORK_DIR
set -uo pipefail
exe=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/console-checks.sh"
state() { python3 "$here/tree-state.py" "$1"; }

make_tree() {  # folder
  rm -rf "$1" && mkdir -p "$1/dir." || return 1
  printf 'con' > "$1/CON.txt"
  printf 'photo' > "$1/dir./$(printf '\xe5\x86\x99\xe7\x9c\x9f.jpg')"
  printf 'old' > "$1/old.txt"
  touch -d '2099-01-01 00:00:00' "$1/old.txt"
  touch -d '2010-05-05 10:00:00' "$1/dir." "$1"
}

# Rewrites the journal $1 as $2 says, each changed line given its checksum again (CRC-32, as zip):
# "folder:OTHER" names the folder OTHER in every record in place of the journal's own; "id0" gives
# the first change no file ID; "lf" ends every line with LF alone; "junk" appends 64 KB of NUL bytes;
# "cut" cuts the file in the middle of its middle line.
edit_journal() {
  python3 - "$1" "$2" <<'PY'
import sys, zlib
path, how = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
lines = data.split(b"\r\n")[:-1]
def sealed(fields):
    body = b"\t".join(fields)
    return body + b"\t" + b"%08x" % zlib.crc32(body)
if how.startswith("folder:"):
    root = lines[0].split(b"\t")[4]
    other = how[len("folder:"):].encode()
    out = [lines[0]]
    for line in lines[1:]:
        out.append(sealed([f.replace(root, other) for f in line.split(b"\t")[:-1]]))
    data = b"".join(l + b"\r\n" for l in out)
elif how == "id0":
    out = []
    done = False
    for line in lines:
        fields = line.split(b"\t")[:-1]
        if not done and fields[1] in (b"times", b"rename"):
            fields[3 if fields[1] == b"times" else 6] = b"0"
            line, done = sealed(fields), True
        out.append(line)
    data = b"".join(l + b"\r\n" for l in out)
elif how == "lf":
    data = data.replace(b"\r\n", b"\n")
elif how == "junk":
    data += b"\0" * 65536
elif how == "cut":
    middle = lines[len(lines) // 2]
    data = data[: data.index(middle) + len(middle) // 2]
open(path, "wb").write(data)
PY
}

# The rows: what the user does (a function below), then the undo's exit status, the first line of
# its standard error and a check of the tree after it.
act_none() { :; }
act_undo_first() { run --undo "$(winpath "$journal")" > /dev/null; }
act_recreate() { rm "$tree/CON_.txt" && printf 'mine' > "$tree/CON_.txt"; }
act_link() { mkdir -p "$case_dir/outside" && mv "$tree/CON_.txt" "$case_dir/outside/" && ln -s "$case_dir/outside/CON_.txt" "$tree/CON_.txt"; }
act_lf() { edit_journal "$journal" lf; }
act_junk() { edit_journal "$journal" junk; }
act_cut() { edit_journal "$journal" cut; }
act_other_folder() {
  make_tree "$case_dir/other" && mv "$case_dir/other/CON.txt" "$case_dir/other/CON_.txt"
  state "$case_dir/other" > "$out/other-before"
  edit_journal "$journal" "folder:$(winpath "$case_dir/other")\\"
}
act_id0() { edit_journal "$journal" id0; }

# Tree checks: "before" (as before the fix), "fixed" (as the fix left it), or a function's name.
keeps_mine() {  # all back but CON_.txt, which is the user's new file
  [ "$(cat "$tree/CON_.txt")" = mine ] && [ ! -e "$tree/CON.txt" ] &&
    diff <(grep -v "CON" "$out/before") <(state "$tree" | grep -v "CON") > /dev/null
}
keeps_link() {  # all back but the moved file, which stays outside with the link to it
  [ -L "$tree/CON_.txt" ] && [ "$(cat "$case_dir/outside/CON_.txt")" = con ] && [ ! -e "$tree/CON.txt" ] &&
    diff <(grep -v "CON" "$out/before") <(state "$tree" | grep -v "CON") > /dev/null
}
other_untouched() { diff "$out/other-before" <(state "$case_dir/other") > /dev/null && diff "$out/fixed" <(state "$tree") > /dev/null; }
# The journal cut in its middle line: the changes it still records are undone, the rest stay fixed.
partly_back() { ! diff -q "$out/fixed" <(state "$tree") > /dev/null && ! diff -q "$out/before" <(state "$tree") > /dev/null; }

undid_all='Undid @N@ of @N@ changes.'
rows=(
  # name | action | status | first stderr line | tree
  "undone at once|act_none|0|$undid_all|before"
  "a second undo after folder renames|act_undo_first|0|Nothing was left to undo: every change was undone already.|before"
  "deleted and made again under the fixed name|act_recreate|1|Undid @N-1@ of @N@ changes.|keeps_mine"
  "moved out, a link left in its place|act_link|1|Undid @N-1@ of @N@ changes.|keeps_link"
  "LF line ends|act_lf|2|Not undone: @J@, line 1: the line ends in LF alone, not in CR LF: the file was changed since the fix wrote it|fixed"
  "junk after the end|act_junk|2|Not undone: @J@, line @L+1@: bytes after the end line|fixed"
  "cut in a middle line|act_cut|0|Undid @C@ of @C@ changes.|partly_back"
  "a journal naming another folder|act_other_folder|2|Not undone: @J@, line 2: the folder is not the journal's folder or one inside it|other_untouched"
  "a record with ID 0|act_id0|2|Not undone: @J@, line @ID0@: no file ID, where the volume keeps them: the entry cannot be confirmed|fixed"
)

for row in "${rows[@]}"; do
  IFS='|' read -r name action want_status want_line want_tree <<< "$row"
  case_dir="$work/$action" tree="$work/$action/tree" journal="$work/$action/journal.txt"
  rm -rf "$case_dir" && mkdir -p "$case_dir"
  make_tree "$tree" || { fail "$name: cannot make the tree"; continue; }
  state "$tree" > "$out/before"
  status=$(run "$(winpath "$tree")" --fix --unicode --journal "$(winpath "$journal")")
  [ "$status" = 0 ] || { fail "$name: the fix's exit status $status: $(cat "$out/stderr")"; continue; }
  state "$tree" > "$out/fixed"
  n=$(($(grep -c -P '^\d+\t(times|rename)\t' "$journal") - $(grep -c -P '^\d+\tfailed\t' "$journal")))
  lines=$(grep -c $'\r$' "$journal")
  id0_line=$(grep -m1 -n -P '^\d+\t(times|rename)\t' "$journal" | cut -d: -f1)
  $action || { fail "$name: the user's action failed"; continue; }
  cut_changes=$(($(grep -a -c -P '^\d+\t(times|rename)\t.*\r$' "$journal") - $(grep -a -c -P '^\d+\tfailed\t' "$journal")))
  status=$(run --undo "$(winpath "$journal")")
  line=$(head -1 "$out/stderr" | tr -d '\r')
  want=${want_line//@N@/$n}
  want=${want//@N-1@/$((n - 1))}
  want=${want//@C@/$cut_changes}
  want=${want//@L+1@/$((lines + 1))}
  want=${want//@ID0@/$id0_line}
  want=${want//@J@/$(winpath "$journal")}
  is "$name: exit status" "$want_status" "$status"
  is "$name: summary" "$want" "$line"
  case "$want_tree" in
    before | fixed)
      if diff -u "$out/$want_tree" <(state "$tree") > "$out/diff"; then pass "$name: the tree as $want_tree"
      else fail "$name: the tree is not as $want_tree"; head -20 "$out/diff"; fi ;;
    *) if $want_tree; then pass "$name: $want_tree"; else fail "$name: not $want_tree"; state "$tree" | head; fi ;;
  esac
  # A cut journal is undone as far as it goes and said to be cut; a whole one is not.
  if [ "$action" = act_cut ]; then
    grep -q "the journal was cut short" "$out/stderr" && pass "$name: said cut short" || fail "$name: not said cut short: $(cat "$out/stderr")"
  elif grep -q "cut short" "$out/stderr"; then
    fail "$name: a whole journal said cut short"
  fi
  # The changes not undone are reported as CSV, one row each, with why.
  if [ "$want_status" = 1 ]; then
    rows_out=$(($(wc -l < "$out/stdout") - 1))
    is "$name: one failure reported" 1 "$rows_out"
    grep -q -e 'another entry is there now' -e 'through a link' "$out/stdout" && pass "$name: the reason given" ||
      fail "$name: the report: $(cat "$out/stdout")"
  fi
done

report
