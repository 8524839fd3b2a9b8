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
