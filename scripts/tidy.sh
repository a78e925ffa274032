#!/usr/bin/env bash
# Runs clang-tidy (the root .clang-tidy: bugprone and performance checks) with the compile
# commands of build/ (or $DORVANE_BUILD_DIR; scripts/build.sh makes them). Fails on any finding.
#
#   scripts/tidy.sh [-j 2 ...]     every source file of src/ (arguments go to run-clang-tidy)
#   scripts/tidy.sh --changed      the .cpp files of src/ changed since a base, as CI runs it
#
# The base of --changed: $DORVANE_TIDY_BASE when set; else, on a branch that has left main, the
# point where it left (so a branch is checked for all it changes); else, on main itself, the
# commit before HEAD (the last commit's files). Changes not yet committed count too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVANE_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
[[ -f "$build/compile_commands.json" ]] || "$root/scripts/build.sh"

if [[ "${1:-}" != --changed ]]; then
  # Qt's generated files (moc, uic) live in the build folder and are not ours to change.
  exec run-clang-tidy -quiet -p "$build" "$@" "^$root/src/.*\.cpp$"
fi

cd "$root"
base=${DORVANE_TIDY_BASE:-}
if [[ -z $base ]]; then
  head=$(git rev-parse HEAD)
  fork=$(git merge-base HEAD main 2>/dev/null || true)
  if [[ -n $fork && $fork != "$head" ]]; then
    base=$fork
  elif git rev-parse -q --verify HEAD~1 >/dev/null; then
    base=HEAD~1
  else
    echo "tidy: no commit before HEAD to compare with (a shallow clone?); set DORVANE_TIDY_BASE"
    exit 0
  fi
fi
mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- 'src/*.cpp')
# Only files this build compiles have compile commands (a module left out has none).
files=()
for file in "${changed[@]}"; do
  if grep -qF "\"file\": \"$root/$file\"" "$build/compile_commands.json"; then
    files+=("$root/$file")
  else
    echo "tidy: $file is not compiled in $build; left out"
  fi
done
echo "tidy: ${#files[@]} changed .cpp file(s) since $(git rev-parse --short "$base")"
((${#files[@]})) || exit 0
status=0
for file in "${files[@]}"; do
  clang-tidy --quiet -p "$build" "$file" 2> >(grep -v '^[0-9]* warnings* generated' >&2) || status=1
done
exit $status
