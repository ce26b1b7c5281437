#!/usr/bin/env bash
# The console companion's messages about how it was called, each with its exit status: one line
# that names what is wrong and points to --help (the whole help only on --help), --version, and a
# file given as the folder; names shown on a console as themselves.
#   kestrinc-messages-test.sh KESTRINC.EXE FIXTURE_DIR
set -uo pipefail
exe=$1 fixture=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/console-checks.sh"
root=$(winpath "$fixture")

# The arguments (@ROOT@ stands for the fixture folder) | the line on standard error before the
# pointer to --help. Each exits with 2 and prints nothing on standard output.
while IFS='|' read -r arguments line; do
  read -ra words <<< "$arguments"
  args=()
  for word in "${words[@]}"; do args+=("${word//@ROOT@/$root}"); done
  status=$(run "${args[@]}")
  printf '%s\r\nTry '"'"'kestrinc --help'"'"' for the options.\r\n' "$line" > "$out/want"
  check "kestrinc $arguments" 2 "$status" "$out/want" "$out/stderr"
  [ -s "$out/stdout" ] && fail "kestrinc $arguments printed on standard output"
done <<'CASES'
@ROOT@ --bogus|kestrinc: unknown option --bogus
|kestrinc: no folder given
@ROOT@ @ROOT@|kestrinc: one folder only; given 2
@ROOT@ --fix --dry-run --journal j.txt|kestrinc: --dry-run and --journal cannot be used together: a dry run keeps no journal
@ROOT@ --dry-run|kestrinc: --dry-run goes with --fix
@ROOT@ --journal j.txt|kestrinc: --journal goes with --fix
@ROOT@ --fix --journal|kestrinc: --journal needs a FILE
--undo|kestrinc: --undo needs a FILE
--undo j.txt @ROOT@|kestrinc: --undo takes no folder: the journal names it
--undo j.txt --fix|kestrinc: --undo cannot be used with --fix
--undo j.txt --dry-run|kestrinc: --undo cannot be used with --dry-run
@ROOT@ --code-page x|kestrinc: --code-page needs a number
CASES

status=$(run --help)
check "--help" 0 "$status"
head -n 1 "$out/stdout" | grep -q "^Usage: kestrinc FOLDER" || fail "--help prints no usage"
[ -s "$out/stderr" ] && fail "--help printed on standard error"

status=$(run --version)
check "--version" 0 "$status"
grep -qx $'kestrinc [0-9][0-9]*\\.[0-9][0-9]*\\.[0-9][0-9]*\r' "$out/stdout" || fail "--version: $(cat -A "$out/stdout")"

# A file given as the folder is said to be one, not reported as a folder that cannot be read.
status=$(run "$root\\old1975.txt")
printf 'kestrinc: %s\\old1975.txt is a file, not a folder\r\n' "$root" > "$out/want"
check "a file given as the folder" 2 "$status" "$out/want" "$out/stderr"
[ -s "$out/stdout" ] && fail "a file given as the folder printed on standard output"

# On a console (a terminal of its own, in UTF-8), a name outside the code page shows as itself:
# the console is given characters, not bytes it would read through the code page.
mkdir -p "$out/console"
name=$'\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e .txt'
printf 'x' > "$out/console/$name"
LANG=C.UTF-8 script -qec "$(printf '%q ' "$KESTRIN_WINE" "$exe" "$(winpath "$out/console")" --unicode)" /dev/null \
  > "$out/console.txt" 2>&1 < /dev/null
# The console wraps long lines: the path is looked for with the line ends taken out.
if tr -d '\r\n' < "$out/console.txt" | grep -qF "console\\$name"; then pass "on a console, a name in CJK shows as itself"
else fail "on a console, the name shows as: $(grep -a 'console' "$out/console.txt" | tail -1 | cat -v)"; fi

report
