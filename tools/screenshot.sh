#!/bin/bash
# Remakes docs/screenshot.png: the editor on the textured sample crate under a private Xvfb, its
# texture in the right window, the crate turned a little in the perspective view.
# Usage: tools/screenshot.sh [build directory]
set -e
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
source tools/xvfb.sh
start_xvfb 800x600
(cd examples && exec "$BUILD/vyk" crate.3DO crate.LST) >/dev/null 2>&1 &
vpid=$!
sleep 2
# The texture list's question: either answer puts the crate's texture on page 0.
xdotool keydown o; sleep 0.15; xdotool keyup o
sleep 1
# The left window from the side (Z-Y), the right one on the texture page.
xdotool mousemove 85 390 mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3
xdotool mousemove 530 390 mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3
# Turn the crate in the perspective view so three faces show.
xdotool mousemove 700 500 mousedown 1
for i in $(seq 30); do xdotool mousemove_relative -- 6 3; sleep 0.04; done
xdotool mouseup 1
xdotool mousemove 590 560
sleep 0.5
mkdir -p docs
import -window root docs/screenshot.png
# The editor first and hard: told to stop as its X server goes, the library's exit handling can hang.
kill -9 $vpid 2>/dev/null
wait $vpid 2>/dev/null || true
kill $xpid 2>/dev/null
wait 2>/dev/null || true
echo "docs/screenshot.png"
