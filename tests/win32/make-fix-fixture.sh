#!/usr/bin/env bash
# Makes the folders that the fix command's tests repair, on the Linux side, where names may hold
# any character. The fix changes them, so they are made afresh for every run.
#   make-fix-fixture.sh DIR
set -euo pipefail
. "$(dirname "$0")/fixture-stamps.sh"
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

file() { mkdir -p "$(dirname "$1")"; printf 'x' > "$1"; stamp "$@"; }

# Times: all three invalid, the last write (and so the creation) in 2099, the last access in 1975.
file times/old1975.txt "1975-03-05 14:07:09"
file times/future2099.txt "2099-01-01 00:30:00" "$fine"
file times/accessed1975.txt "$fine" "1975-01-01 00:00:00"
file times/good.txt "$fine"

file "$(printf 'nbsp/nb\xc2\xa0space.txt')" "2099-01-01 00:30:00" "$fine"

# Names the ANSI code page lacks characters for: "日本.txt" and "łódź.txt".
file "$(printf 'unicode/\xe6\x97\xa5\xe6\x9c\xac.txt')" "$fine"
file "$(printf 'unicode/\xc5\x82\xc3\xb3d\xc5\xba.txt')" "$fine"

# A file whose path is far longer than 260 characters: five folders of 60 characters each.
deep=long
for level in 1 2 3 4 5; do deep="$deep/$(printf 'level%s-%054d' "$level" 0)"; done
file "$deep/deep1975.txt" "1975-03-05 14:07:09"

# A folder with a no-break space in its name, with broken files in it and below it.
nbdir="$(printf 'nbspdir/nb\xc2\xa0folder')"
file "$nbdir/a1975.txt" "1975-03-05 14:07:09"
file "$nbdir/sub/b2099.txt" "2099-01-01 00:30:00" "$fine"

# Wine refuses every path that holds a control character.
file "$(printf 'tab/tab\tname.txt')" "1975-03-05 14:07:09"
file "$(printf 'ctrl/a\001b.txt')" "1975-03-05 14:07:09"

file held/held1975.txt "1975-03-05 14:07:09"
# A read-only file, as a copy from a CD leaves it.
file readonly/cd1975.txt "1975-03-05 14:07:09"
chmod a-w readonly/cd1975.txt

# Names that other Windows programs cannot open, as copies from Linux, macOS or a NAS leave them,
# and sound names that only look like them. Each file holds its own name, so a test can tell that
# every entry kept its contents.
named() { mkdir -p "$(dirname "$1")"; printf '%s' "$(basename "$1")" > "$1"; stamp "$1" "${2:-$fine}"; }
for name in "$(printf 'My File \xc2\xa0')" "$(printf 'abc.\xc2\xa0')" "$(printf 'trail\xc2\xa0.')" \
    "$(printf 'CON\xc2\xa0.txt')" nul AUX.txt end. "blank " Lpt9.tar.gz \
    .hidden CONSOLE.txt con2.txt COM10.txt xCON.txt aux_.log; do
  named "names/$name"
done
# A folder whose name loses a blank, with a file of broken times and names to rename in it.
namesdir="$(printf 'names/dir \xc2\xa0')"
named "$namesdir/a1975.txt" "1975-03-05 14:07:09"
named "$namesdir/abc."
named "$namesdir/com1"
named "$namesdir/tail "

# Folders carry valid dates, so that only their names can list them. Reading a folder moves its
# last-access time to now, which is as valid.
find . -mindepth 1 -type d -exec touch -h -d "$fine" {} +
