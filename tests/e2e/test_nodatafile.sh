#!/bin/bash
# Without vyk.dat in the working directory or beside the program, the editor says so and exits with 3.
source "$(dirname "$0")/lib.sh"
start_x
mkdir -p "$WORK/bin" "$WORK/run"
cp "$VYK" "$WORK/bin/vyk"
(cd "$WORK/run" && exec "$WORK/bin/vyk") >"$WORK/editor.out" 2>"$WORK/editor.log" &
EPID=$!
sleep 2
shot nodata
# Orange text near the top left.
n=$(convert "$WORK/nodata.png" -crop 400x20+0+0 +repage -fill black -fuzz 10% +opaque "rgb(255,130,0)" -format "%[fx:mean*w*h]" info: 2>/dev/null | cut -d. -f1)
[ "${n:-0}" -gt 20 ] || fail "no orange error text on the screen"
wait_exit 15; st=$STATUS
[ "$st" = 3 ] || fail "exit status without the datafile is $st"
pass "missing datafile ends with status 3"

# Started from another directory, the datafile beside the program is found.
cp "$BUILD/vyk.dat" "$WORK/bin/vyk.dat"
(cd "$WORK/run" && exec "$WORK/bin/vyk") >"$WORK/editor.out" 2>"$WORK/editor.log" &
EPID=$!
sleep 3
wait_exit 1; [ "$STATUS" = running ] || fail "the editor did not start with the datafile beside it"
grep -q "No of buttons: 61" "$WORK/editor.log" || fail "no button count in the log"
pass "datafile beside the program"
