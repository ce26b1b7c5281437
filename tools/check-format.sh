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
differ=0
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  if ! "$format" --style=file "$file" | cmp -s - "$file"; then
    echo "$file"
    differ=$((differ + 1))
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' ':!tools/data/*')
echo "$differ of $checked C++ files differ from .clang-format" >&2
[ "$differ" -eq 0 ]
