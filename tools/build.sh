#!/usr/bin/env bash
# Configures and builds one flavour: native (the core and its tests, with sanitizers), win64 (the
# executables and their tests) or win32 (the executables, built and linked only).
#   build.sh native|win64|win32
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
flavour=$1
case "$flavour" in
  native) args=() ;;
  win64) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64.cmake") ;;
  win32) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" -DBUILD_TESTING=OFF) ;;
  *) echo "usage: build.sh native|win64|win32" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$flavour" -G Ninja "${args[@]}" >/dev/null
cmake --build "$top/build/$flavour"
