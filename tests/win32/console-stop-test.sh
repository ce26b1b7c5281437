#!/usr/bin/env bash
# Ctrl+C in kestrinc's console: makes the trees on the Linux side (fresh, since the fix changes
# one), then runs the test program in a console. Wine gives a program a console that Ctrl+C can be
# sent through only when it is started on a terminal, so the test runs on a pseudo-terminal of
# its own (script).
#   console-stop-test.sh KESTRINC.EXE TEST.EXE TREES_DIR
set -euo pipefail
exe=$1 tests=$2 trees=$3
. "$(dirname "$0")/../../tools/wine-env.sh"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Every file dated 2099: each is a row. The scan's tree is large enough that a scan still runs when
# its first rows show; the fix's and the undo's, that they still run when their count first shows.
python3 - "$trees" <<'PY'
import calendar, os, shutil, sys
root = sys.argv[1]
future = calendar.timegm((2099, 1, 2, 3, 4, 5, 0, 0, 0))
for name, folders, files in (("scan", 60, 1000), ("fix", 1, 5000), ("undo", 1, 5000)):
    tree = os.path.join(root, name)
    shutil.rmtree(tree, ignore_errors=True)
    for folder in range(folders):
        path = tree if folders == 1 else os.path.join(tree, f"folder{folder:02}")
        os.makedirs(path, exist_ok=True)
        for number in range(files):
            file = os.path.join(path, f"file{number:05}.txt")
            open(file, "wb").close()
            os.utime(file, (future, future))
PY

export KESTRINC=$(winpath "$exe") KESTRIN_SCAN_TREE=$(winpath "$trees/scan") KESTRIN_FIX_TREE=$(winpath "$trees/fix") \
  KESTRIN_UNDO_TREE=$(winpath "$trees/undo")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# script gives the program the terminal and returns its status; its output is the terminal's.
status=0
script -qfec "$(printf '%q ' "$KESTRIN_WINE" "$tests")" /dev/null </dev/null >"$log" 2>&1 || status=$?
# The terminal's control sequences left out, so that the log reads as plain text.
perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$log" | grep -v '^wine: '
exit $status
