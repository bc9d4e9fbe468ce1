#!/bin/bash
# The perspective view shows a model loaded at start-up, a drag turns it, F shows it full screen, S saves a preview, Esc comes back.
source "$(dirname "$0")/lib.sh"
cp "$SRC/tests/data/persp/box.3DO" "$WORK/box.3DO"
start_x
start_editor "$WORK/box.3DO"

crop() { convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage "$WORK/$6.png"; }
differ() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" != "0" ]; }
# lit NAME: how many pixels of the image are not black.
lit() { convert "$WORK/$1.png" -fill white +opaque black -fill black -opaque black -format "%[fx:round(mean*w*h)]" info:; }

# The box fills part of the 200 x 200 window at (600, 400); around it the view is black.
# (The pointer waits where no picture is compared.)
move 560 470
shot start
crop start 600 400 200 200 view0
n=$(lit view0)
[ "$n" -gt 2000 ] && [ "$n" -lt 30000 ] || fail "the perspective window has $n lit pixels"
expect_not_pixel start 705 503 0 0 0
expect_pixel start 605 405 0 0 0
pass "model in the perspective window"

# drag STEPS DX DY: the left button held while the pointer moves in small
# relative steps (the library's X mouse measures movement from where it last
# put the pointer, which absolute moves would confuse).
drag() {
   xdotool mousedown 1
   sleep 0.15
   for _ in $(seq "$1"); do
      xdotool mousemove_relative -- "$2" "$3"
      sleep 0.08
   done
   xdotool mouseup 1
   sleep 0.4
}

# A drag in the window turns the model: the left button held over several passes.
move 700 500
drag 8 6 2
move 560 470
shot turned
crop turned 600 400 200 200 view1
differ view0 view1 || fail "dragging did not change the picture"
n=$(lit view1)
[ "$n" -gt 2000 ] || fail "the turned model is gone ($n lit pixels)"
# The edit windows are untouched.
crop start 0 0 600 390 left0; crop turned 0 0 600 390 left1
differ left0 left1 && fail "the drag changed the edit windows"
pass "drag turns the model"

# F: the whole screen becomes the view, with the hint line at the bottom in yellow.
key f
sleep 0.8
shot full
expect_pixel full 0 0 0 0 0
expect_pixel full 799 0 0 0 0
expect_pixel full 398 2 0 0 0
n=$(lit full)
[ "$n" -gt 40000 ] || fail "the full-screen model is small ($n lit pixels)"
convert "$WORK/full.png" -crop 400x12+0+588 +repage -fill black +opaque "rgb(255,255,0)" -fill white -opaque "rgb(255,255,0)" \
   -format "%[fx:round(mean*w*h)]" info: >"$WORK/yellow"
[ "$(cat "$WORK/yellow")" -gt 50 ] || fail "no yellow hint line"
pass "full-screen view"

# A drag turns the model in the full-screen view too.
move 400 300
drag 8 -6 4
move 799 599
shot fullturned
differ full fullturned || fail "dragging in the full-screen view did not change the picture"
expect_pixel fullturned 0 0 0 0 0
pass "full-screen drag"

# S: "prev<n>.pcx" in the editor's working directory, the whole 800 x 600 screen.
key s
sleep 1.5
pcx=$(ls "$WORK"/prev*.pcx 2>/dev/null | head -n 1)
[ -n "$pcx" ] || fail "no preview file"
size=$(identify -format "%wx%h" "$pcx")
[ "$size" = 800x600 ] || fail "the preview is $size"
convert "$pcx" "$WORK/preview.png"
# The preview is the full-screen frame, give or take the rounding between
# 16-bit and 24-bit pictures, and the model only: neither the hint line at
# the bottom nor the saving messages at the top are in it.
crop preview 0 0 800 600 p1; crop fullturned 0 0 800 600 f1
convert "$WORK/f1.png" -fill black -draw "rectangle 0,580 799,599" "$WORK/f1.png"
[ "$(compare -metric AE -fuzz 3% "$WORK/p1.png" "$WORK/f1.png" null: 2>&1)" = 0 ] || fail "the preview is not the frame alone"
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after the save"
pass "preview saved as $(basename "$pcx")"

# Esc: back to the editor's screen, frames and the perspective window included.
key Escape
sleep 1
shot back
expect_pixel back 0 0 0 128 255
expect_pixel back 1 1 0 64 128
expect_pixel back 400 0 0 128 255
expect_pixel back 0 588 0 128 255
crop back 600 400 200 200 view2
n=$(lit view2)
[ "$n" -gt 2000 ] || fail "the perspective window is empty after leaving ($n lit pixels)"
# The chosen views and zooms still show pressed, as before the full screen.
for b in "3 385 33 13" "438 385 33 13" "300 385 18 13" "700 385 18 13"; do
   set -- $b
   crop start "$1" "$2" "$3" "$4" b_start
   crop back "$1" "$2" "$3" "$4" b_back
   [ "$(compare -metric AE "$WORK/b_start.png" "$WORK/b_back.png" null: 2>&1)" = 0 ] ||
      fail "the button at $1, $2 looks different after the full screen"
done
wait_exit 1; [ "$STATUS" = running ] || fail "Esc in the full-screen view ended the editor"
pass "Esc returns to the editor"
