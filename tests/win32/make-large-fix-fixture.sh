#!/usr/bin/env bash
# Makes a tree of thousands of entries for the fix to repair: in each of 30 folders, names with a
# no-break space, CJK names (moved to their short names with --unicode) and files dated 2099, and
# a folder with a no-break space holding files of its own.
#   make-large-fix-fixture.sh DIR
set -euo pipefail
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
python3 - "$dir" <<'PY'
import os, sys
root = sys.argv[1]
fine = 1276590600          # 2010-06-15 08:30:00 UTC
future = 4070910600        # 2099-01-01 00:30:00 UTC
def make(path, text, write, access):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.utime(path, (access, write))
cjk = "東京大阪京都札幌名古屋神戸福岡横浜"
for d in range(30):
    folder = os.path.join(root, f"dir{d:02}")
    for i in range(35):
        make(os.path.join(folder, f"nb\u00a0{i:03}.txt"), f"nbsp {d} {i}", fine + i, fine + 2 * i)
        make(os.path.join(folder, f"{cjk[i % len(cjk)]}{cjk[(i * 7 + d) % len(cjk)]}{i:03}.txt"), f"cjk {d} {i}",
             fine + 3 * i, fine + 4 * i)
        make(os.path.join(folder, f"late{i:03}.txt"), f"late {d} {i}", future + i, fine + 5 * i)
    for i in range(5):
        make(os.path.join(root, f"nbdir\u00a0{d:02}", f"x{i}.txt"), f"x {d} {i}", fine, fine)
for folder, dirs, files in os.walk(root, topdown=False):
    os.utime(folder, (fine + 7, fine + 7))
PY
