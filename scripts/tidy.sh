#!/usr/bin/env bash
# Runs clang-tidy (the root .clang-tidy: bugprone and performance checks) on every source file
# of src/, with the compile commands of build/ (or $DORVANE_BUILD_DIR; scripts/build.sh makes
# them). Fails on any finding. Extra arguments go to run-clang-tidy (e.g. -j 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVANE_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" tidy
[[ -f "$build/compile_commands.json" ]] || "$root/scripts/build.sh"
# Qt's generated files (moc, uic) live in the build folder and are not ours to change.
run-clang-tidy -quiet -p "$build" "$@" "^$root/src/.*\.cpp$"
