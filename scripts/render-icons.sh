#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from its SVG (needs rsvg-convert, Debian
# package librsvg2-bin). Run after changing the SVG and commit the PNGs with it. They are
# installed under the application id's name.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../share/icons/hicolor" && pwd)
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/dorvane.svg" \
    -o "$icons/${size}x${size}/apps/dorvane.png"
done
