#!/bin/bash
# Textures in the real editor: a TIM through "Load Texture" and the file selector onto the page chosen on
# the strip, at its own VRAM place without a question, the texture view, its thumbnail and a textured polygon; the PSX Texture Properties dialog from the page
# information; "Save List" and "Load List" round trip; the textured sample started with its texture list.
source "$(dirname "$0")/lib.sh"

halves_tim "$WORK/halves.TIM"
convert -size 64x64 xc:'rgb(0,255,0)' -type truecolor BMP3:"$WORK/green.bmp"
cp "$SRC/tests/data/texture/textured.3DO" "$WORK/"

start_x
EDITOR_CWD=$WORK start_editor textured.3DO

red() { expect_pixel "$1" "$2" "$3" 248 0 0; }
blue() { expect_pixel "$1" "$2" "$3" 0 0 248; }
green() { expect_pixel "$1" "$2" "$3" 0 255 0; }
black() { expect_pixel "$1" "$2" "$3" 0 0 0; }

# The quad faces the camera, textured from page 10, which is still black.
move 560 470
shot start
black start 685 500
pass "textured quad on a blank page"

# "TEX" shows the texture view; page 10 is chosen on the strip; "Load Texture" runs the file
# selector on the TIM, which loads into page 10 at its own place, asking nothing.
click 530 390
click 646 330
click 730 70
choose "$WORK/halves.TIM"
logged "image_w = 16   image_h = 64"
sleep 0.8
move 560 470
wait_pixel loaded 412 22 248 0 0
# The page at (402, 2): white rows on top, red left, blue right, black beyond the image.
expect_pixel loaded 412 5 255 255 255
blue loaded 452 22
black loaded 470 22
black loaded 412 70
# Its thumbnail, 64 pixels scaled to 6, at 24 x 10 along the strip at (402, 322).
red loaded 643 326
blue loaded 646 326
black loaded 619 326
# The page information shows page 10 at its VRAM place, and so does the dialog later.
crop loaded 680 128 120 120 info1
# The quad in the perspective view, not lit: its texture's red half left of the centre, the
# blue half right of it.
red loaded 685 500
blue loaded 715 500
grep -q "CLUT mode = 8" "$WORK/editor.log" || fail "no TIM in the log"
pass "TIM loaded to page 10 and shown in the texture view, the strip and the perspective view"

# The PSX Texture Properties dialog, opened by a click on the page information. VRAM X 1020
# is refused (the 16-word image would run off VRAM) and the dialog comes back; 320 is taken
# and the page information shows it.
field() { click "$1" "$2"; xdotool key End; clear_field 12; }
click 700 200
wait_pixel dialog 300 210 66 66 66
field 290 222
type_text 1020
click 463 302
sleep 0.8
wait_pixel refused 300 210 66 66 66
oks() { grep -c "^t1 = 20$" "$WORK/editor.log"; }
[ "$(oks)" = 1 ] || fail "the dialog's OK is logged $(oks) times"
field 290 222
type_text 320
click 463 302
sleep 0.8
move 560 470
shot changed
crop changed 680 128 120 120 info2
same info1 info2 && fail "the page information did not change"
expect_not_pixel changed 300 210 66 66 66
[ "$(oks)" = 2 ] || fail "the dialog's OK is logged $(oks) times"
# Back to 640: the page information is as it was before, to the pixel.
click 700 200
wait_pixel dialog2 300 210 66 66 66
field 290 222
type_text 640
click 463 302
sleep 0.8
move 560 470
shot restored
crop restored 680 128 120 120 info3
same info1 info3 || fail "the page information differs after VRAM X is set back"
pass "texture properties dialog: 1020 refused, 320 taken and shown"

# "Save List": the 16 page names, page 10 the TIM's full path, CR LF lines.
click 730 46
choose "$WORK/pages.LST"
for _ in $(seq 25); do [ -f "$WORK/pages.LST" ] && break; sleep 0.2; done
[ -f "$WORK/pages.LST" ] || fail "no list saved"
[ "$(wc -l <"$WORK/pages.LST")" = 16 ] || fail "the list does not have 16 lines"
[ "$(sed -n 11p "$WORK/pages.LST")" = "$WORK/halves.TIM"$'\r' ] || fail "page 10 in the list is $(sed -n 11p "$WORK/pages.LST")"
[ "$(sed -n 1p "$WORK/pages.LST")" = $'null\r' ] || fail "page 0 in the list is not null"
pass "list saved"

# A green BMP over page 10, then "Load List" brings the TIM back, without a question, and
# page 0 becomes current.
click 730 70
choose "$WORK/green.bmp"
sleep 1
move 560 470
wait_pixel overwritten 412 22 0 255 0
green overwritten 685 500
click 730 22
choose "$WORK/pages.LST"
logged "Opening list of texture files: $WORK/pages.LST"
sleep 1
move 560 470
wait_pixel relisted 643 326 248 0 0
blue relisted 646 326
black relisted 412 22
red relisted 685 500
blue relisted 715 500
pass "list loaded back"
quit_editor

# The textured sample as the start command opens it: the model, then its list, whose TIM
# loads where it says without a question.
cp "$SRC/examples/crate.3DO" "$SRC/examples/crate.LST" "$SRC/examples/crate.TIM" "$WORK/"
EDITOR_CWD=$WORK start_editor crate.3DO crate.LST
sleep 1
move 560 470
click 530 390
move 560 470
wait_pixel crate 700 500 224 32 24
# The texture view: the lid's nail in the corner, the label's card at the bottom right.
expect_pixel crate 406 6 144 144 160
expect_pixel crate 560 160 232 224 192
grep -q "Opening list of texture files: crate.LST" "$WORK/editor.log" || fail "the list was not loaded"
pass "textured sample started with its texture list"
quit_editor
