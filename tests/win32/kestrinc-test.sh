#!/usr/bin/env bash
# The console companion on the fixture tree: every column of every row, each option, and the exit
# statuses and messages.
#   kestrinc-test.sh KESTRINC.EXE FIXTURE_DIR EXPECTED_DIR
set -uo pipefail
exe=$1 fixture=$2 expected=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/wine-env.sh"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
root=$(winpath "$fixture")
failures=0 passes=0

check() {  # name, expected status, actual status, [expected file, actual file]
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: exit status $3, expected $2"; failures=$((failures + 1)); return
  fi
  if [ $# -gt 3 ] && ! diff -u --label expected --label actual "$4" "$5"; then
    echo "FAIL $1: output differs"; failures=$((failures + 1)); return
  fi
  echo "ok   $1"; passes=$((passes + 1))
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Wine itself may warn on standard error (a volume without a readable serial); those lines are its own.
run() {
  "$KESTRIN_WINE" "$exe" "$@" >"$out/stdout" 2>"$out/stderr.raw"
  local status=$?
  grep -v '^wine: ' "$out/stderr.raw" > "$out/stderr"
  echo $status
}

status=$(run "$root");                            check "default options" 1 "$status" "$expected/default.csv" "$out/stdout"
status=$(run "$root" --unicode);                  check "--unicode" 1 "$status" "$expected/unicode.csv" "$out/stdout"
status=$(run "$root" --no-last-access);           check "--no-last-access" 1 "$status" "$expected/no-last-access.csv" "$out/stdout"
status=$(run "$root" --no-subfolders --unicode);  check "--no-subfolders --unicode" 1 "$status" "$expected/no-subfolders-unicode.csv" "$out/stdout"
status=$(run "$root\\");                          check "a trailing backslash changes nothing" 1 "$status" "$expected/default.csv" "$out/stdout"

mkdir -p "$fixture-empty"
status=$(run "$(winpath "$fixture-empty")")
printf 'No problems were detected!\r\n' > "$out/want"
check "an empty folder" 0 "$status" "$out/want" "$out/stderr"
status=$(run "$root\\does-not-exist")
check "a missing folder on an answering volume" 0 "$status" "$out/want" "$out/stderr"

printf 'The specified folder name is not valid, or is not available\r\n' > "$out/want"
for folder in "D:" "relative\\path" "\\\\nas"; do
  status=$(run "$folder");                        check "unusable folder '$folder'" 2 "$status" "$out/want" "$out/stderr"
done
status=$(run);                                    check "no folder given" 2 "$status"
status=$(run "$root" --frobnicate);               check "an unknown option" 2 "$status"
status=$(run --help);                             check "--help" 0 "$status"
grep -q "Usage: kestrinc FOLDER" "$out/stdout" || { echo "FAIL --help prints no usage"; failures=$((failures + 1)); }

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
