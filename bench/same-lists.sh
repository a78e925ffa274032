#!/usr/bin/env bash
# Checks that two dorvane binaries print the same lists of the generated calendars, as one file
# and as a folder of one file per UID, over several ranges and in two zones, from a cold index
# cache and from a warm one. Prints each difference and exits 1 on any.
#
#   bench/same-lists.sh OLD_DORVANE NEW_DORVANE [EVENTS]      (EVENTS defaults to 20000)
#
# bench/dorvane-generate-calendar is taken from the build folder of NEW_DORVANE (GENERATE=path
# names another).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/support.sh
source "$here/bench/support.sh"
[ $# -ge 2 ] || { echo "usage: $0 OLD_DORVANE NEW_DORVANE [EVENTS]" >&2; exit 2; }
old="$1"
new="$2"
events="${3:-20000}"
generate="${GENERATE:-$(dirname "$new")/../bench/dorvane-generate-calendar}"
require_tools "$old" "$new" "$generate"

private_workspace same
"$generate" "$events" >"$work/calendar.ics"
"$generate" --folder "$work/folder" "$events"

differences=0
for zone in Europe/Berlin America/New_York; do
  for range in "2026-01-01 1" "2026-03-20 3" "2017-01-01 12" "2007-01-01 120"; do
    set -- $range
    for source in "$work/calendar.ics" "$work/folder"; do
      for run in cold warm; do
        for binary in old new; do
          [ "$run" = warm ] || rm -rf "$work/cache-$binary"
          TZ="$zone" XDG_CACHE_HOME="$work/cache-$binary" "${!binary}" list --source "$source" \
            --from "$1" --months "$2" --weekdays sun,mon,tue,wed,thu,fri,sat \
            >"$work/$binary.txt" 2>"$work/$binary.err" || true
        done
        if ! cmp -s "$work/old.txt" "$work/new.txt" || ! cmp -s "$work/old.err" "$work/new.err"
        then
          echo "differs: $zone, from $1 for $2 months, $(basename "$source"), $run"
          diff "$work/old.txt" "$work/new.txt" | head -5 || true
          diff "$work/old.err" "$work/new.err" | head -5 || true
          differences=$((differences + 1))
        else
          echo "same: $zone, from $1 for $2 months, $(basename "$source"), $run ($(grep -c '\[' "$work/new.txt" || true) entries)"
        fi
      done
    done
  done
done
[ "$differences" = 0 ]
