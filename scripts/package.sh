#!/usr/bin/env bash
# Builds the Debian packages (dorvane, dorvane-desktop-store, dorvane-caldav) as Debian builds
# its own: installed under /usr, with the hardening flags of dpkg-buildflags (fortified functions,
# stack protector, read-only relocations bound at start), in build-package/ (or
# $DORVANE_PACKAGE_BUILD_DIR); then checks them with lintian --pedantic, which fails on any
# error or warning and shows the informational tags that remain.
#
#   scripts/package.sh        # build-package/dorvane*_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVANE_PACKAGE_BUILD_DIR:-$root/build-package}
"$root/scripts/setup.sh"
source "$root/scripts/compiler-cache.sh"

flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
# CMake reads CXXFLAGS and LDFLAGS when it first configures a build folder; later runs keep them.
CXXFLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" LDFLAGS=$(flags LDFLAGS) \
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_STRIP="$root/packaging/strip.sh" \
  "${compiler_cache_options[@]}" -DDORVANE_WERROR=ON \
  -DDORVANE_WITH_EDS=ON -DDORVANE_WITH_CALDAV=ON \
  -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_BENCHMARKS=OFF >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}"
rm -f "$build"/*.deb
(cd "$build" && cpack >/dev/null)
ls "$build"/*.deb
# -I shows the informational tags too, so what remains is seen.
lintian --pedantic -I --fail-on error,warning "$build"/*.deb
echo "package: lintian --pedantic finds no error or warning"
