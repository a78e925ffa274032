#!/usr/bin/env bash
# Lists three months of generated calendars with dorvane, khal and calcurse, side by side, in one
# run on this machine: whole processes, cold (dorvane's index cache is removed before each run; see
# bench/warm-runs.sh for runs from it), median of
# hyperfine runs, and peak memory from /usr/bin/time -v.
#
#   bench/compare-peers.sh [BUILD_DIR] [SIZES...]      e.g. bench/compare-peers.sh build 20000
#
# BUILD_DIR (default build) must hold src/dorvane and bench/dorvane-generate-calendar. Sizes
# default to 1000 20000. Set PEERS=0 to measure dorvane alone (its size and range table), and
# RUNS to change the number of hyperfine runs (default 10; peers take at most 3 runs).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/support.sh
source "$here/bench/support.sh"
build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 20000)
runs="${RUNS:-10}"
peers="${PEERS:-1}"
[[ "$build" = /* ]] || build="$here/$build"
dorvane="$build/src/dorvane"
generate="$build/bench/dorvane-generate-calendar"

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
if [ "$peers" = 1 ]; then
  command -v khal >/dev/null || need+=(khal)
  command -v calcurse >/dev/null || need+=(calcurse)
fi
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -q "${need[@]}"
fi
for tool in "$dorvane" "$generate"; do
  [ -x "$tool" ] || { echo "missing $tool: build the targets dorvane and dorvane-generate-calendar" >&2; exit 2; }
done

private_workspace peers
from=2026-01-01
to=2026-03-31  # three months, both ends included
alldays=sun,mon,tue,wed,thu,fri,sat

# "median_seconds" of a hyperfine JSON export.
median() { python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"; }
# Peak resident memory of one run, in MB.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1/1024}'; }


printf '\n| tool | events | file | median s | peak MB | records or lines |\n|---|---|---|---|---|---|\n'
for size in "${sizes[@]}"; do
  ics="$work/cal-$size.ics"
  "$generate" "$size" > "$ics"
  mb=$(awk -v b="$(stat -c %s "$ics")" 'BEGIN{printf "%.1f MB", b/1048576}')

  cmd="$dorvane list --source $ics --from $from --to $to --weekdays $alldays"
  hyperfine -N -w 1 -r "$runs" --prepare "rm -rf $XDG_CACHE_HOME" --export-json "$work/d.json" \
    "$cmd" >/dev/null
  rm -rf "$XDG_CACHE_HOME"
  printf '| dorvane list | %s | %s | %s | %s | %s |\n' "$size" "$mb" "$(median "$work/d.json")" \
    "$(peak $cmd)" "$($cmd | grep -c '\[' || true)"

  [ "$peers" = 1 ] || continue
  peer_runs=$(( runs < 3 ? runs : 3 ))

  # khal: one vdir calendar, its cache in the temporary folder.
  "$generate" --folder "$work/vdir-$size/cal" "$size"
  mkdir -p "$XDG_CONFIG_HOME/khal" "$work/khal-$size"
  cat > "$XDG_CONFIG_HOME/khal/config" <<EOF
[calendars]
[[generated]]
path = $work/vdir-$size/cal
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
local_timezone = Europe/Berlin
default_timezone = Europe/Berlin
[sqlite]
path = $work/khal-$size/khal.db
EOF
  khal_cmd="khal list $from $to"
  $khal_cmd >/dev/null 2>&1 || true  # fills the cache
  hyperfine -N -r "$peer_runs" --export-json "$work/k.json" "$khal_cmd" >/dev/null
  printf '| khal list (warm cache) | %s | %s | %s | %s | %s |\n' "$size" "$mb" \
    "$(median "$work/k.json")" "$(peak $khal_cmd)" "$($khal_cmd 2>/dev/null | wc -l)"
  hyperfine -N -r "$peer_runs" --prepare "rm -f $work/khal-$size/khal.db" \
    --export-json "$work/k2.json" "$khal_cmd" >/dev/null
  rm -f "$work/khal-$size/khal.db"
  printf '| khal list (cache rebuilt) | %s | %s | %s | %s | |\n' "$size" "$mb" \
    "$(median "$work/k2.json")" "$(peak $khal_cmd)"

  # calcurse: import once (timed), then query the range.
  cdir="$work/calcurse-$size"
  mkdir -p "$cdir"
  start=$(date +%s.%N)
  calcurse -D "$cdir" -q -i "$ics" >/dev/null 2>&1 || true
  import=$(echo "$(date +%s.%N) - $start" | bc)
  query="calcurse -D $cdir --input-datefmt 4 -Q --from $from --to $to"
  hyperfine -N -r "$peer_runs" --export-json "$work/c.json" "$query" >/dev/null
  printf '| calcurse query (after a %.1f s import) | %s | %s | %s | %s | %s |\n' "$import" "$size" \
    "$mb" "$(median "$work/c.json")" "$(peak $query)" "$($query | wc -l)"
  printf '| cat | %s | %s | %s | | |\n' "$size" "$mb" \
    "$(hyperfine -N -r "$runs" --export-json "$work/cat.json" "cat $ics" >/dev/null && median "$work/cat.json")"
done

# Cost against the events in the range, not the file: dorvane alone, ranges of 1 month to
# 10 years from 1 January 2017 (the generated events lie in 2007 to 2026).
printf '\n| events | range | median s | peak MB | records |\n|---|---|---|---|---|\n'
for size in "${sizes[@]}"; do
  ics="$work/cal-$size.ics"
  for months in 1 12 120; do
    cmd="$dorvane list --source $ics --from 2017-01-01 --months $months --weekdays $alldays"
    hyperfine -N -w 1 -r "$runs" --prepare "rm -rf $XDG_CACHE_HOME" --export-json "$work/r.json" \
      "$cmd" >/dev/null
    rm -rf "$XDG_CACHE_HOME"
    printf '| %s | %s months | %s | %s | %s |\n' "$size" "$months" "$(median "$work/r.json")" \
      "$(peak $cmd)" "$($cmd | grep -c '\[' || true)"
  done
done
