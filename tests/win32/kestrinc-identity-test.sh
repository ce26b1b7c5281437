#!/usr/bin/env bash
# The console companion's scan and --fix where a path does not lead to the entry it listed, where a
# repair cannot be completed, and where folders cannot be read, on trees made here on the Linux
# side. Each case is checked from Linux: nothing but the listed entries changed, and the rows that
# --fix leaves are exactly the rows a new scan finds.
#   kestrinc-identity-test.sh KESTRINC.EXE HOLD_OPEN.EXE WORK_DIR
set -uo pipefail
exe=$1 hold=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/console-checks.sh"
. "$here/fixture-stamps.sh"
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd -P)

file() { mkdir -p "$(dirname "$1")"; printf '%s' "${3:-x}" > "$1"; stamp "$1" "$2"; }
year() { date -u -d "@$(stat -c %Y "$1")" +%Y; }
# Everything under a folder as Linux sees it: type, size, write time and name, sorted.
snapshot() { (cd "$1" && find . -printf '%y %s %T@ %p -> %l\n' | sort); }
# Filename and Subfolder of each CSV row, the header left out.
rows() { tail -n +2 "$1" | cut -d, -f1,2 | sort; }
# The rows --fix left (in $out/stdout) against what a new scan with the same options finds.
same_rows_as_new_scan() {  # name, folder, options...
  local name=$1 folder=$2; shift 2
  cp "$out/stdout" "$out/fixed.csv"
  run "$folder" "$@" >/dev/null
  if diff -u --label "left by --fix" --label "a new scan" <(rows "$out/fixed.csv") <(rows "$out/stdout"); then
    pass "$name: the rows left are the rows a new scan finds"
  else
    fail "$name: the rows left are not the rows a new scan finds"
  fi
}

# 1. Links whose targets lie outside the scanned folder: neither target moves, no link is renamed.
t="$work/links"
file "$t/outside.txt" "1978-05-01 00:00:00" "outside"
file "$t/outside-dir/inside.txt" "$fine"
touch -h -d "1978-05-01" "$t/outside-dir"
mkdir -p "$t/scan"
ln -s ../outside.txt "$t/scan/$(printf 'linkfile\xc2\xa0')"
ln -s ../outside-dir "$t/scan/$(printf 'linkdir\xc2\xa0')"
before=$(snapshot "$t")
status=$(run "$(winpath "$t/scan")" --fix)
is "links: nothing fixed" "Fixed 0 of 2 listed entries." "$(head -n 1 "$out/stderr" | tr -d '\r')"
is "links: the rows stay" 1 "$status"
grep -q "leads through a link" "$out/stdout" && pass "links: the Notes say why" || fail "links: the Notes say nothing of the link"
is "links: nothing changed on disk" "$before" "$(snapshot "$t")"
same_rows_as_new_scan "links" "$(winpath "$t/scan")"

# 2. A name holding a backslash: the file of the subfolder it would address is left alone, and so
# is the listed one.
t="$work/backslash"
file "$t/$(printf 'sub\\deep\xc2\xa0.txt')" "1978-05-01 00:00:00"
file "$t/sub/$(printf 'deep\xc2\xa0.txt')" "1978-05-01 00:00:00"
before=$(snapshot "$t")
status=$(run "$(winpath "$t")" --fix --no-subfolders)
is "backslash: the row stays" 1 "$status"
grep -q "(0x0000007B)" "$out/stdout" && pass "backslash: refused as an invalid name" || fail "backslash: not refused as an invalid name"
is "backslash: nothing changed on disk" "$before" "$(snapshot "$t")"
same_rows_as_new_scan "backslash" "$(winpath "$t")" --no-subfolders

# 3. Names that are not UTF-8 reach Windows as one name. Of two such folders one is read and the
# other is named as not read; of two such files only the one the path leads to is fixed.
t="$work/alike"
file "$t/$(printf 'd\x80')/fine.txt" "$fine"
file "$t/$(printf 'd\x81')/broken.txt" "1978-05-01 00:00:00"
touch -h -d "$fine" "$t/$(printf 'd\x80')" "$t/$(printf 'd\x81')"
status=$(run "$(winpath "$t")")
if [ "$status" != 0 ]; then pass "alike folders: not a clean result ($status)"; else fail "alike folders: exit status 0"; fi
grep -q "1 folder could not be read." "$out/stderr" && pass "alike folders: one folder named as not read" \
  || { fail "alike folders: no folder named as not read"; sed 's/^/     stderr: /' "$out/stderr"; }
t="$work/alike-files"
file "$t/$(printf 'x\x80.txt')" "1978-05-01 00:00:00" "fourteen bytes"
file "$t/$(printf 'x\xef\xbf\xbd.txt')" "1978-05-01 00:00:00" "nine byte"
status=$(run "$(winpath "$t")" --fix)
is "alike files: the fourteen-byte file keeps its times" 1978 "$(year "$t/$(printf 'x\x80.txt')")"
is "alike files: the fourteen-byte file keeps its content" "fourteen bytes" "$(cat "$t/$(printf 'x\x80.txt')")"
same_rows_as_new_scan "alike files" "$(winpath "$t")"

# 4. Rows whose fault stays: a file held open by another program that shares reading only (its
# times are written, which asks attribute access alone; its name cannot be cleaned), a folder of 1978 with a bad name, which
# is re-dated and renamed as a file is, and a name outside the code page with a no-break space, which is cleaned.
t="$work/stays"
file "$t/$(printf 'held\xc2\xa0.txt')" "1978-05-01 00:00:00"
mkdir -p "$t/$(printf 'old\xc2\xa0dir')" && touch -h -d "1978-05-01" "$t/$(printf 'old\xc2\xa0dir')"
file "$t/$(printf '\xce\xa9\xc2\xa0.txt')" "1978-05-01 00:00:00"
exec 3> >("$KESTRIN_WINE" "$hold" "$(winpath "$t/$(printf 'held\xc2\xa0.txt')")" > "$out/held")
for _ in $(seq 300); do grep -q held "$out/held" 2>/dev/null && break; sleep 0.1; done
grep -q held "$out/held" || fail "the file could not be held open"
status=$(run "$(winpath "$t")" --fix)
exec 3>&-
is "stays: the rows remain" 1 "$status"
is "stays: fixed all but the held file" "Fixed 2 of 3 listed entries." "$(head -n 1 "$out/stderr" | tr -d '\r')"
grep -q "^$(printf 'held\xc2\xa0')\\.txt,.*(0x00000020)" "$out/stdout" && pass "stays: the held file shows its name and its error" \
  || { fail "stays: the held file's row"; cat "$out/stdout"; }
is "stays: the held file is re-dated" "$(date -u +%Y)" "$(year "$t/$(printf 'held\xc2\xa0.txt')")"
is "stays: the folder is renamed and re-dated" "$(date -u +%Y)" "$(year "$t/olddir")"
is "stays: the name outside the code page is cleaned" "$(date -u +%Y)" "$(year "$t/$(printf '\xce\xa9.txt')")"
same_rows_as_new_scan "stays" "$(winpath "$t")"

# 5. A folder Wine cannot open: never a clean result.
t="$work/unreadable"
file "$t/$(printf 'bad*dir')/broken.txt" "1978-05-01 00:00:00"
touch -h -d "$fine" "$t/bad*dir"
status=$(run "$(winpath "$t")")
is "unreadable: exit status 4" 4 "$status"
grep -q "^Could not read .*bad\*dir" "$out/stderr" && pass "unreadable: the folder is named" || fail "unreadable: the folder is not named"
grep -q "^No problems were detected in the folders that could be read; 1 folder could not be read." "$out/stderr" \
  && pass "unreadable: the summary" || { fail "unreadable: the summary"; sed 's/^/     stderr: /' "$out/stderr"; }
status=$(run "$(winpath "$t")" --fix)
is "unreadable: --fix exit status 4" 4 "$status"

report
