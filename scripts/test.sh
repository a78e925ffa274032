#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, checks the formatting of the C++ files,
# builds everything with warnings as errors, runs every test;
# then builds the core and its tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-asan/, or $DORVANE_ASAN_BUILD_DIR) and runs them there too, so a memory error or
# undefined behaviour fails the run. DORVANE_SKIP_SANITIZERS=1 leaves that second stage out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
# Warnings are errors here and in CI; a plain scripts/build.sh leaves them warnings.
"$root/scripts/build.sh" -DDORVANE_WERROR=ON
build=${DORVANE_BUILD_DIR:-$root/build}
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 300)

if [[ "${DORVANE_SKIP_SANITIZERS:-}" == 1 ]]; then exit 0; fi
echo "== the core tests again, under AddressSanitizer and UndefinedBehaviorSanitizer"
asan=${DORVANE_ASAN_BUILD_DIR:-$root/build-asan}
# Warnings stay warnings here: with the sanitizers GCC's flow analysis reports false
# -Wmaybe-uninitialized inside the standard library (std::regex); the first stage already
# holds our own code to warnings as errors.
source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_SANITIZE=ON \
  "${compiler_cache_options[@]}" \
  -DDORVANE_BUILD_BENCHMARKS=OFF -DDORVANE_WERROR=OFF >/dev/null
core_tests=(platform_tests calendar_tests output_tests app_tests)
# The CalDAV tests are core tests too when the build has them (libcurl and libxml2 found).
# (The target list is read whole first: grep -q closing the pipe early would fail it under pipefail.)
asan_targets=$(ninja -C "$asan" -t targets all)
if grep -q '^caldav_tests:' <<<"$asan_targets"; then core_tests+=(caldav_tests); fi
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ninja -C "$asan" "${core_tests[@]}"
(cd "$asan" && ctest --output-on-failure -j2 --timeout 600 -L core)
