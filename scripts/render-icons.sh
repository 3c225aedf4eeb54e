#!/usr/bin/env bash
# Renders the programs' scalable icons into the PNG sizes of the hicolor theme, beside them:
#
#     bash scripts/render-icons.sh
#
# Run it after changing an SVG icon and commit the PNG files with it.
set -euo pipefail
cd "$(dirname "$0")/.."
for svg in fax/resources/pictures/hicolor/scalable/apps/*.svg pagora/icons/hicolor/scalable/apps/*.svg; do
  theme=${svg%/scalable/apps/*}
  name=$(basename "$svg" .svg)
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "$theme/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$svg" --output "$theme/${size}x${size}/apps/$name.png"
  done
done
