#!/usr/bin/env bash
# Lists three months of generated calendars cold (no index cache) and warm (from the index cache
# the cold run left under $XDG_CACHE_HOME/dorvane), median of hyperfine runs per row, next to
# libical alone parsing and expanding the same file over the same range (one run), and the fixed
# cost of a run: a calendar without events.
#
#   bench/warm-runs.sh [BUILD_DIR] [SIZES...]      e.g. bench/warm-runs.sh build 20000 200000
#
# BUILD_DIR (default build-release) must hold src/dorvane, bench/dorvane-generate-calendar and
# bench/dorvane-libical-expand. DORVANE=path measures another dorvane binary. Sizes default to
# 20000 200000; RUNS sets the hyperfine runs (default 10).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/support.sh
source "$here/bench/support.sh"
build="${1:-build-release}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 200000)
runs="${RUNS:-10}"
[[ "$build" = /* ]] || build="$here/$build"
dorvane="${DORVANE:-$build/src/dorvane}"
generate="$build/bench/dorvane-generate-calendar"
libical="$build/bench/dorvane-libical-expand"
command -v hyperfine >/dev/null || { echo "missing hyperfine (apt-get install hyperfine)" >&2; exit 2; }
require_tools "$dorvane" "$generate" "$libical"

private_workspace warm
from=2026-01-01
to=2026-04-01
alldays=sun,mon,tue,wed,thu,fri,sat

median() { python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1/1024}'; }

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '\n| tool | events | run | median s | peak MB | entries or occurrences |\n'
printf '|---|---|---|---|---|---|\n'
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane//Bench//EN\r\nEND:VCALENDAR\r\n' \
  >"$work/cal-0.ics"
for size in 0 "${sizes[@]}"; do
  ics="$work/cal-$size.ics"
  [ "$size" = 0 ] || "$generate" "$size" >"$ics"
  cmd="$dorvane list --source $ics --from $from --months 3 --weekdays $alldays"
  hyperfine -N -r "$runs" --prepare "rm -rf $XDG_CACHE_HOME" --export-json "$work/cold.json" \
    "$cmd" >/dev/null
  rm -rf "$XDG_CACHE_HOME"
  mb=$(peak $cmd)
  printf '| dorvane list | %s | cold | %s | %s | %s |\n' "$size" "$(median "$work/cold.json")" \
    "$mb" "$($cmd | grep -c '\[' || true)"
  hyperfine -N -w 1 -r "$runs" --export-json "$work/warm.json" "$cmd" >/dev/null
  printf '| dorvane list | %s | warm | %s | %s | %s |\n' "$size" "$(median "$work/warm.json")" \
    "$(peak $cmd)" "$($cmd | grep -c '\[' || true)"
  /usr/bin/time -f '%e %M' -o "$work/time" "$libical" "$ics" "$from" "$to" >"$work/out"
  printf '| libical parse and expand | %s | one run | %s | %s | %s |\n' "$size" \
    "$(cut -d' ' -f1 "$work/time")" "$(awk '{printf "%.0f", $2/1024}' "$work/time")" \
    "$(cat "$work/out")"
done
