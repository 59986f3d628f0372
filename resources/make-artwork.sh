#!/usr/bin/env bash
# Renders the program's pictures from their sources in src/ (ImageMagick).
# Run it after changing a source; the rendered pictures are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
font=DejaVu-Sans-Bold

for size in 16 22 24 32 48 64 128 256; do
  convert -background none -density 300 src/vedivad.svg -resize ${size}x${size} "icons/vedivad-${size}.png"
done

# The about box's logo, 345 x 136.
convert -size 345x136 xc:white \
  icons/vedivad-128.png -geometry 112x112+14+12 -composite \
  -font "$font" -pointsize 46 -fill '#1f4e9c' -annotate +138+78 'Vedivad' \
  -font DejaVu-Sans -pointsize 15 -fill '#6b5a00' -annotate +140+106 'notes that stay on top' \
  -type TrueColor BMP3:logo.bmp
convert logo.bmp logo.png && rm logo.bmp

# The dialogs' OK and Cancel pictures, 118 x 25.
button() {
  convert -size 118x25 xc:none -fill '#f3f0d8' -stroke '#6b5a00' -strokewidth 1 \
    -draw 'roundrectangle 0,0 117,24 6,6' \
    -font "$font" -pointsize 13 -fill '#1f2a44' -stroke none -gravity center -annotate +0+0 "$1" "$2"
}
button 'OK' ok.gif
button 'Cancel' cancel.gif
