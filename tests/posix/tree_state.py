#!/usr/bin/env python3
"""A folder tree's state as the system shows it, for comparing a tree before and after a command.

  tree_state.py state DIR            one line per entry, in name order: the path relative to DIR
                                     (its bytes, escaped), kind, inode, size, last write and last
                                     access in nanoseconds, a digest of a file's content and a
                                     link's target; the last access of folders and links is left
                                     out (listing a folder or reading a link moves it). Links are never followed; content is read without
                                     touching the last access.
  tree_state.py changed A B          the paths (as in A) of the entries whose line differs
                                     between the states A and B, matched by inode
  tree_state.py paths CSV ROOT       the Path column of a report, relative to ROOT, escaped alike
"""
import csv
import hashlib
import os
import stat
import sys


def escape(path: bytes) -> str:
    return path.decode("utf-8", "backslashreplace")


def state(root: bytes):
    lines = []
    for folder, dirs, files in os.walk(root):
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            st = os.lstat(path)
            rel = escape(os.path.relpath(path, root))
            extra = ""
            if stat.S_ISREG(st.st_mode):
                fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | getattr(os, "O_NOATIME", 0))
                with os.fdopen(fd, "rb") as f:
                    extra = hashlib.sha1(f.read()).hexdigest()
            elif stat.S_ISLNK(st.st_mode):
                extra = "-> " + escape(os.readlink(path))
            kind = "dir" if stat.S_ISDIR(st.st_mode) else "link" if stat.S_ISLNK(st.st_mode) else "file"
            # A folder's last access moves when it is listed, a link's when it is read.
            access = "" if kind != "file" else f" a={st.st_atime_ns}"
            lines.append(f"{rel}\t{kind} i={st.st_ino} s={st.st_size} w={st.st_mtime_ns}{access} {extra}")
    return lines


def by_inode(lines):
    return {line.split("\t")[1].split()[1]: line for line in lines}


def main():
    command = sys.argv[1]
    if command == "state":
        print("\n".join(state(os.fsencode(sys.argv[2]))))
    elif command == "changed":
        before = by_inode(open(sys.argv[2], encoding="utf-8").read().splitlines())
        after = by_inode(open(sys.argv[3], encoding="utf-8").read().splitlines())
        for inode in sorted(set(before) | set(after)):
            if before.get(inode) != after.get(inode):
                print((before.get(inode) or after[inode]).split("\t")[0])
    elif command == "paths":
        root = os.fsencode(sys.argv[3])
        with open(sys.argv[2], encoding="utf-8", errors="surrogateescape", newline="") as f:
            rows = list(csv.reader(f))
        column = rows[0].index("Path")
        for row in rows[1:]:
            print(escape(os.path.relpath(os.fsencode(row[column]), root)))


main()
