#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs the installed programs: they find each
# other and their data files in the install tree and open nothing in the source or build
# folders (checked by tracing every file they open).
# Usage: installed-tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)

if ! strace -f -o /dev/null true 2>/dev/null; then
  echo "strace cannot trace here; skipped"
  exit 77
fi

dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
usr=$dest/usr
for file in bin/dorvane libexec/dorvane/dorvane-window share/dorvane/fonts.conf \
  share/man/man1/dorvane.1.gz share/bash-completion/completions/dorvane; do
  [[ -e $usr/$file ]] || { echo "not installed: $file"; exit 1; }
done

# The data files are found through the programs' own prefix, not XDG_DATA_DIRS (set as on a
# desktop).
# A home of its own, holding copies of the fixtures, so no path leads back to the source.
export HOME=$dest/home XDG_CONFIG_HOME=$dest/home/.config XDG_DATA_HOME=$dest/home/.local/share
export XDG_CACHE_HOME=$dest/home/.cache XDG_RUNTIME_DIR=$dest/run XDG_DATA_DIRS=/usr/share
export LC_ALL=en_GB.UTF-8 TZ=Europe/Berlin
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$source/tests/data/list/home.ics" "$source/tests/data/list/settings.json" "$HOME/"

# Fails when the trace shows a file opened or a program started under the source or build.
check_trace() {
  if grep -E "(openat|execve)\(.*\"($source|$build)/" "$1"; then
    echo "$2 opened the files above from the source or build folder"
    exit 1
  fi
}

cd "$HOME"
strace -f -e trace=openat,execve -o "$dest/list.trace" \
  "$usr/bin/dorvane" list --source home.ics --settings settings.json \
  --from 2026-03-01 --to 2026-03-31 --format rtf >"$dest/list.rtf"
grep -q Graduation "$dest/list.rtf" || { echo "dorvane list printed no Graduation"; exit 1; }
grep -q "\"$usr/share/dorvane/fonts.conf\"" "$dest/list.trace" ||
  { echo "dorvane list did not read the installed fonts.conf"; exit 1; }
check_trace "$dest/list.trace" "dorvane list"

# The modules, loaded from the private library folder through the programs' run path: the
# account commands' (CalDAV), and the desktop store's when a bus is named (here one that is not
# there, so the store is not available but its module is still loaded).
module_loaded() {  # NAME TRACE
  local module
  module=$(find "$usr" -name "$1")
  [[ -z $module ]] && return 0  # built without it
  local opened
  opened=$(grep -o "openat([^\"]*\"[^\"]*/$1\", [^)]*) = [0-9]*$" "$2" | cut -d'"' -f2 | head -1)
  [[ -n $opened && $(realpath "$opened") == "$(realpath "$module")" ]] ||
    { echo "the installed $1 was not loaded:"; grep "$1" "$2"; exit 1; }
}
strace -f -e trace=openat,execve -o "$dest/accounts.trace" \
  "$usr/bin/dorvane" accounts list --settings settings.json >/dev/null
module_loaded dorvane-caldav.so "$dest/accounts.trace"
check_trace "$dest/accounts.trace" "dorvane accounts list"
DBUS_SESSION_BUS_ADDRESS=unix:path=$dest/no-bus strace -f -e trace=openat,execve \
  -o "$dest/calendars.trace" "$usr/bin/dorvane" calendars --source home.ics >/dev/null 2>&1
module_loaded dorvane-desktop-store.so "$dest/calendars.trace"
check_trace "$dest/calendars.trace" "dorvane calendars"

# Without the modules' packages (each module is one): the list is made all the same, and what
# needs a module says which package brings it.
without_modules=$dest/without-modules
mkdir "$without_modules" && cp -a "$usr" "$without_modules/usr"
find "$without_modules" -name 'dorvane-*.so' -delete
bare=$without_modules/usr/bin/dorvane
"$bare" list --source home.ics --settings settings.json --from 2026-03-01 --to 2026-03-31 |
  grep -q Graduation || { echo "dorvane list without the modules printed no Graduation"; exit 1; }
if [[ -n $(find "$usr" -name dorvane-caldav.so) ]]; then
  status=0
  "$bare" accounts list --settings settings.json >/dev/null 2>"$dest/accounts.err" || status=$?
  [[ $status != 0 ]] && grep -q "install the package dorvane-caldav" "$dest/accounts.err" ||
    { echo "dorvane accounts without its module ($status) did not name its package:"; cat "$dest/accounts.err"; exit 1; }
fi
if [[ -n $(find "$usr" -name dorvane-desktop-store.so) ]]; then
  DBUS_SESSION_BUS_ADDRESS=unix:path=$dest/no-bus "$bare" calendars --source home.ics \
    >/dev/null 2>"$dest/calendars.err" || true
  grep -q "install the package dorvane-desktop-store" "$dest/calendars.err" ||
    { echo "dorvane calendars without the store's module did not name its package:"; cat "$dest/calendars.err"; exit 1; }
fi

# The window, offscreen: started through dorvane from libexec, still running after a while.
status=0
QT_QPA_PLATFORM=offscreen strace -f -e trace=openat,execve -o "$dest/window.trace" \
  timeout 8 "$usr/bin/dorvane" --settings settings.json home.ics >"$dest/window.log" 2>&1 || status=$?
[[ $status == 124 ]] || { echo "the window ended early ($status):"; cat "$dest/window.log"; exit 1; }
grep -q "execve(\"$usr/libexec/dorvane/dorvane-window\"" "$dest/window.trace" ||
  { echo "dorvane did not start the installed window program"; exit 1; }
grep -q "\"$usr/share/dorvane/fonts.conf\"" "$dest/window.trace" ||
  { echo "the window did not read the installed fonts.conf"; exit 1; }
check_trace "$dest/window.trace" "the window"
module_loaded dorvane-caldav-window.so "$dest/window.trace"

# The window links none of the libraries of the modules' packages: it runs without them.
if needed=$(readelf -d "$usr/libexec/dorvane/dorvane-window" | grep -E 'NEEDED.*(libcurl|libxml2|libsecret|libecal|libedataserver)'); then
  echo "the window program needs libraries of the modules' packages:"; echo "$needed"; exit 1
fi
status=0
QT_QPA_PLATFORM=offscreen timeout 8 "$bare" --settings settings.json home.ics \
  >"$dest/bare-window.log" 2>&1 || status=$?
[[ $status == 124 ]] || { echo "the window without the modules ended early ($status):"; cat "$dest/bare-window.log"; exit 1; }
echo "installed tree runs on its own"
