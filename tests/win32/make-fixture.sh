#!/usr/bin/env bash
# Makes the folder tree that the Win32 tests scan, on the Linux side, where names may hold any
# character: Windows itself cannot create some of these names.
#   make-fixture.sh DIR
set -euo pipefail
. "$(dirname "$0")/fixture-stamps.sh"
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"


printf '' > "$(printf 'tab\tname.txt')";                 stamp "$(printf 'tab\tname.txt')" "$fine"
head -c 1024 /dev/zero > "$(printf 'nbsp\xc2\xa0name.txt')"; stamp "$(printf 'nbsp\xc2\xa0name.txt')" "$fine"
printf 'x' > "$(printf '\xe6\x97\xa5\xe6\x9c\xac.txt')";  stamp "$(printf '\xe6\x97\xa5\xe6\x9c\xac.txt')" "$fine"
printf 'x' > ReadMe.txt;                                  stamp ReadMe.txt "$fine"
printf 'x' > old1975.txt;                                 stamp old1975.txt "1975-03-05 14:07:09"
printf 'x' > future2099.txt;                              stamp future2099.txt "2099-01-01 00:30:00"
printf 'x' > accessed1975.txt;                            stamp accessed1975.txt "$fine" "1975-01-01 00:00:00"

cjkdir=$(printf '\xe6\x97\xa5\xe6\x9c\xac')
mkdir "$cjkdir"
printf 'x' > "$cjkdir/inner2099.txt";                     stamp "$cjkdir/inner2099.txt" "2099-12-31 23:59:59"
stamp "$cjkdir" "$fine" "2099-06-01 00:00:00"

baddir=$(printf 'bad\tdir')
mkdir "$baddir"
# Folders are read by the scan, which moves their last-access time to now unless it lies ahead:
# the listed ones carry a last access in 2099, which reading leaves alone.
stamp "$baddir" "$fine" "2099-06-01 00:00:00"

mkdir sub
printf '' > sub/empty.txt;                                stamp sub/empty.txt "$fine"
# A link back to the scanned folder: a walk that follows it must not run away.
ln -s .. sub/loop
stamp sub "$fine"
stamp . "$fine"
