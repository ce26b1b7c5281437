#!/usr/bin/env bash
# The fix's scope: a tree with folder links inside it (to a folder outside it, to another file
# system, to an ancestor) is scanned and fixed by the console companion; what lies beyond the links
# is neither listed nor changed, and in the tree nothing changes but the entries listed. Checked
# from Linux with tree snapshots.
#   kestrinc-scope-test.sh KESTRINC.EXE WORK_DIR
set -uo pipefail
exe=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/console-checks.sh"
. "$here/fixture-stamps.sh"
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd -P)
export TZ=UTC

file() { mkdir -p "$(dirname "$1")"; printf 'x' > "$1"; stamp "$1" "$2"; }
state() { python3 "$here/tree-state.py" "$1"; }

# Broken entries inside the tree, and the same beyond each link: outside it, on another file
# system (/dev/shm is a tmpfs), and the folder above it.
tree="$work/tree" outside="$work/outside"
shm=$(mktemp -d /dev/shm/kestrin-scope.XXXXXX)
trap 'rm -rf "$shm"' EXIT
for place in "$tree/in" "$outside" "$shm" "$work"; do
  file "$place/old1975.txt" "1975-03-05 14:07:09"
  file "$place/CON.txt" "$fine"
done
ln -s "$outside" "$tree/out"
ln -s "$shm" "$tree/shm"
ln -s .. "$tree/in/up"
ln -s "$work" "$tree/above"
find "$tree" "$outside" "$shm" -mindepth 1 -type d -exec touch -h -d "$fine" {} +
touch -h -d "$fine" "$tree"

outsideBefore=$(state "$outside") shmBefore=$(state "$shm")
# The tree as it is, less the entries listed: those, and only those, may change.
unlisted() { state "$tree" | grep -v -e "^'in/old1975.txt' " -e "^'in/CON.txt' " -e "^'old1975.txt' " -e "^'CON.txt' " \
  -e "^'in/CON_.txt' " -e "^'CON_.txt' " ; }
treeBefore=$(unlisted)
file "$tree/old1975.txt" "1975-03-05 14:07:09"
file "$tree/CON.txt" "$fine"

status=$(run "$(winpath "$tree")" --fix --journal "$(winpath "$work/scope.journal")")
is "the fix: its summary" "Fixed 4 of 4 listed entries." "$(head -n 1 "$out/stderr" | tr -d '\r')"
is "the fix: its status" 0 "$status"
is "nothing beyond the link to a folder outside is changed" "$outsideBefore" "$(state "$outside")"
is "nothing beyond the link to another file system is changed" "$shmBefore" "$(state "$shm")"
is "nothing but the listed entries changed in the tree" "$treeBefore" "$(unlisted)"
is "the folder above: its file keeps its name and date" "1975" "$(date -u -d "@$(stat -c %Y "$work/old1975.txt")" +%Y)"
[ -e "$work/CON.txt" ] && pass "the folder above: its CON.txt keeps its name" || fail "the folder above: CON.txt renamed"
is "the tree's entries: renamed" "CON_.txt" "$(ls "$tree/in" | grep CON)"
is "the links stay links" "above out shm up" "$(find "$tree" -type l -printf '%f\n' | sort | tr '\n' ' ' | sed 's/ $//')"

# A scan of the tree lists nothing beyond the links, before a fix or after.
status=$(run "$(winpath "$tree")")
is "a new scan: nothing listed" 0 "$status"

report
