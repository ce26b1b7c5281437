#!/usr/bin/env python3
"""Makes the folder trees that the end-to-end tests scan, on the Linux side, where names may hold
characters that Windows itself refuses.

    make_fixture.py ROOT

ROOT/rows   entries with broken stamps and names, and good ones that must not be listed
ROOT/empty  an empty folder
ROOT/unread good entries, and two folders that Wine lists but cannot open (a "*" in their names)
ROOT/unreadrows a broken file beside a folder that Wine lists but cannot open: rows from a partial read
ROOT/long   a large tree of good entries, for a scan that lasts a few seconds (made once)
ROOT/busy   the large tree through a link, below the broken files that a test writes there itself:
            rows listed while a long scan goes on
ROOT/fix    empty: the fix command's tests make their own folders in it, fresh for each test
ROOT/many   folders of files dated 2099, one for each test of a long fix or delete (fresh): 10,000
            files for a whole command, 1,000 for one that is stopped in slow motion (a fix, a
            delete, an undo)
ROOT/spread 60,000 files in 60 folders, every tenth dated 2099: a long scan with rows all through
            it (made once)

Every stamp is set as a UTC instant: Wine shows the Unix times as UTC file times, and the program
shows them without a time-zone shift, so the expected texts hold on any machine. Wine reports a
file's last write time as its creation time as well.
"""
import calendar
import os
import shutil
import sys

FINE = "2006-03-05 14:07:09"
MIDNIGHT = "2007-01-01 00:30:00"
NOON = "2010-06-15 12:00:00"
FIRST_VALID = "1980-01-01 00:00:00"
LAST_INVALID = "1979-12-31 23:59:59"
OLD = "1975-06-15 10:20:30"
FUTURE = "2099-01-02 03:04:05"
FAR_FUTURE = "2099-12-31 23:59:59"

# A folder's last access time is set in the future: reading the folder does not move such a stamp
# (relatime), so it stays the same from one scan to the next.
FOLDER_ACCESS = FUTURE

LONG_FOLDERS = 40
LONG_SUBFOLDERS = 10
LONG_FILES = 300

# The long commands' folders: each test of a long fix or delete changes its own.
MANY_FOLDERS = {"fix": 10000, "delete": 10000, "cancel-fix-button": 1000, "cancel-fix-esc": 1000,
                "cancel-delete": 1000, "close-fix": 1000, "cancel-undo": 1000}
SPREAD_FOLDERS = 60
SPREAD_FILES = 1000
SPREAD_BROKEN_EVERY = 10


def instant(text):
    return calendar.timegm((int(text[0:4]), int(text[5:7]), int(text[8:10]),
                            int(text[11:13]), int(text[14:16]), int(text[17:19])))


def stamp(path, modified, accessed=None):
    accessed = accessed or modified
    os.utime(path, (instant(accessed), instant(modified)))


def make_file(path, size, modified, accessed=None, read_only=False):
    with open(path, "wb") as out:
        if size <= 4096:
            out.write(b"x" * size)
        else:
            out.truncate(size)  # sparse: the size is what matters
    stamp(path, modified, accessed)
    if read_only:
        os.chmod(path, 0o444)


def make_rows(root):
    rows = os.path.join(root, "rows")
    shutil.rmtree(rows, ignore_errors=True)
    os.makedirs(rows)
    at = lambda *parts: os.path.join(rows, *parts)

    make_file(at(".hidden1975.txt"), 1, OLD, FINE)
    make_file(at("access1979.txt"), 0, FIRST_VALID, LAST_INVALID)
    make_file(at("kilo2099.dat"), 1024, FUTURE, MIDNIGHT)
    make_file(at("mega1975.bin"), 10240000, OLD, NOON)
    make_file(at("nb\u00a0space.txt"), 1536, FINE, read_only=True)
    make_file(at("ReadMe.txt"), 100, FINE)
    make_file(at("tab\tname.txt"), 0, MIDNIGHT)
    make_file(at("\u6f22\u5b57.txt"), 0, FINE)
    # Not listed: a good name that the list's "??.txt" for the CJK name above would match as a
    # pattern, and that comes first in a search.
    make_file(at("ab.txt"), 0, FINE)

    # Folders with bad names are listed. A control character makes the folder's path unusable, so
    # the scan cannot read what it holds; a no-break space does not.
    os.makedirs(at("bad\tfolder"))
    make_file(at("bad\tfolder", "inner2099.txt"), 1023, FAR_FUTURE, FINE)
    stamp(at("bad\tfolder"), NOON, FOLDER_ACCESS)
    os.makedirs(at("nb\u00a0folder"))
    make_file(at("nb\u00a0folder", "inner1975.txt"), 1023, OLD, FINE)
    stamp(at("nb\u00a0folder"), MIDNIGHT, FOLDER_ACCESS)

    os.makedirs(at("Photos", "2006"))
    make_file(at("Photos", "2006", "last1979.jpg"), 2047, LAST_INVALID, FINE)
    make_file(at("Photos", "2006", "ok.jpg"), 10, FINE)
    make_file(at("Photos", "zz2099.jpg"), 102400, FUTURE, FINE)
    stamp(at("Photos", "2006"), FINE)
    stamp(at("Photos"), FINE)

    # A folder whose name has no ANSI form: the scan lists it, but cannot read what it holds.
    os.makedirs(at("zzz\u6f22"))
    make_file(at("zzz\u6f22", "inside2099.txt"), 5, FUTURE)
    stamp(at("zzz\u6f22"), FINE, FOLDER_ACCESS)

    stamp(rows, FINE)


def make_empty(root):
    empty = os.path.join(root, "empty")
    shutil.rmtree(empty, ignore_errors=True)
    os.makedirs(empty)


def make_unread(root):
    unread = os.path.join(root, "unread")
    shutil.rmtree(unread, ignore_errors=True)
    os.makedirs(unread)
    make_file(os.path.join(unread, "good.txt"), 1, FINE)
    for name in ("a*b", "c*d"):
        os.makedirs(os.path.join(unread, name))
        make_file(os.path.join(unread, name, "broken.txt"), 1, FUTURE, FINE)
        # Sound dates of their own, so that nothing but their unread contents could list anything.
        stamp(os.path.join(unread, name), FINE)
    stamp(unread, FINE, FOLDER_ACCESS)


def make_unread_rows(root):
    folder = os.path.join(root, "unreadrows")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    make_file(os.path.join(folder, "broken.txt"), 1, FUTURE, FINE)
    make_file(os.path.join(folder, "good.txt"), 1, FINE)
    os.makedirs(os.path.join(folder, "e*f"))
    make_file(os.path.join(folder, "e*f", "broken.txt"), 1, FUTURE, FINE)
    stamp(os.path.join(folder, "e*f"), FINE)
    stamp(folder, FINE, FOLDER_ACCESS)


def make_long(root):
    tree = os.path.join(root, "long")
    marker = os.path.join(root, "long.complete")
    shape = f"{LONG_FOLDERS} {LONG_SUBFOLDERS} {LONG_FILES}\n"
    if os.path.exists(marker) and open(marker).read() == shape:
        return
    shutil.rmtree(tree, ignore_errors=True)
    for folder in range(LONG_FOLDERS):
        for subfolder in range(LONG_SUBFOLDERS):
            path = os.path.join(tree, f"folder{folder:03}", f"sub{subfolder:02}")
            os.makedirs(path)
            for number in range(LONG_FILES):
                open(os.path.join(path, f"file{number:03}.txt"), "wb").close()
    with open(marker, "w") as out:
        out.write(shape)


def make_busy(root):
    busy = os.path.join(root, "busy")
    shutil.rmtree(busy, ignore_errors=True)
    os.makedirs(busy)
    # The scan reads a folder's own entries before any folder below it, so the broken files that a
    # test writes here are listed first. The large tree is a copy of hard links: the scan never
    # walks into a link.
    shutil.copytree(os.path.join(root, "long"), os.path.join(busy, "zlong"), copy_function=os.link)


def make_many(root):
    many = os.path.join(root, "many")
    shutil.rmtree(many, ignore_errors=True)
    future = instant(FUTURE)
    for name, count in MANY_FOLDERS.items():
        folder = os.path.join(many, name)
        os.makedirs(folder)
        for number in range(count):
            path = os.path.join(folder, f"file{number:05}.txt")
            open(path, "wb").close()
            os.utime(path, (future, future))


def make_spread(root):
    tree = os.path.join(root, "spread")
    marker = os.path.join(root, "spread.complete")
    shape = f"{SPREAD_FOLDERS} {SPREAD_FILES} {SPREAD_BROKEN_EVERY}\n"
    if os.path.exists(marker) and open(marker).read() == shape:
        return
    shutil.rmtree(tree, ignore_errors=True)
    future = instant(FUTURE)
    for folder in range(SPREAD_FOLDERS):
        path = os.path.join(tree, f"folder{folder:02}")
        os.makedirs(path)
        for number in range(SPREAD_FILES):
            file = os.path.join(path, f"file{number:04}.txt")
            open(file, "wb").close()
            if number % SPREAD_BROKEN_EVERY == 0:
                os.utime(file, (future, future))
    with open(marker, "w") as out:
        out.write(shape)


def make_fix_area(root):
    area = os.path.join(root, "fix")
    shutil.rmtree(area, ignore_errors=True)
    os.makedirs(area)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    make_rows(root)
    make_empty(root)
    make_unread(root)
    make_unread_rows(root)
    make_long(root)
    make_busy(root)
    make_fix_area(root)
    make_many(root)
    make_spread(root)


if __name__ == "__main__":
    main()
