#!/bin/bash
# Runs build/deskbench under Xvfb on a 2560 x 1600 display at scales 1 and 2 (or those given), on one core.
# Usage: tools/deskbench.sh [build directory [model [scales...]]]
set -u
BUILD=$(cd "${1:-build}" && pwd)
MODEL=$(realpath "${2:-$(dirname "$0")/../examples/cottage.3DO}")
shift 2 2>/dev/null || shift $#
[ $# -gt 0 ] || set -- 1 2
source "$(dirname "$0")/xvfb.sh"
start_xvfb 2560x1600
cd "$BUILD"
for s in "$@"; do
   taskset -c "${DESKBENCH_CORE:-2}" ./deskbench "$s" "$MODEL" 2>/dev/null
done
kill $xpid 2>/dev/null
wait 2>/dev/null
