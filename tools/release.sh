#!/usr/bin/env bash
# Builds both Windows flavours and writes their release packages: for x86_64 and for i686 a zip
# with the stripped Kestrin.exe and kestrinc.exe and the user's guide (Guide.txt), named with the version of the
# executables' version resource, and beside it a folder with their debug information.
#   release.sh [--skip-build] [--out DIR] [--win64 BUILD_DIR] [--win32 BUILD_DIR]
# Defaults: build with tools/build.sh into build/win64 and build/win32, write to build/release.
# --skip-build packages what the build folders hold (the release test does so).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build/release
win64=$top/build/win64
win32=$top/build/win32
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --skip-build) build=0; shift ;;
    --out) out=$2; shift 2 ;;
    --win64) win64=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    *) echo "usage: release.sh [--skip-build] [--out DIR] [--win64 BUILD_DIR] [--win32 BUILD_DIR]" >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  "$top/tools/install-deps.sh"
  "$top/tools/build.sh" win64
  "$top/tools/build.sh" win32
fi

# The same sources give the same zips: their entries carry the time of the last commit.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch=$(git -C "$top" log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH=$epoch
fi

mkdir -p "$out"
rm -rf "$out"/Kestrin-*-x86_64.zip "$out"/Kestrin-*-x86_64-debug "$out"/Kestrin-*-i686.zip "$out"/Kestrin-*-i686-debug
for flavour in "x86_64 $win64" "i686 $win32"; do
  arch=${flavour%% *} dir=${flavour#* }
  for exe in "$dir/app/Kestrin.exe" "$dir/app/kestrinc/kestrinc.exe"; do
    [ -f "$exe" ] || { echo "release.sh: $exe is missing; build it first (tools/build.sh)" >&2; exit 1; }
  done
  python3 "$top/tools/package.py" --arch "$arch" --out "$out" \
    "$dir/app/Kestrin.exe" "$dir/app/kestrinc/kestrinc.exe" "$top/docs/guide.md"
done
