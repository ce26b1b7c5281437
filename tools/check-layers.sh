#!/usr/bin/env bash
# Checks, from the sources alone, that no include of ours runs up the layers: each layer's folder
# includes only the folders that cmake/Layers.cmake allows it (KESTRIN_LAYER_<name>, whose last
# folder is the layer's own). Prints each include that breaks the table, as FILE:LINE: INCLUDE, and
# exits 1 when there is one, 0 when there is none. The build enforces the same table through
# include folders; this check also covers files a given build does not compile (the other system's
# bindings, say).
#   check-layers.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
exec python3 - <<'PY'
import re, subprocess, sys

table = {}
for line in open("cmake/Layers.cmake", encoding="utf-8"):
    m = re.match(r"\s*set\(KESTRIN_LAYER_(\w+)\s+([^)]*)\)", line)
    if m:
        table[m.group(1)] = m.group(2).split()
# Each layer's own folder is the last it may include; the longest folder wins (bindings/win32
# before a layer of its parent, were there one).
own = sorted(((parts[-1], parts) for parts in table.values()), key=lambda p: -len(p[0]))
roots = {part.split("/")[0] for parts in table.values() for part in parts}

files = subprocess.run(["git", "ls-files", "-z", "--", "*.cpp", "*.h"], capture_output=True,
                       check=True).stdout.decode().split("\0")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
broken = 0
for path in filter(None, files):
    allowed = next((parts for folder, parts in own if path.startswith(folder + "/")), None)
    if allowed is None:
        continue  # tests, benchmarks and tools stand on every layer
    for number, text in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
        m = include.match(text)
        if not m or m.group(1).split("/")[0] not in roots:
            continue  # a header beside the file, or a generated one
        target = m.group(1)
        # The folder the included file is in, as long as a layer names it.
        if not any(target.startswith(part + "/") for part in allowed):
            print(f"{path}:{number}: {target}")
            broken += 1
print(f"{broken} includes run up the layers", file=sys.stderr)
sys.exit(1 if broken else 0)
PY
