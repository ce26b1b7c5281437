#!/usr/bin/env bash
# The console companion on the fixture tree: every column of every row, each option, and the exit
# statuses and messages; on the mounted fixture (make-mounts.sh), folders on file systems whose
# IDs collide and the size texts of the largest files.
#   kestrinc-test.sh KESTRINC.EXE FIXTURE_DIR EXPECTED_DIR MOUNTS_DIR
set -uo pipefail
exe=$1 fixture=$2 expected=$3 mounts=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/console-checks.sh"
root=$(winpath "$fixture")

status=$(run "$root");                            check "default options" 1 "$status" "$(expected_for "$expected/default.csv" "$root")" "$out/stdout"
status=$(run "$root" --unicode);                  check "--unicode" 1 "$status" "$(expected_for "$expected/unicode.csv" "$root")" "$out/stdout"
status=$(run "$root" --no-last-access);           check "--no-last-access" 1 "$status" "$(expected_for "$expected/no-last-access.csv" "$root")" "$out/stdout"
status=$(run "$root" --no-subfolders --unicode);  check "--no-subfolders --unicode" 1 "$status" "$(expected_for "$expected/no-subfolders-unicode.csv" "$root")" "$out/stdout"
status=$(run "$root\\");                          check "a trailing backslash changes nothing" 1 "$status" "$(expected_for "$expected/default.csv" "$root")" "$out/stdout"
# The folder text is read as the system reads a path.
for text in "$root\\sub\\.." "$root\\." "$root " "$root\\sub\\..\\.\\" "$root/sub/.." "$root. ."; do
  status=$(run "$text");                          check "'$text' reads as the folder itself" 1 "$status" "$(expected_for "$expected/default.csv" "$root")" "$out/stdout"
done

# A folder whose name holds a tab cannot be addressed under Wine: it is listed, and named on
# standard error as not read, and the count of such folders ends standard error.
status=$(run "$root")
tab=$(printf '\t')
if [ "$(wc -l < "$out/stderr")" -eq 2 ] &&
  head -n 1 "$out/stderr" | grep -q "^Could not read ${root//\\/\\\\}\\\\bad${tab}dir\\\\: .* (0x0000007B)"$'\r'"\$" &&
  [ "$(tail -n 1 "$out/stderr")" == $'1 folder could not be read.\r' ]; then
  check "a subfolder that cannot be read is named on standard error" 1 "$status"
else
  echo "standard error:"; cat -A "$out/stderr"
  check "a subfolder that cannot be read is named on standard error" 1 "wrong text"
fi

mkdir -p "$fixture-empty"
status=$(run "$(winpath "$fixture-empty")")
printf 'No problems were detected!\r\n' > "$out/want"
check "an empty folder" 0 "$status" "$out/want" "$out/stderr"

printf 'The specified folder name is not valid, or is not available\r\n' > "$out/want"
for folder in "D:" "relative\\path" "\\\\nas"; do
  status=$(run "$folder");                        check "unusable folder '$folder'" 2 "$status" "$out/want" "$out/stderr"
done
# A folder that cannot be listed is as unusable, and the reason is named.
for missing in "$root\\does-not-exist" "$root\\bad${tab}dir"; do
  status=$(run "$missing")
  { head -n 1 "$out/stderr" | grep -q "^Could not read .*: .* (0x000000[0-9A-F][0-9A-F])"$'\r'"\$" &&
    tail -n +2 "$out/stderr" | cmp -s - "$out/want" && [ ! -s "$out/stdout" ]; } || status="wrong output: $(cat -A "$out/stderr")"
  check "a folder that cannot be listed: '$missing'" 2 "$status"
done
status=$(run);                                    check "no folder given" 2 "$status"
status=$(run "$root" --frobnicate);               check "an unknown option" 2 "$status"
status=$(run --help);                             check "--help" 0 "$status"
grep -q "Usage: kestrinc FOLDER" "$out/stdout" || fail "--help prints no usage"

# Folders on two file systems whose volume serials and folder IDs are the same, as mount points:
# both are read. Links to them are entries of their folder, never followed: nothing is listed.
if [ -f "$mounts/NOT-MOUNTED" ]; then
  echo "skip mounted file systems: $(cat "$mounts/NOT-MOUNTED")"
else
  printf '%s\r\n' "$(head -n 1 "$expected/default.csv" | tr -d '\r')" \
    "old.txt,b\\y\\,0  bytes,Invalid,Invalid,Invalid,A,,,$(winpath "$mounts/mounts")\\b\\y\\old.txt" > "$out/want"
  status=$(run "$(winpath "$mounts/mounts")");   check "folders on two volumes alike, reached as mount points" 1 "$status" "$out/want" "$out/stdout"
  head -n 1 "$out/want" > "$out/header"
  status=$(run "$(winpath "$mounts/links")");    check "links to folders on two volumes: not followed" 0 "$status" "$out/header" "$out/stdout"
fi

# The Path column names each entry exactly, in UTF-8, however long its path and whatever the code
# page can show: a tree with Japanese names, one path beyond 260 characters.
tree="$fixture-paths"
rm -rf "$tree"
jp=$(printf '\xe6\x9d\xb1\xe4\xba\xac')  # Tokyo
long1=$(printf 'd%.0s' $(seq 120)) long2=$(printf 'e%.0s' $(seq 120))
mkdir -p "$tree/$jp" "$tree/$long1/$long2"
printf 'x' > "$tree/$jp/inside.txt"; touch -d "2099-01-01" "$tree/$jp/inside.txt"
printf 'x' > "$tree/$long1/$long2/$jp.txt"; touch -d "2099-01-01" "$tree/$long1/$long2/$jp.txt"
proot=$(winpath "$tree")
status=$(run "$proot")
path_of() { awk -F, -v name="$1" '$1 == name { print $10 }' "$out/stdout" | tr -d '\r'; }
is "the Path of a file in a Japanese-named folder" "$proot\\$jp\\inside.txt" "$(path_of inside.txt)"
deep="$proot\\$long1\\$long2\\$jp.txt"
is "the Path of a file beyond 260 characters, without the extended-length prefix" "$deep" "$(path_of '??.txt')"
[ ${#deep} -gt 260 ] && pass "that path is ${#deep} characters long" || fail "the long path is only ${#deep} characters"
is "the Subfolder shows the ANSI form" "??\\" "$(awk -F, '$1 == "inside.txt" { print $2 }' "$out/stdout")"
is "each record has ten fields" "10" "$(awk -F, '{ print NF }' "$out/stdout" | sort -u | tr -d '\r')"

# The size texts of the largest files, exact to the last decimal.
declare -A size_text=([11039096742871]="10.04 TB" [11313974649815]="10.29 TB" [16536654881751]="15.04 TB"
  [9223372036854775807]="8388608.0 TB")
run "$(winpath "$mounts/sizes")" >/dev/null
for size in 11039096742871 11313974649815 16536654881751 9223372036854775807; do
  if [ ! -f "$mounts/sizes/$size.bin" ]; then
    echo "skip $size bytes: the file system here cannot hold a file that large"; continue
  fi
  shown=$(awk -F, -v name="$size.bin" '$1 == name { print $3 }' "$out/stdout")
  [ "$shown" = "${size_text[$size]}" ] && status=ok || status="shown '$shown'"
  check "$size bytes read ${size_text[$size]}" ok "$status"
done

# Several folder reads in flight give the report of one read at a time, byte for byte, and name the
# folders not read at the same places: on the fixture tree, the long paths and the mounted folders.
folders=("$root" "$proot")
[ -f "$mounts/NOT-MOUNTED" ] || folders+=("$(winpath "$mounts/links")" "$(winpath "$mounts")")
for folder in "${folders[@]}"; do
  one=$(run "$folder" --jobs 1)
  cp "$out/stdout" "$out/one.csv"; cp "$out/stderr" "$out/one.err"
  for jobs in 8 64; do
    status=$(run "$folder" --jobs $jobs)
    cmp -s "$out/stderr" "$out/one.err" || status="standard error differs: $(diff "$out/one.err" "$out/stderr" | head -n 5)"
    check "--jobs $jobs reports '$folder' as --jobs 1 does" "$one" "$status" "$out/one.csv" "$out/stdout"
  done
done
printf 'kestrinc: --jobs takes a number from 1 to 64\r\n' > "$out/want"
for value in 0 65 100 -1 8x "" " 8"; do
  status=$(run "$root" --jobs "$value");          check "--jobs '$value' is refused" 2 "$status" "$out/want" "$out/stderr"
done
status=$(run "$root" --jobs);                     check "--jobs without a number is refused" 2 "$status" "$out/want" "$out/stderr"

report
