#!/bin/bash
# Draws the program icon (a folder with a red warning mark) and writes Kestrin.ico with the sizes
# Windows asks for. Run again only to change the picture; the .ico is kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 256x256 xc:none \
  -fill '#C8901E' -draw 'roundrectangle 16,44 120,92 12,12' \
  -fill '#E8B03A' -draw 'roundrectangle 16,64 240,224 14,14' \
  -fill '#F6CB5C' -draw 'roundrectangle 16,84 240,224 14,14' \
  -fill '#D32F2F' -stroke '#FFFFFF' -strokewidth 10 -draw 'circle 178,170 178,236' \
  -stroke none -fill '#FFFFFF' -draw 'roundrectangle 169,128 187,182 6,6' -draw 'circle 178,206 178,217' \
  "$work/icon-256.png"
for size in 16 24 32 48 64; do
  convert "$work/icon-256.png" -resize "${size}x${size}" "$work/icon-$size.png"
done
convert "$work"/icon-{16,24,32,48,64,256}.png Kestrin.ico
