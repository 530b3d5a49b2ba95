#!/usr/bin/env bash
# Makes the sound check's test clip: a ball crossing between two walls, one second a crossing,
# with a short click at the moment it touches each wall. Four seconds (two full rounds), so the
# clip loops without a jump: 640x360 at 25 frames a second, H.264 and AAC in MP4.
#
#   bash scripts/make-sound-check.sh [output]   (default: assets/playback/sound-check.mp4)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/playback/sound-check.mp4}
mkdir -p "$(dirname "$out")"

wall=12    # wall thickness in pixels
radius=28  # the ball's radius
# Where the ball's centre is: a triangle wave over two seconds, at a wall on every whole second.
pos="if(lt(mod(T,2),1),mod(T,2),2-mod(T,2))"
centre="(${wall}+${radius}+(W-2*${wall}-2*${radius})*${pos})"
ball="lt(hypot(X-${centre},Y-H/2),${radius})"
walls="lt(X,${wall})+gte(X,W-${wall})"

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=black:s=640x360:r=25:d=4,format=yuv420p,geq=lum='if(${ball},235,if(${walls},150,24))':cb=128:cr=128" \
  -f lavfi -i "aevalsrc='0.8*sin(2*PI*1800*t)*exp(-60*mod(t,1))':s=48000:d=4:c=stereo" \
  -c:v libx264 -preset slow -crf 30 -g 25 -pix_fmt yuv420p \
  -c:a aac -b:a 64k -ac 2 \
  -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
  "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
