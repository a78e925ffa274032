# Shared by the benchmark scripts (sourced): tool checks and a private, throw-away home.

# Stops with status 2 when one of the given programs is not there.
require_tools() {
  local tool
  for tool; do
    [ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
  done
}

# Makes $work, a temporary folder removed on exit, and points HOME, the XDG config and cache
# folders into it, with the zone and locale the figures assume.
private_workspace() {
  work="$(mktemp -d "/tmp/dorvane-$1.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  export TZ=Europe/Berlin LC_ALL=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}
