#!/usr/bin/env bash
# Checks a built .deb on a clean Debian 12 root without any build packages: installs it with
# apt (which pulls in its dependencies), runs `dorvane list` on the example calendars and opens
# the window under Xvfb, saving a screenshot of the screen to ROOT/tmp/dorvane-window.png.
# Run as root. Make the root once with:
#   debootstrap --variant=minbase bookworm ROOT http://deb.debian.org/debian
#   chroot ROOT apt-get install -y --no-install-recommends xvfb xauth imagemagick
# Usage: scripts/check-package.sh ROOT build-package/dorvane_*.deb (the main package, which runs
# without the modules' packages)
set -euo pipefail
root=$(cd "$1" && pwd)
deb=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if ! mountpoint -q "$root/proc"; then
  mount -t proc proc "$root/proc"
  trap 'umount "$root/proc"' EXIT
fi
rm -rf "$root/tmp/check"
mkdir -p "$root/tmp/check/home"
cp "$deb" "$root/tmp/check/"
cp -r "$source_dir/examples/calendars" "$root/tmp/check/calendars"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/check/home "$@"; }

in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "/tmp/check/$(basename "$deb")"
in_root dorvane --version
in_root dorvane calendars --source /tmp/check/calendars
in_root dorvane list --source /tmp/check/calendars --from 2027-01-01 --months 1 \
  >"$root/tmp/check/list.txt"
head -20 "$root/tmp/check/list.txt"
for file in applications/io.github.dorvane.Dorvane.desktop man/man1/dorvane.1.gz \
  icons/hicolor/scalable/apps/io.github.dorvane.Dorvane.svg; do
  test -f "$root/usr/share/$file" || { echo "not installed: /usr/share/$file"; exit 1; }
done
in_root xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
  dorvane --source /tmp/check/calendars & window=$!
  sleep 6
  import -window root /tmp/dorvane-window.png
  kill $window'
echo "package installed and ran; screenshot in $root/tmp/dorvane-window.png"
