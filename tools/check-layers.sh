#!/usr/bin/env bash
# Refuses an include that runs against the layers: prints each one with the rule it breaks and exits
# 1 when there is one (0 when the house is in order). Every include of ours names its file from the
# repository root ("lib/Csv.h"), so one include directory serves every target and the compiler
# cannot refuse a breach by itself: this table does. Changes nothing.
#   check-layers.sh [SOURCE_ROOT]
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

# What each folder may include of ours, lowest layer first. The portable core (lib, the interfaces
# in platform, scan, repair) builds and is tested on Linux: above it the Win32 bindings, the window
# layer and the shell, and the programs on top. Tests and benchmarks stand on everything.
declare -A may_include=(
  [platform]="platform"
  [lib]="platform lib"
  [scan]="platform lib scan"
  [repair]="platform lib scan repair"
  [platform/win32]="platform lib platform/win32"
  [ui]="platform lib platform/win32 ui"
  [shell]="platform lib platform/win32 ui shell"
  [app]="platform lib scan repair platform/win32 ui shell app"
)
# The core reaches the system only through platform's interfaces: the standard library is all it
# includes from outside (no <windows.h>, no header of any other library).
core_layers=" platform lib scan repair "

# The layer of a file or of an include, by its path from the root: platform's own folder for the
# bindings, the top folder for the rest (app/kestrinc is the app's).
layer_of() {
  case "$1" in
    platform/win32/*) echo platform/win32 ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

breaches=0
checked=0
refuse() {
  echo "$1: $2"
  breaches=$((breaches + 1))
}

while IFS= read -r -d '' file; do
  layer=$(layer_of "$file")
  allowed=${may_include[$layer]:-}
  [ -n "$allowed" ] || continue
  checked=$((checked + 1))
  while IFS= read -r line; do
    number=${line%%:*}
    include=${line#*:}
    if [[ $include =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      target_layer=$(layer_of "$target")
      if [ -z "$target_layer" ]; then
        refuse "$file:$number" "\"$target\" is not named from the repository root"
      elif [[ " $allowed " != *" $target_layer "* ]]; then
        refuse "$file:$number" "$layer may not include $target_layer (\"$target\")"
      fi
    elif [[ $include =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      target=${BASH_REMATCH[1]}
      # A standard library header has neither a suffix nor a folder: <vector>, <cstdint>.
      if [[ $core_layers == *" $layer "* && $target == *[./]* ]]; then
        refuse "$file:$number" "the core ($layer) includes only the standard library, not <$target>"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')

echo "$breaches layer breaches in $checked files" >&2
[ "$breaches" -eq 0 ]
