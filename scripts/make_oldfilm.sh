#!/usr/bin/env bash
# Makes the old-film clip that the Old Film effect multiplies into each frame:
# two seconds of near-white, slightly warm film grain with darker corners and
# a faint flicker, as Motion JPEG in a QuickTime file. Its output is committed
# as assets/data/oldfilm.dat; run this again only to change the clip.
#   scripts/make_oldfilm.sh [output]   (default: assets/data/oldfilm.dat)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/data/oldfilm.dat}
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/deps)" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
tmp=$(mktemp --suffix=.mov)
trap 'rm -f "$tmp"' EXIT
ffmpeg -v error -y -f lavfi -i "color=c=0xFBF7EF:s=320x240:r=25:d=2" \
  -vf "noise=c0s=20:c0f=t+u,vignette=angle=PI/10,eq=brightness='0.015*sin(n*2.3)':eval=frame,format=yuvj420p" \
  -c:v mjpeg -q:v 8 -an -map_metadata -1 -fflags +bitexact -f mov "$tmp"
chmod 644 "$tmp"
mv "$tmp" "$out"
trap - EXIT
echo "$out: $(stat -c %s "$out") bytes"
