#!/bin/bash
# Runs build/deskbench under Xvfb on a 2560 x 1600 display at scales 1 and 2 (or those given).
# Usage: tools/deskbench.sh [build directory [model [scales...]]]
set -u
BUILD=$(cd "${1:-build}" && pwd)
MODEL=$(realpath "${2:-$(dirname "$0")/../examples/cottage.3DO}")
shift 2 2>/dev/null || shift $#
[ $# -gt 0 ] || set -- 1 2
n=$(( 500 + (RANDOM % 300) ))
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 2560x1600x16 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
export DISPLAY=":$n"
sleep 1
cd "$BUILD"
for s in "$@"; do
   ./deskbench "$s" "$MODEL" 2>/dev/null
done
kill $xpid 2>/dev/null
wait 2>/dev/null
