#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest. Wine's helper processes (services, devices, the
# desktop) outlive the program and inherit its output handles; given ctest's pipe, they would keep
# it open and ctest would wait for ever. So the program writes to a file, which is shown after.
out=$(mktemp)
/usr/lib/wine/wine64 "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
rm -f "$out"
exit $status
