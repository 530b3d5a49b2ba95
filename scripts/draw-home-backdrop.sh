#!/usr/bin/env bash
# Draws the home screen's still backdrop, assets/cascade/cascade-home-background.jpg: a deep
# blue night with a teal glow at the top left and a violet one at the bottom right. Needs
# ImageMagick's convert.
set -euo pipefail
out="$(dirname "$0")/../assets/cascade/cascade-home-background.jpg"
convert -size 1920x1080 xc: \
  -sparse-color Shepards '320,220 #175a63 1650,930 #33255f 1700,120 #0b1424 180,1000 #070b14 960,560 #0d1729' \
  -blur 0x24 -quality 82 -strip "$out"
