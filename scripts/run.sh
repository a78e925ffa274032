#!/usr/bin/env bash
# Fresh machine to a running Dorvane on the example calendars: installs what is missing, builds,
# then opens the window (or, without a display, prints the calendars and their list).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
dorvane=${DORVANE_BUILD_DIR:-$root/build}/src/dorvane
examples=$root/examples/calendars
# Keep the example run's settings apart from the user's own.
export DORVANE_SETTINGS=${DORVANE_SETTINGS:-$root/build/example-settings.json}

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$(dirname "$dorvane")/dorvane-window" ]]; then
  exec "$dorvane" --source "$examples" "$@"
fi
echo "== dorvane calendars --source examples/calendars"
"$dorvane" calendars --source "$examples"
echo
echo "== dorvane list --source examples/calendars --months 2"
"$dorvane" list --source "$examples" --months 2
