#!/usr/bin/env python3
# Prints a folder tree's state as the Linux side sees it, one line per entry in name order: the
# relative path, and for files the last-write and last-access times (to 100 ns, as Windows keeps
# them) and a digest of the contents; for folders the last-write time. Contents are read without
# touching the last-access time. Folders' last-access times are left out: listing a folder, as any
# scan does, may update them.
#   tree-state.py DIR
import hashlib
import os
import sys

root = sys.argv[1]
for folder, dirs, files in os.walk(root):
    dirs.sort()
    for name in sorted(dirs):
        path = os.path.join(folder, name)
        st = os.lstat(path)
        print(f"{os.path.relpath(path, root)!r} dir w={st.st_mtime_ns // 100}")
    for name in sorted(files):
        path = os.path.join(folder, name)
        st = os.lstat(path)
        fd = os.open(path, os.O_RDONLY | getattr(os, "O_NOATIME", 0))
        digest = hashlib.sha1()
        with os.fdopen(fd, "rb") as f:
            digest.update(f.read())
        print(f"{os.path.relpath(path, root)!r} w={st.st_mtime_ns // 100} a={st.st_atime_ns // 100} "
              f"{digest.hexdigest()}")
