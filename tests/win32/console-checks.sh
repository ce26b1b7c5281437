# Sourced by the console companion's test scripts once `exe` is set: the Wine environment, a
# scratch folder `out`, `run` to start the program, and the checks with their counts. A script
# ends with `report`.
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
failures=0 passes=0

pass() { echo "ok   $1"; passes=$((passes + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
check() {  # name, expected status, actual status, [expected file, actual file]
  if [ "$2" != "$3" ]; then
    fail "$1: exit status $3, expected $2"
    # Wine's own lines too: a status that the program never gave may be the loader's.
    sed 's/^/     stderr: /' "$out/stderr.raw" 2>/dev/null
    return
  fi
  if [ $# -gt 3 ] && ! diff -u --label expected --label actual "$4" "$5"; then fail "$1: output differs"; return; fi
  pass "$1"
}
is() {  # name, expected, actual
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: '$3', expected '$2'"; fi
}

out=$(mktemp -d)
# An expected CSV with its "@ROOT@" made the scanned folder as the program names it: the copy's path.
expected_for() {  # expected file, root
  ROOT=$2 perl -pe 's/\@ROOT\@/$ENV{ROOT}/g' "$1" > "$out/expected-$(basename "$1")"
  printf '%s' "$out/expected-$(basename "$1")"
}
trap 'rm -rf "$out"' EXIT
# Runs the program with these arguments: its output in $out/stdout and $out/stderr, its exit status
# echoed. Wine itself may warn on standard error (a volume without a readable serial); those lines
# are its own and are left out.
run() {
  "$KESTRIN_WINE" "$exe" "$@" >"$out/stdout" 2>"$out/stderr.raw"
  local status=$?
  grep -v '^wine: ' "$out/stderr.raw" > "$out/stderr"
  echo $status
}

report() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
