#!/usr/bin/env bash
# Makes the phone set-up guide's pictures and video in assets/guides/:
#   phone-setup-tv-code-84.png  the TV sign-in page with the phone set-up card, drawn offscreen by
#                               the sign-in screenshot test (needs build-test/tests/tst_sign_in)
#   phone-choices-86.png, phone-review-86.png   the phone page, drawn to their captions
#   phone-setup-natural.mp4     a short video from drawn frames: 640x360, 25 a second, H.264
#
#   bash scripts/make-phone-guide.sh [build folder of the tests]   (default: build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
out=assets/guides
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

LURO_SHOT_DIR="$work/shots" QT_QPA_PLATFORM=offscreen \
  "$build/tests/tst_sign_in" PhoneSetupShots wideSignInWithThePanel:tv-1280x720 > "$work/shots.log" 2>&1 \
  || { cat "$work/shots.log"; exit 1; }
shot=$(find "$work/shots" -name 'phone-setup-tv-1280x720*.png' | head -1)
ffmpeg -hide_banner -loglevel error -y -i "$shot" -vf scale=1020:-2:flags=lanczos "$out/phone-setup-tv-code-84.png"

g++ -std=c++20 -O1 -fPIC scripts/make-phone-guide-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) \
  -o "$work/make-phone-guide-pictures"
QT_QPA_PLATFORM=offscreen "$work/make-phone-guide-pictures" "$out" "$out/phone-setup-tv-code-84.png" "$work/frames"

ffmpeg -hide_banner -loglevel error -y -framerate 25 -i "$work/frames/frame-%05d.png" \
  -c:v libx264 -preset slow -crf 28 -g 50 -pix_fmt yuv420p \
  -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact \
  "$out/phone-setup-natural.mp4"
for f in "$out"/*; do echo "wrote $f ($(stat -c %s "$f") bytes)"; done
