#!/bin/bash
# Remakes docs/screenshot.png: the editor on the sample model under a private Xvfb.
# Usage: tools/screenshot.sh [build directory]
set -e
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
n=$(( 600 + (RANDOM % 200) ))
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 800x600x16 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
export DISPLAY=":$n"
sleep 1
"$BUILD/vyk" examples/cottage.3DO >/dev/null 2>&1 &
vpid=$!
sleep 2
# Turn the model a little in the perspective view so it shows some depth.
xdotool mousemove 700 500 mousedown 1
for i in $(seq 8); do xdotool mousemove_relative -- 6 3; sleep 0.05; done
xdotool mouseup 1
xdotool mousemove 420 300
sleep 0.5
mkdir -p docs
import -window root docs/screenshot.png
kill $vpid $xpid 2>/dev/null
wait 2>/dev/null || true
echo "docs/screenshot.png"
