#!/usr/bin/env bash
# Configures and builds one flavour: native (the core and its tests, with Clang's sanitizers, and the
# native kestrinc they drive), posix (the native kestrinc alone, optimized, no sanitizers: the one to
# run and ship), win64 (the executables, their tests and the benchmarks) or win32 (the executables,
# built and linked only). With targets named, builds only those (and what they need).
#   build.sh native|posix|win64|win32 [TARGET...]
# KESTRIN_POSIX_PORTABLE=ON builds the posix kestrinc on the calls every POSIX system has.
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
  posix) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DKESTRIN_SANITIZE=OFF -DBUILD_TESTING=OFF
                -DKESTRIN_POSIX_PORTABLE="${KESTRIN_POSIX_PORTABLE:-OFF}") ;;
  win64) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64.cmake") ;;
  win32) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" -DBUILD_TESTING=OFF) ;;
  *) echo "usage: build.sh native|posix|win64|win32 [TARGET...]" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$flavour" -G Ninja "${args[@]}" "$werror" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
# Named nothing, the win64 build makes its benchmarks too, which are outside `all`.
if [ ${#targets[@]} -eq 0 ] && [ "$flavour" = win64 ]; then targets=(--target all --target kestrin_benchmarks); fi
cmake --build "$top/build/$flavour" "${targets[@]}"
