#!/usr/bin/env bash
# Configures and builds one flavour: native (the core and its tests, with Clang's sanitizers), win64 (the
# executables, their tests and the benchmarks) or win32 (the executables, built and linked only).
# With targets named, builds only those (and what they need).
#   build.sh native|win64|win32 [TARGET...]
# KESTRIN_WERROR=ON (tools/test.sh sets it in CI) makes every warning an error.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-}
shift || true
werror=-DKESTRIN_WERROR=${KESTRIN_WERROR:-OFF}
case "$flavour" in
  # Clang compiles the sanitized core and its tests in two thirds of g++'s time (the Windows
  # flavours are MinGW's g++).
  native) args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++) ;;
  win64) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64.cmake") ;;
  win32) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" -DBUILD_TESTING=OFF) ;;
  *) echo "usage: build.sh native|win64|win32 [TARGET...]" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$flavour" -G Ninja "${args[@]}" "$werror" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
# Named nothing, the win64 build makes its benchmarks too, which are outside `all`.
if [ ${#targets[@]} -eq 0 ] && [ "$flavour" = win64 ]; then targets=(--target all --target kestrin_benchmarks); fi
cmake --build "$top/build/$flavour" "${targets[@]}"
