#!/usr/bin/env bash
# Draws the hicolor PNG icons from packaging/icons/org.voltlift.voltlift.svg (committed, so a
# build needs no SVG renderer). Run it after changing the SVG; needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" org.voltlift.voltlift.svg -o "${size}x${size}/org.voltlift.voltlift.png"
done
