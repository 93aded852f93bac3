#!/bin/sh
# Renders the committed icon files from icon.svg. Needs librsvg2-bin,
# imagemagick, icnsutils and python3; the build itself reads only the PNGs
# (and, for Windows, icon.ico).
set -eu
cd "$(dirname "$0")"

png() { # size file
  rsvg-convert --width "$1" --height "$1" --format png icon.svg --output "$2.tmp"
  # No gamma or colour chunks: every decoder then reads the same bytes.
  /usr/bin/convert "$2.tmp" -strip "PNG32:$2"
  rm -f "$2.tmp"
}

for size in 16 24 32 48 64 128 256; do
  png "$size" "${size}x${size}.png"
done
cp 256x256.png 128x128@2x.png
# The icon file holds the PNGs themselves, every size stored as PNG.
./pack_ico.py icon.ico 16x16.png 24x24.png 32x32.png 48x48.png 64x64.png 256x256.png
png 512 icon-512.tmp.png
png2icns icon.icns 16x16.png 32x32.png 48x48.png 128x128.png 256x256.png icon-512.tmp.png
rm -f icon-512.tmp.png
