#!/usr/bin/env bash
# Checks every tracked C++ source and header against .clang-format: prints each file that
# clang-format would change and exits 1 when there is one (0 when all are formatted, 2 when
# clang-format is missing). Changes nothing; `clang-format -i FILE` formats a file.
#   check-format.sh [CLANG_FORMAT]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
format=${1:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check-format.sh: $format is not installed (apt-get install clang-format)" >&2
  exit 2
fi
cd "$top"
# One clang-format for all the files (xargs may split the list), which names each place that
# differs: a process a file took six times as long.
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' ':!tools/data/*')
status=0
report=$(printf '%s\0' "${files[@]}" | xargs -0 "$format" --style=file --dry-run -Werror 2>&1) || status=$?
differing=$(echo "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
differ=0
if [ -n "$differing" ]; then
  echo "$differing"
  differ=$(echo "$differing" | wc -l)
elif [ "$status" -ne 0 ]; then
  # A failure that names no file (a broken .clang-format, say) is no pass.
  echo "$report" | head -20 >&2
  exit 2
fi
echo "$differ of ${#files[@]} C++ files differ from .clang-format" >&2
[ "$differ" -eq 0 ]
