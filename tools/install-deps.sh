#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this machine lacks.
set -euo pipefail
packages=(
  cmake ninja-build g++ libgtest-dev googletest     # native build and tests
  clang libclang-rt-dev                             # ... compiled by Clang, with its sanitizers
  lld                                               # links the Windows test programs
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix  # the Windows executables
  wine64                                            # runs them
  xvfb xdotool imagemagick x11-utils                # a display for the window, screenshots
  python3 procps
  libfuse3-dev fuse3 pkg-config                     # latencyfs, for the tests and benchmark of slow volumes
  clang-format                                      # the format check
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
