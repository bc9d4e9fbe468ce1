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

# A damaged datafile is as good as none: the first 3000 bytes of the real one,
# or a whole one holding only its first 5 objects, in the working directory
# and beside the program. The library's loader would crash on the first and
# the editor on the second.
head -c 3000 "$BUILD/vyk.dat" >"$WORK/short.dat"
cp "$BUILD/vyk.dat" "$WORK/five.dat"
names=$(for i in $(seq 5 44); do printf 'O%02d_BMP ' "$i"; done; echo O45_TXT O46_BMP O47_BMP O48_BMP O49_BMP)
dat -n0 -c0 -d "$WORK/five.dat" $names >/dev/null 2>&1 || fail "dat could not make the 5-object datafile"
for bad in short five; do
   cp "$WORK/$bad.dat" "$WORK/run/vyk.dat"
   cp "$WORK/$bad.dat" "$WORK/bin/vyk.dat"
   (cd "$WORK/run" && exec "$WORK/bin/vyk") >"$WORK/editor.out" 2>"$WORK/editor.log" &
   EPID=$!
   sleep 2
   shot "bad_$bad"
   n=$(convert "$WORK/bad_$bad.png" -crop 400x20+0+0 +repage -fill black -fuzz 10% +opaque "rgb(255,130,0)" -format "%[fx:mean*w*h]" info: 2>/dev/null | cut -d. -f1)
   [ "${n:-0}" -gt 20 ] || fail "no orange error text for the $bad datafile"
   wait_exit 15; st=$STATUS
   [ "$st" = 3 ] || fail "exit status with the $bad datafile is $st"
   pass "$bad datafile ends with status 3"
done
rm -f "$WORK/run/vyk.dat"

# Started from another directory, the datafile beside the program is found.
cp "$BUILD/vyk.dat" "$WORK/bin/vyk.dat"
(cd "$WORK/run" && exec "$WORK/bin/vyk") >"$WORK/editor.out" 2>"$WORK/editor.log" &
EPID=$!
sleep 3
wait_exit 1; [ "$STATUS" = running ] || fail "the editor did not start with the datafile beside it"
grep -q "No of buttons: 68" "$WORK/editor.log" || fail "no button count in the log"
pass "datafile beside the program"
