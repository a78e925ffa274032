#!/usr/bin/env bash
# Series ended by COUNT, listed far into their range: SERIES series of about ten years from
# January 2020 for each rule below (plain weekly, and rules with BY parts), one month listed at
# their start and one three years in, one run per row, next to libical alone parsing and
# expanding the same file over the same month. The cost should follow the occurrences listed,
# not the periods walked before the range.
#
#   bench/count-series.sh [BUILD_DIR] [SERIES...]     e.g. bench/count-series.sh build-release 10000
#
# DORVANE=path measures another dorvane binary. SERIES defaults to 10000.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/support.sh
source "$here/bench/support.sh"
build="${1:-build-release}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000)
[[ "$build" = /* ]] || build="$here/$build"
dorvane="${DORVANE:-$build/src/dorvane}"
libical="$build/bench/dorvane-libical-expand"
require_tools "$dorvane" "$libical"

private_workspace count

measure() {
  /usr/bin/time -f '%e %U %M' -o "$work/time" "$@" >"$work/out"
  awk '{printf "%s | %s | %.0f", $1, $2, $3/1024}' "$work/time"
}

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
rules=("FREQ=WEEKLY;COUNT=522" "FREQ=WEEKLY;BYDAY=MO,WE;COUNT=1044"
  "FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=240" "FREQ=MONTHLY;BYDAY=2TU;COUNT=120")
printf '\n| tool | rule | series | month | wall s | user s | peak MB | entries or occurrences |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for count in "${counts[@]}"; do
  for rule in "${rules[@]}"; do
    ics="$work/count-$count.ics"
    awk -v n="$count" -v rule="$rule" 'BEGIN {
      printf "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane//Bench//EN\r\n"
      for (i = 0; i < n; i++) {
        day = 6 + i % 7; hour = 6 + i % 12
        printf "BEGIN:VEVENT\r\nUID:count-%d@bench\r\nDTSTAMP:20200101T000000Z\r\n", i
        printf "DTSTART:202001%02dT%02d0000Z\r\nDTEND:202001%02dT%02d3000Z\r\n", day, hour, day, hour
        printf "RRULE:%s\r\nSUMMARY:Series %d\r\nEND:VEVENT\r\n", rule, i
      }
      printf "END:VCALENDAR\r\n" }' >"$ics"
    for from in 2020-01-01 2023-01-01; do
      to=$(date -d "$from + 1 month" +%F)
      rm -rf "$XDG_CACHE_HOME"  # every run cold: the warm runs have a bench of their own
      row=$(measure "$dorvane" list --source "$ics" --from "$from" --months 1 \
        --weekdays sun,mon,tue,wed,thu,fri,sat)
      printf '| dorvane list | %s | %s | %s | %s | %s |\n' "$rule" "$count" "${from%-*}" \
        "$row" \
        "$(grep -c '\[' "$work/out" || true)"
      row=$(measure "$libical" "$ics" "$from" "$to")
      printf '| libical parse and expand | %s | %s | %s | %s | %s |\n' "$rule" "$count" \
        "${from%-*}" "$row" \
        "$(cat "$work/out")"
    done
  done
done
