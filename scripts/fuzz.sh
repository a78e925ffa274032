#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, ASan, UBSan) in build-fuzz/ and runs one for a while.
#
#   scripts/fuzz.sh ics|settings|cli|index_cache SECONDS [libFuzzer options...]
#
# The corpus grows in build-fuzz/corpus/<target>/ (seeded from tests/data and fuzz/seeds), and
# crashes, hangs and leaks land in build-fuzz/findings/<target>/. A finding becomes a regression
# case by copying it into tests/data/fuzz-regressions/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh ics|settings|cli|index_cache SECONDS [libFuzzer options...]}
seconds=${2:?usage: scripts/fuzz.sh ics|settings|cli|index_cache SECONDS [libFuzzer options...]}
shift 2
case $target in ics | settings | cli | index_cache) ;; *) echo "fuzz.sh: unknown target '$target'" >&2; exit 2 ;; esac

"$root/scripts/setup.sh" fuzz
source "$root/scripts/compiler-cache.sh"
build=${DORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DDORVANE_BUILD_FUZZERS=ON "${compiler_cache_options[@]}" \
  -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_BENCHMARKS=OFF >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}" "fuzz_$target"

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
seeds=()
case $target in
  ics) seeds=("$root"/tests/data/calendars "$root"/tests/data/list "$root"/examples/calendars) ;;
  settings) seeds=("$root"/tests/data/list/settings.json) ;;
esac
[[ -d $root/fuzz/seeds/$target ]] && seeds+=("$root/fuzz/seeds/$target")
[[ -d $root/tests/data/fuzz-regressions/$target ]] && seeds+=("$root/tests/data/fuzz-regressions/$target")
# Seed files are copied (not read in place) so the corpus folder alone can restart a run.
for seed in "${seeds[@]}"; do
  find "$seed" -type f \( -name '*.ics' -o -name '*.json' -o -path '*/seeds/*' -o -path '*/fuzz-regressions/*' \) \
    -exec sh -c 'for f; do cp "$f" "$0/seed-$(basename "$f")"; done' "$corpus" {} +
done

# The iCalendar fuzzer lists at most 20,000 day entries per input (a real list may hold half a
# million, which takes tens of seconds under the sanitizers); its seeds each run in about a second,
# and the limit leaves room for a machine busy with other work.
timeout=10
[[ $target == ics ]] && timeout=60
# A cache file's body for a calendar large enough to be cached is some 90 KB.
max_len=65536
[[ $target == index_cache ]] && max_len=262144
dict=()
[[ -f $root/fuzz/$target.dict ]] && dict=(-dict="$root/fuzz/$target.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout="$timeout" \
  -rss_limit_mb=4096 -max_len="$max_len" -artifact_prefix="$findings/" -print_final_stats=1 \
  "${dict[@]}" "$@"
