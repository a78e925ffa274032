#!/usr/bin/env bash
# Lists 3 months and 10 years of generated calendars, one run per row, next to libical alone
# parsing and expanding the same file over the same range. Prints a Markdown table: wall and
# user seconds, peak resident MB, the entries listed, and the load of the machine at the start.
#
#   bench/long-ranges.sh [BUILD_DIR] [SIZES...]      e.g. bench/long-ranges.sh build-release 20000
#
# BUILD_DIR (default build-release) must hold src/dorvane and bench/dorvane-generate-calendar
# and bench/dorvane-libical-expand. DORVANE=path measures another dorvane binary (say, an older
# build kept for comparison). Sizes default to 20000 200000.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/support.sh
source "$here/bench/support.sh"
build="${1:-build-release}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 200000)
[[ "$build" = /* ]] || build="$here/$build"
dorvane="${DORVANE:-$build/src/dorvane}"
generate="$build/bench/dorvane-generate-calendar"
libical="$build/bench/dorvane-libical-expand"
require_tools "$dorvane" "$generate" "$libical"

private_workspace long
alldays=sun,mon,tue,wed,thu,fri,sat

# "wall user peakMB" of one run of the command; its standard output goes to $work/out.
measure() {
  /usr/bin/time -f '%e %U %M' -o "$work/time" "$@" >"$work/out"
  # The last line: a status the list exits with (entries left out) comes before it.
  tail -1 "$work/time" | awk '{printf "%s | %s | %.0f", $1, $2, $3/1024}'
}

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '\n| tool | events | range | wall s | user s | peak MB | entries or occurrences |\n'
printf '|---|---|---|---|---|---|---|\n'
for size in "${sizes[@]}"; do
  ics="$work/cal-$size.ics"
  "$generate" "$size" >"$ics"
  for months in 3 120; do
    to=$(date -d "2017-01-01 + $months months" +%F)
    rm -rf "$XDG_CACHE_HOME"  # cold: bench/warm-runs.sh measures runs from the cache
    row=$(measure "$dorvane" list --source "$ics" --from 2017-01-01 --months "$months" \
      --weekdays "$alldays")
    printf '| dorvane list | %s | %s months | %s | %s |\n' "$size" "$months" "$row" \
      "$(grep -c '\[' "$work/out" || true)"
    row=$(measure "$libical" "$ics" 2017-01-01 "$to")
    printf '| libical parse and expand | %s | %s months | %s | %s |\n' "$size" "$months" "$row" \
      "$(cat "$work/out")"
  done
done
