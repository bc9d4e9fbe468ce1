#!/bin/bash
# On a 1920 x 1080 display: a window of 800 x 600 at scale 1 (1600 x 1200 does not fit), titled with
# the model; its close button asks the quit question. The options need no display.
source "$(dirname "$0")/lib.sh"
XCLOSE="$BUILD/xclose"

# --help prints the options and ends with 0; a usage error ends with 64; neither opens a display.
(cd "$WORK" && env -u DISPLAY timeout 20 "$VYK" --help </dev/null) >"$WORK/help.out" 2>&1
st=$?
[ "$st" = 0 ] || fail "exit status of --help is $st"
for o in --window --fullscreen "--scale N" --help; do
   grep -q -- "$o" "$WORK/help.out" || fail "--help does not name $o"
done
(cd "$WORK" && env -u DISPLAY timeout 20 "$VYK" --fullscreen --scale 2 </dev/null) >"$WORK/usage.out" 2>&1
st=$?
[ "$st" = 64 ] || fail "exit status of --fullscreen --scale 2 is $st"
grep -q "cannot go with --fullscreen" "$WORK/usage.out" || fail "no usage message for --fullscreen --scale"
grep -q "cannot open its screen" "$WORK/usage.out" && fail "a usage error tried the screen"
pass "--help and a usage error, without a display"

# Without a screen to open, every choice ends as the full screen does.
for opts in "--window" "--scale 3" "--fullscreen"; do
   # shellcheck disable=SC2086
   (cd "$WORK" && env -u DISPLAY timeout 20 "$VYK" $opts </dev/null) >"$WORK/nogfx.out" 2>/dev/null
   st=$?
   [ "$st" = 1 ] || fail "exit status with $opts and no screen is $st"
   [ "$(cat "$WORK/nogfx.out")" = "Vyk cannot open its screen: no display (DISPLAY is not set)." ] ||
      fail "not the one line without a screen with $opts: $(cat "$WORK/nogfx.out")"
done
pass "no screen ends with status 1 for every choice"

start_x 1920x1080
cp "$SRC/tests/data/loadsave/tri.3DO" "$WORK/"
start_editor tri.3DO
editor_window
[ "$WW x $WH" = "800 x 600" ] || fail "the window is $WW x $WH, expected 800 x 600"
[ "$TITLE" = "Vyk - tri.3DO" ] || fail "the title is \"$TITLE\""
grep -q "Screen: window 800 x 600, scale 1" "$WORK/editor.log" || fail "no window at scale 1 in the log"
shot win
# The frames and the model, as on the full screen, inside the window.
at() { echo $(( WX + $1 )) $(( WY + $2 )); }
expect_pixel win $(at 0 0) 0 128 255
expect_pixel win $(at 1 1) 0 64 128
expect_pixel win $(at 399 200) 0 64 128
expect_pixel win $(at 798 200) 0 128 255
expect_pixel win $(at 0 588) 0 128 255
expect_pixel win $(at 650 202) 255 255 255
# Outside it the display is the display's own, not the editor's black.
[ $(( WX + 800 )) -lt 1920 ] || fail "the window does not leave room beside it"
pass "a window of 800 x 600 at scale 1, titled with the model"

[ -x "$XCLOSE" ] || { echo "SKIP: no xclose helper (libx11-dev missing)"; exit 77; }
# Without a window manager the keys go to the window under the pointer.
move $(at 700 100)
# The close button asks; "Cancel" keeps the editor and the model.
"$XCLOSE" "$WIN"
wait_pixel asked $(at 400 300) 96 96 96
key c
sleep 0.8
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after the close question was cancelled"
shot kept
expect_pixel kept $(at 650 202) 255 255 255
pass "the close button asks, and Cancel keeps everything"

# "New" makes an untitled model; the title follows.
click $(at 35 409)
sleep 0.5
key o
sleep 0.8
editor_window
[ "$TITLE" = "Vyk - untitled" ] || fail "the title after New is \"$TITLE\""
pass "the title follows New"

"$XCLOSE" "$WIN"
sleep 0.6
key o
wait_exit 10
[ "$STATUS" = 0 ] || fail "exit status after the close question is $STATUS"
pass "the close button and OK quit with status 0"
