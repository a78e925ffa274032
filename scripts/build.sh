#!/usr/bin/env bash
# Configures and builds Dorvane in build/ (or $DORVANE_BUILD_DIR) with $JOBS jobs at once (the
# number of cores unless set). Arguments go to cmake (e.g. -DDORVANE_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVANE_BUILD_DIR:-$root/build}
source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache_options[@]}" "$@" >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}"
