#!/usr/bin/env bash
# Renders caldrin.svg into the PNG sizes a desktop's icon theme looks for (needs rsvg-convert,
# Debian librsvg2-bin). The PNGs are committed; run this again only after changing the SVG.
set -euo pipefail
dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$dir/caldrin.svg" -o "$dir/caldrin-$size.png"
done
