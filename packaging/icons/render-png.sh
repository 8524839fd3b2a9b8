#!/bin/sh
# Redraws the committed PNG icons from their SVGs (needs rsvg-convert, package librsvg2-bin).
# Run after changing an SVG, then commit the PNGs.
set -e
cd "$(dirname "$0")/hicolor"
for svg in scalable/apps/*.svg; do
    id=$(basename "$svg" .svg)
    for n in 16 32 48 64 128 256; do
        mkdir -p "${n}x${n}/apps"
        rsvg-convert -w "$n" -h "$n" -o "${n}x${n}/apps/$id.png" "$svg"
    done
done
# The Windows icons (in the programs' resources): the same PNGs in one .ico each (needs
# ImageMagick's convert).
for id in io.github.orvalis.Vantero io.github.orvalis.Frelando; do
    convert 16x16/apps/$id.png 32x32/apps/$id.png 48x48/apps/$id.png 64x64/apps/$id.png \
        128x128/apps/$id.png 256x256/apps/$id.png ../../windows/$id.ico
done
