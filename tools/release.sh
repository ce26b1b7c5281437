#!/usr/bin/env bash
# Builds both Windows flavours and writes their release packages: for x86_64 and for i686 a zip
# with the stripped Kestrin.exe and kestrinc.exe and the user's guide (Guide.txt), named with the version of the
# executables' version resource, and beside it a folder with their debug information; and for Linux a
# tar.gz with the stripped native kestrinc and the guide, its debug information beside it.
#   release.sh [--skip-build] [--out DIR] [--win64 BUILD_DIR] [--win32 BUILD_DIR] [--posix BUILD_DIR]
# Defaults: build with tools/build.sh into build/win64, build/win32 and build/posix, write to
# build/release. --skip-build packages what the build folders hold (the release test does so; a
# posix build folder without kestrinc is then left out).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build/release
win64=$top/build/win64
win32=$top/build/win32
posix=$top/build/posix
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --skip-build) build=0; shift ;;
    --out) out=$2; shift 2 ;;
    --win64) win64=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    --posix) posix=$2; shift 2 ;;
    *) echo "usage: release.sh [--skip-build] [--out DIR] [--win64 BUILD_DIR] [--win32 BUILD_DIR] [--posix BUILD_DIR]" >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  "$top/tools/install-deps.sh"
  "$top/tools/build.sh" win64
  "$top/tools/build.sh" win32
  "$top/tools/build.sh" posix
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

# The native kestrinc for Linux: Kestrin-VERSION-linux-ARCH.tar.gz with the folder of that name
# holding the stripped kestrinc and Guide.txt, and beside it the folder ...-debug with kestrinc.debug,
# which the stripped program names in its .gnu_debuglink section. VERSION is the project's.
native=$posix/app/kestrinc/kestrinc
if [ -f "$native" ]; then
  version=$(sed -n 's/^project(Kestrin VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
  name=Kestrin-$version-linux-$(uname -m)
  rm -rf "$out/$name.tar.gz" "$out/$name-debug"
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  mkdir -p "$stage/$name" "$out/$name-debug"
  objcopy --only-keep-debug "$native" "$out/$name-debug/kestrinc.debug"
  strip --strip-all -o "$stage/$name/kestrinc" "$native"
  (cd "$out/$name-debug" && objcopy --add-gnu-debuglink=kestrinc.debug "$stage/$name/kestrinc")
  cp "$top/docs/guide.md" "$stage/$name/Guide.txt"
  # The same sources give the same archive: names sorted, one owner, the last commit's time.
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@${SOURCE_DATE_EPOCH:-0}" \
    -cf - "$name" | gzip -9n > "$out/$name.tar.gz"
  echo "release.sh: $out/$name.tar.gz"
elif [ "$build" = 1 ]; then
  echo "release.sh: $native is missing" >&2
  exit 1
fi
