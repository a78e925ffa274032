#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the root .clang-format makes of it, and shows
# the difference. Fix with `clang-format -i FILE` (or `git clang-format` for a change).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
status=0
for file in "${files[@]}"; do
  if ! "$clang_format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" \
      "$file" -; then
    status=1
  fi
done
if ((status)); then
  echo "check-format: the files above differ from .clang-format; run clang-format -i on them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
