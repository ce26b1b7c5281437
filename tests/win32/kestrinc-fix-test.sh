#!/usr/bin/env bash
# The console companion's --fix on a tree made afresh by make-fix-fixture.sh: the rows that
# remain, the summary line and the exit status, and what the files are on disk afterwards, read
# from the Linux side.
#   kestrinc-fix-test.sh KESTRINC.EXE WORK_DIR EXPECTED_DIR
set -uo pipefail
exe=$1 work=$2 expected=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/console-checks.sh"
summary() { printf 'Fixed %s of %s listed entries.\r\n' "$1" "$2" > "$out/want"; }

tree="$work/tree"
"$here/make-fix-fixture.sh" "$tree" || { echo "FAIL cannot make the tree"; exit 1; }
root=$(winpath "$tree")
export TZ=UTC
mtime() { stat -c %Y "$1"; }
atime() { stat -c %X "$1"; }
year() { date -u -d "@$1" +%Y; }
fine=$(date -u -d "2010-06-15 08:30:00" +%s)
now=$(date -u +%s)

# Everything listed is fixed, the names that no path may hold (a tab, U+0001) too: Wine refuses
# every path with a control character, and they are reached by their file IDs.
printf 'Filename,Subfolder,Size,Modified,Created,Last Access,Attributes,DOS Filename,Notes,Path\r\n' > "$out/header"
status=$(run "$root" --fix --unicode)
check "--fix: no row remains" 0 "$status" "$out/header" "$out/stdout"
summary 28 28; check "--fix: the summary line" 0 "$status" "$out/want" "$out/stderr"

# On disk, seen from Linux.
t="$tree/times"
old=$(mtime "$t/old1975.txt")
if [ $((old - now)) -le 600 ] && [ $((now - old)) -le 600 ]; then pass "all three invalid: now"; else fail "all three invalid: $(date -u -d "@$old")"; fi
is "all three invalid: the last access too" "$old" "$(atime "$t/old1975.txt")"
is "a last write in 2099: the valid last access" "$fine" "$(mtime "$t/future2099.txt")"
is "a last access in 1975: the last write" "$fine" "$(atime "$t/accessed1975.txt")"
is "a good file is left as it was" "$fine" "$(mtime "$t/good.txt")"
is "the no-break space cleaned" "nbspace.txt" "$(ls "$tree/nbsp")"
names=$(ls "$tree/unicode" | tr '\n' ' ')
if [[ "$names" =~ ^[A-Z0-9_~]{1,8}\.TXT\ [A-Z0-9_~]{1,8}\.TXT\ $ ]]; then pass "Unicode names moved to short names: $names"
else fail "Unicode names: '$names'"; fi
deep=$(find "$tree/long" -name deep1975.txt)
is "the entry beyond 260 characters: a valid year" "$(year "$now")" "$(year "$(mtime "$deep")")"
is "the no-break-space folder cleaned" "nbfolder" "$(ls "$tree/nbspdir")"
is "the file below it" "$(year "$now")" "$(year "$(mtime "$tree/nbspdir/nbfolder/a1975.txt")")"
is "the file two levels below it" "$fine" "$(mtime "$tree/nbspdir/nbfolder/sub/b2099.txt")"
is "the tab name cleaned" "tabname.txt" "$(ls "$tree/tab")"
is "the tab name re-dated" "$(year "$now")" "$(year "$(mtime "$tree/tab/tabname.txt")")"
is "the U+0001 name cleaned" "ab.txt" "$(ls "$tree/ctrl")"
is "the U+0001 name re-dated" "$(year "$now")" "$(year "$(mtime "$tree/ctrl/ab.txt")")"

# Names other programs cannot open: renamed to names they can, each with its own contents.
listing() { (cd "$1" && LC_ALL=C ls -A | tr '\n' '|'); }
is "names: renamed, the sound look-alikes left" \
  ".hidden|AUX_.txt|COM10.txt|CONSOLE.txt|CON_.txt|Lpt9_.tar.gz|My File|abc|aux_.log|blank|con2.txt|dir|end|nul_|trail|xCON.txt|" \
  "$(listing "$tree/names")"
is "names: in the renamed folder" "a1975.txt|abc|com1_|tail|" "$(listing "$tree/names/dir")"
for renamed in "$(printf 'My File\tMy File \xc2\xa0')" "$(printf 'abc\tabc.\xc2\xa0')" \
    "$(printf 'trail\ttrail\xc2\xa0.')" "$(printf 'CON_.txt\tCON\xc2\xa0.txt')" "$(printf 'nul_\tnul')" \
    "$(printf 'AUX_.txt\tAUX.txt')" "$(printf 'end\tend.')" "$(printf 'blank\tblank ')" \
    "$(printf 'Lpt9_.tar.gz\tLpt9.tar.gz')" "$(printf 'dir/abc\tabc.')" "$(printf 'dir/com1_\tcom1')" \
    "$(printf 'dir/tail\ttail ')"; do
  is "names: the contents of ${renamed%%$'\t'*}" "${renamed#*$'\t'}" "$(cat "$tree/names/${renamed%%$'\t'*}")"
done
# The folders that entries were renamed in keep their dates.
for folder in nbsp unicode nbspdir names names/dir; do
  is "the date of the folder $folder" "$fine" "$(mtime "$tree/$folder")"
done

status=$(run "$root" --fix --unicode)
check "--fix again: nothing listed" 0 "$status" "$out/header" "$out/stdout"
summary 0 0; check "--fix again: nothing fixed" 0 "$status" "$out/want" "$out/stderr"

status=$(run "$(winpath "$t")" --fix)
check "--fix with nothing listed: the header only" 0 "$status" "$out/header" "$out/stdout"
summary 0 0; check "--fix with nothing listed: the summary" 0 "$status" "$out/want" "$out/stderr"

mkdir -p "$work/one" && printf 'x' > "$work/one/a.txt" && touch -d "1975-01-01" "$work/one/a.txt"
status=$(run "$(winpath "$work/one")" --fix --no-subfolders --no-last-access)
check "--fix of every row: no row remains" 0 "$status" "$out/header" "$out/stdout"
summary 1 1; check "--fix of every row: the summary" 0 "$status" "$out/want" "$out/stderr"

printf 'The specified folder name is not valid, or is not available\r\n' > "$out/want"
status=$(run "relative\\path" --fix);             check "--fix on an unusable folder" 2 "$status" "$out/want" "$out/stderr"
status=$(run --help);                              check "--help" 0 "$status"
grep -q -- "--fix" "$out/stdout" || fail "--help says nothing of --fix"
grep -q "device name" "$out/stdout" || fail "--help says nothing of the names other programs cannot open"

report
