#!/bin/bash
# Measures the CPU time an idle editor takes over 10 seconds under Xvfb, in all and per thread.
# Usage: tools/idlecpu.sh [build directory [WIDTHxHEIGHT [editor options...]]]
# e.g. tools/idlecpu.sh build 2560x1600 --window --scale 2
set -u
BUILD=$(cd "${1:-build}" && pwd)
SIZE=${2:-800x600}
shift 2 2>/dev/null || shift $#
source "$(dirname "$0")/xvfb.sh"
start_xvfb "$SIZE"
cd "$BUILD"
./vyk "$@" >/dev/null 2>&1 &
vpid=$!
sleep 3
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "$1"; }
declare -A before
for t in /proc/$vpid/task/*; do before[$t]=$(ticks "$t/stat"); done
total0=$(ticks /proc/$vpid/stat)
sleep 10
total1=$(ticks /proc/$vpid/stat)
echo "idle editor over 10 s: $(awk -v d=$((total1 - total0)) -v hz="$hz" 'BEGIN{printf "%.2f", 100 * d / hz / 10}')% of one core"
for t in /proc/$vpid/task/*; do
   now=$(ticks "$t/stat")
   name=$(cat "$t/comm")
   echo "  thread $(basename "$t") ($name): $(awk -v d=$((now - ${before[$t]:-0})) -v hz="$hz" 'BEGIN{printf "%.2f", 100 * d / hz / 10}')%"
done
# The editor first and hard: told to stop as its X server goes, the library's exit handling can hang.
kill -9 $vpid 2>/dev/null
wait $vpid 2>/dev/null
kill $xpid 2>/dev/null
wait 2>/dev/null
