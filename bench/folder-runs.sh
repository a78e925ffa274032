#!/usr/bin/env bash
# The same generated events as one file and as a folder of one file per UID (as sync tools keep a
# calendar), listed over three months cold (no index cache) and warm (from the cache the cold run
# left), and `dorvane calendars` on a folder of 10,000 of those files. Each row is the median of
# RUNS runs of /usr/bin/time (wall and CPU seconds) and the largest peak resident memory.
#
#   bench/folder-runs.sh [BUILD_DIR] [SIZES...]      e.g. bench/folder-runs.sh build-release 20000
#
# BUILD_DIR (default build-release) must hold src/dorvane and bench/dorvane-generate-calendar.
# DORVANE=path measures another dorvane binary; BASELINE=path (say, an older build kept for
# comparison) is measured too, its runs taking turns with those of DORVANE so that both see the
# same load, each with its own index cache. Sizes default to 20000; RUNS defaults to 5.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/support.sh
source "$here/bench/support.sh"
build="${1:-build-release}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000)
runs="${RUNS:-5}"
[[ "$build" = /* ]] || build="$here/$build"
generate="$build/bench/dorvane-generate-calendar"
binaries=("${DORVANE:-$build/src/dorvane}")
[ -z "${BASELINE:-}" ] || binaries+=("$BASELINE")
require_tools "$generate" "${binaries[@]}" /usr/bin/time

private_workspace folders
from=2026-01-01
alldays=sun,mon,tue,wed,thu,fri,sat

# Runs `what` (cold or warm) RUNS times for every binary in turn; the arguments after it follow
# the binary. Prints one table row per binary from $work/times-<n>.
measure() {
  local label="$1" what="$2" n run
  shift 2
  for n in "${!binaries[@]}"; do
    : >"$work/times-$n"
    if [ "$what" = warm ]; then
      XDG_CACHE_HOME="$work/cache-$n" "${binaries[$n]}" "$@" >/dev/null 2>&1 || true
    fi
  done
  for ((run = 0; run < runs; run++)); do
    for n in "${!binaries[@]}"; do
      [ "$what" = warm ] || rm -rf "$work/cache-$n"
      XDG_CACHE_HOME="$work/cache-$n" /usr/bin/time -f '%e %U %S %M' -a -o "$work/times-$n" \
        "${binaries[$n]}" "$@" >"$work/out-$n" 2>/dev/null || true
    done
  done
  for n in "${!binaries[@]}"; do
    python3 - "$work/times-$n" "${binaries[$n]}" "$label" "$what" \
      "$(grep -c '\[' "$work/out-$n" || true)" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line[:1].isdigit()]
wall = statistics.median(float(r[0]) for r in rows)
cpu = statistics.median(float(r[1]) + float(r[2]) for r in rows)
peak = max(int(r[3]) for r in rows) / 1024
print("| %s | %s | %s | %.3f | %.3f | %.0f | %s |" % (sys.argv[2], sys.argv[3], sys.argv[4], wall, cpu, peak, sys.argv[5]))
PY
  done
}

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '\n| dorvane | calendar | run | wall s | cpu s | peak MB | entries |\n'
printf '|---|---|---|---|---|---|---|\n'
for size in "${sizes[@]}"; do
  ics="$work/cal-$size.ics"
  folder="$work/folder-$size"
  "$generate" "$size" >"$ics"
  "$generate" --folder "$folder" "$size"
  files=$(find "$folder" -name '*.ics' | wc -l)
  for what in cold warm; do
    measure "$size events, one file" "$what" list --source "$ics" --from "$from" --months 3 \
      --weekdays "$alldays"
    measure "$size events, $files files" "$what" list --source "$folder" --from "$from" \
      --months 3 --weekdays "$alldays"
  done
done

# A calendar's name, from a folder of 10,000 files.
names="$work/names/calendar"
mkdir -p "$names"
"$generate" --folder "$work/names-all" 12000
find "$work/names-all" -name '*.ics' | sort >"$work/names.txt"
head -10000 "$work/names.txt" | xargs -d '\n' mv -t "$names"
measure "calendars, 10000 files" cold calendars --source "$names"
