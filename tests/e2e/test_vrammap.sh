#!/bin/bash
# The VRAM map in the real editor: M shows it in the right window with two pages over each other
# in red; a click on an image opens its placement dialog, a free place clears the red and marks
# the model unsaved; a clashing place is asked about, "Back" and "Cancel" leave the page where it
# was; undo brings the overlap back; M goes back to the texture view. The panel's page line of a
# picked textured polygon steps it onto the other page, and the texture view goes with it.
source "$(dirname "$0")/lib.sh"

halves_tim "$WORK/halves.TIM"
cp "$SRC/examples/crate.3DO" "$WORK/"
# Pages 0 and 1 both hold the TIM, at its own place (640, 256): over each other.
{ echo "halves.TIM"; echo "halves.TIM"; for _ in $(seq 14); do echo null; done; } >"$WORK/two.LST"
start_x
EDITOR_CWD=$WORK start_editor crate.3DO two.LST

# The map covers VRAM at 3/8 from (408, 8): the images at (640, 256) map to (648, 104).
red_in_map() { count "$1" 408 8 384 192 'r > 200 && g < 90 && b < 90'; }
click 530 390
key m
logged "VRAM: 1 problem: page 0's image over page 1's image"
move 560 470
shot map
[ "$(red_in_map map)" -gt 20 ] || fail "the overlap is not drawn in red"
# Loaded at start-up, the list leaves nothing unsaved: the counts line has no mark.
[ "$(count map 0 572 240 12 'r > 200 && g > 200 && b < 80')" -gt 0 ] || fail "no counts line"
crop map 180 572 60 12 nomark
# The images' words show through: the blue half's words (index 1) are not black.
expect_not_pixel map 652 112 0 0 0
pass "the map shows the two images over each other in red"

# A click on the images opens page 0's placement; VRAM X 704 is free: no red, the model unsaved.
field() { click "$1" "$2"; xdotool key End; clear_field 12; }
click 650 110
wait_pixel dialog 300 210 66 66 66
field 290 222
type_text 704
click 463 302
logged "VRAM map: nothing overlaps."
move 560 470
shot placed
[ "$(red_in_map placed)" = 0 ] || fail "red left on the map after the page moved"
crop placed 180 572 60 12 mark
same nomark mark && fail "the counts line shows no unsaved mark after the page moved"
pass "page 0 moved to a free place from the map"

# Back over page 1: the question comes; Back (B) returns to the dialog, Cancel leaves page 0 at 704.
click 674 110
wait_pixel dialog2 300 210 66 66 66
field 290 222
type_text 640
click 463 302
sleep 0.8
shot asked
expect_pixel asked 230 322 96 96 96
key b
wait_pixel dialog3 300 210 66 66 66
click 521 302
sleep 0.8
move 560 470
shot cancelled
[ "$(red_in_map cancelled)" = 0 ] || fail "a cancelled placement reached the page"
pass "a clashing place is asked about, and Cancel keeps the page where it was"

# Ctrl+Z takes the placement back: the overlap is red again; M goes back to the texture view.
xdotool keydown ctrl; key z; xdotool keyup ctrl
sleep 0.5
key m
key m
logged "VRAM: 1 problem: page 0's image over page 1's image" 2
move 560 470
shot undone
[ "$(red_in_map undone)" -gt 20 ] || fail "undo did not bring the page back"
key m
move 560 470
shot texview
# The top of frame buffer 1's outline is blue on the map, black beyond the page's image.
expect_pixel undone 500 8 80 144 255
black() { expect_pixel "$1" "$2" "$3" 0 0 0; }
black texview 500 8
pass "undo puts the page back; M returns to the texture view"
quit_editor

# The crate on page 0, its own TIM on page 1 (console page 10; the halves lie on 26).
cp "$SRC/examples/crate.TIM" "$WORK/"
{ echo "halves.TIM"; echo "crate.TIM"; for _ in $(seq 14); do echo null; done; } >"$WORK/mixed.LST"
EDITOR_CWD=$WORK start_editor crate.3DO mixed.LST
# shot_until NAME TEST: screenshot NAME again until TEST NAME holds, 5 seconds at most.
shot_until() { for _ in $(seq 25); do shot "$1"; "$2" "$1" && return 0; sleep 0.2; done; }
lines_up() { [ "$(count "$1" 404 516 72 46 'r > 200 && g > 200 && b > 200')" -gt 0 ]; }
wood() { count "$1" 402 2 256 256 'r > 90 && g > 40 && g < r && b < g'; }
woody() { [ "$(wood "$1")" -gt 2000 ]; }
click 530 390
rclick 700 500
move 560 470
# Picked: its page, depth and CLUT lines come up right of the swatches.
shot_until halves lines_up
crop halves 404 516 72 46 lines1
# The texture view shows its page, the halves: red, no wood.
expect_pixel halves 412 22 248 0 0
[ "$(wood halves)" -lt 20 ] || fail "the texture view does not show the halves' page"
click 420 520
move 560 470
shot_until stepped woody
crop stepped 404 516 72 46 lines2
same lines1 lines2 && fail "the panel's lines did not change"
[ "$(wood stepped)" -gt 2000 ] || fail "the texture view does not show the crate's page after the step"
pass "the panel's page line steps the polygon onto the other page, and the texture view follows"
quit_editor
