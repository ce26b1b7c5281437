#!/usr/bin/env bash
# Folders on file systems of their own, made on the Linux side, for the console tests:
#   DIR/mounts/a, DIR/mounts/b  two tmpfs mounts, which Wine shows with the volume serial 0 and the
#                               same folder IDs (each root is inode 1); b/y/old.txt is broken
#   DIR/links/a, DIR/links/b    links to the two mounts
#   DIR/sizes                   sparse files of the largest sizes, on a tmpfs, which holds files up
#                               to 2^63 - 1 bytes (ext4 stops at 16 TiB)
#   DIR/full                    a tmpfs of 64 KiB, for a write that runs out of room
#   make-mounts.sh DIR setup|cleanup
# Mounting needs the privilege to; without it setup writes the reason to DIR/NOT-MOUNTED, makes
# what it can without mounts, and the tests that need the mounts say they skip.
set -euo pipefail
dir=$1 action=$2
export TZ=UTC

unmount_all() {
  local point
  for point in "$dir/mounts/a" "$dir/mounts/b" "$dir/sizes" "$dir/full"; do
    if mountpoint -q "$point" 2>/dev/null; then umount "$point"; fi
  done
}

case "$action" in
  cleanup)
    unmount_all
    rm -rf "$dir"
    ;;
  setup)
    unmount_all
    rm -rf "$dir"
    mkdir -p "$dir/mounts/a" "$dir/mounts/b" "$dir/links" "$dir/sizes" "$dir/full"
    if ! reason=$( (mount -t tmpfs -o size=1m kestrin-a "$dir/mounts/a" && mount -t tmpfs -o size=1m kestrin-b "$dir/mounts/b" &&
      mount -t tmpfs -o size=1m kestrin-sizes "$dir/sizes" && mount -t tmpfs -o size=64k kestrin-full "$dir/full") 2>&1); then
      unmount_all
      echo "cannot mount a tmpfs here: ${reason:-no reason given}" > "$dir/NOT-MOUNTED"
    fi
    mkdir "$dir/mounts/a/x" "$dir/mounts/b/y"
    touch -d "1975-01-01 00:00:00" "$dir/mounts/b/y/old.txt"
    ln -s ../mounts/a "$dir/links/a"
    ln -s ../mounts/b "$dir/links/b"
    # Each size in a file of its own, listed for its write time; a size the file system cannot
    # hold is left out.
    for size in 11039096742871 11313974649815 16536654881751 9223372036854775807; do
      if truncate -s "$size" "$dir/sizes/$size.bin" 2>/dev/null; then
        touch -d "2099-01-01 00:00:00" "$dir/sizes/$size.bin"
      else
        rm -f "$dir/sizes/$size.bin"
      fi
    done
    ;;
  *)
    echo "usage: make-mounts.sh DIR setup|cleanup" >&2
    exit 2
    ;;
esac
