#!/usr/bin/env bash
# Fresh machine to green tests; what CI (.ci/run) runs. One stage after another, each timed (a
# table of the times at the end); the first that fails ends the run.
#
#   setup       installs what is missing (scripts/setup.sh)
#   format      every tracked C++ file follows .clang-format
#   build       everything with g++, warnings as errors (build/, or $DORVANE_BUILD_DIR)
#   tests       every test (ctest), the layer check among them
#   sanitizers  the core and its tests again with AddressSanitizer and
#               UndefinedBehaviorSanitizer (build-asan/, or $DORVANE_ASAN_BUILD_DIR)
#   clang       the core and its tests built with clang++, warnings as errors and the standard
#               library's own checks on (-D_GLIBCXX_ASSERTIONS: bounds of operator[], front() of
#               an empty container...), and the core tests run on it (build-clang/)
#   options-off a Debug build (warnings are errors there by default) with the window, the
#               desktop store, CalDAV, the tests and the benchmarks off, whose `dorvane list`
#               lists the example calendars (build-minimal/)
#   fuzz        each fuzz target for 60 s from its seeds (scripts/fuzz.sh; build-fuzz/), with a
#               fixed random seed; a finding fails the stage and stays in build-fuzz/findings/
#   tidy        clang-tidy on the .cpp files of src/ changed since a base (scripts/tidy.sh
#               --changed says which base)
#   package     the .deb packages, hardened, checked by lintian --pedantic
#               (scripts/package.sh; build-package/)
#
# DORVANE_SKIP_<STAGE>=1 leaves a stage out (DORVANE_SKIP_SANITIZERS, DORVANE_SKIP_CLANG, DORVANE_SKIP_OPTIONS_OFF,
# DORVANE_SKIP_FUZZ,
# DORVANE_SKIP_TIDY, DORVANE_SKIP_PACKAGE). Builds compile through ccache
# (scripts/compiler-cache.sh) and use $JOBS jobs (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/compiler-cache.sh"
build=${DORVANE_BUILD_DIR:-$root/build}
jobs=${JOBS:-$(nproc)}

timings=()
report_times() {
  ((${#timings[@]})) || return 0
  echo "== stage times"
  printf '%s\n' "${timings[@]}"
}
trap report_times EXIT

# stage NAME FUNCTION: runs FUNCTION unless DORVANE_SKIP_<NAME>=1, and records how long it took.
stage() {
  local name=$1 skip
  skip=DORVANE_SKIP_$(tr 'a-z-' 'A-Z_' <<<"$name")
  if [[ "${!skip:-}" == 1 ]]; then
    timings+=("$(printf '%-12s skipped (%s=1)' "$name" "$skip")")
    return 0
  fi
  echo "== $name"
  local start=$SECONDS
  "$2"
  timings+=("$(printf '%-12s %3d min %02d s' "$name" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)))")
}

setup() { "$root/scripts/setup.sh"; }

format() { "$root/scripts/check-format.sh"; }

build_all() { "$root/scripts/build.sh" -DDORVANE_WERROR=ON; }

tests() { (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 300); }

# The core test programs (the CalDAV ones too when the build has them) of the build in $1.
core_test_targets() {
  local targets
  # (The target list is read whole first: grep -q closing the pipe early would fail it under
  # pipefail.)
  targets=$(ninja -C "$1" -t targets all)
  printf '%s\n' platform_tests calendar_tests output_tests app_tests
  if grep -q '^caldav_tests:' <<<"$targets"; then echo caldav_tests; fi
}

sanitizers() {
  local asan=${DORVANE_ASAN_BUILD_DIR:-$root/build-asan}
  # Warnings stay warnings here: with the sanitizers GCC's flow analysis reports false
  # -Wmaybe-uninitialized inside the standard library (std::regex); the build stage already
  # holds our own code to warnings as errors.
  cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_SANITIZE=ON \
    "${compiler_cache_options[@]}" -DDORVANE_BUILD_BENCHMARKS=OFF -DDORVANE_WERROR=OFF >/dev/null
  local core_tests
  mapfile -t core_tests < <(core_test_targets "$asan")
  ninja -C "$asan" -j "$jobs" "${core_tests[@]}"
  (
    export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd "$asan" && ctest --output-on-failure -j2 --timeout 600 -L core
  )
}

clang_core() {
  local dir=${DORVANE_CLANG_BUILD_DIR:-$root/build-clang}
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS \
    "${compiler_cache_options[@]}" -DDORVANE_WERROR=ON -DDORVANE_BUILD_GUI=OFF \
    -DDORVANE_BUILD_BENCHMARKS=OFF >/dev/null
  local core_tests
  mapfile -t core_tests < <(core_test_targets "$dir")
  ninja -C "$dir" -j "$jobs" dorvane "${core_tests[@]}"
  (cd "$dir" && ctest --output-on-failure -j2 --timeout 300 -L core)
}

# Each fuzz target for 60 s; libFuzzer's running commentary goes to a log, shown when it fails.
fuzz() {
  local target log
  for target in ics settings cli index_cache; do
    log=$(mktemp)
    echo "fuzz_$target: 60 s"
    if ! "$root/scripts/fuzz.sh" "$target" 60 -seed=1 >"$log" 2>&1; then
      tail -n 40 "$log"
      rm -f "$log"
      return 1
    fi
    grep -E '^stat::number_of_executed_units|^Done ' "$log" || true
    rm -f "$log"
  done
}

options_off() {
  local minimal=$root/build-minimal
  cmake -S "$root" -B "$minimal" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${compiler_cache_options[@]}" \
    -DDORVANE_BUILD_GUI=OFF -DDORVANE_WITH_EDS=OFF -DDORVANE_WITH_CALDAV=OFF \
    -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_BENCHMARKS=OFF >/dev/null
  ninja -C "$minimal" -j "$jobs"
  # Without a session bus and accounts, the full build lists the examples from their files
  # alone, as the build without options must.
  local home list full
  home=$(mktemp -d)
  list_examples() {
    env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
      XDG_DATA_HOME="$home/data" LC_ALL=C.UTF-8 TZ=Europe/Berlin \
      "$1/src/dorvane" list --source "$root/examples/calendars" --from 2027-01-01 --months 1
  }
  list=$(list_examples "$minimal")
  full=$(list_examples "$build")
  rm -rf "$home"
  [[ -n $list ]] || { echo "the build without options listed nothing"; return 1; }
  [[ $list == "$full" ]] || { echo "the builds with and without options list the examples differently"; return 1; }
}

tidy() { "$root/scripts/tidy.sh" --changed; }

package() { "$root/scripts/package.sh"; }

stage setup setup
stage format format
stage build build_all
stage tests tests
stage sanitizers sanitizers
stage clang clang_core
stage options-off options_off
stage fuzz fuzz
stage tidy tidy
stage package package
