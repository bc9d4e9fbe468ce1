#!/bin/bash
# A model from the command line, another through "Load" and the real file selector, the view and zoom
# buttons on it, then "Save" under a new name: the saved file matches what the converter writes.
source "$(dirname "$0")/lib.sh"
start_x
cp "$SRC/tests/data/loadsave/tri.3DO" "$SRC/tests/data/loadsave/quad.3DO" "$WORK/"
EDITOR_CWD=$WORK start_editor tri.3DO
shot start

white() { expect_pixel "$1" "$2" "$3" 255 255 255; }
black() { expect_pixel "$1" "$2" "$3" 0 0 0; }

# The triangle (0,0,0) (8,0,0) (0,6,0): its sides in the right window (X-Y), flat along X in the left (X-Z).
white start 650 202
white start 602 160
white start 642 172
black start 630 180
white start 250 202
black start 250 180
pass "model from the command line"

# "Load": the selector opens on the shared path; type the other model's path.
click 35 425
wait_pixel selector 255 360 96 96 96
clear_field 60
type_text "$WORK/quad.3DO"
key Return
for _ in $(seq 25); do grep -q "Verts 4  Polys 1" "$WORK/editor.log" && break; sleep 0.2; done
sleep 0.5
shot loaded
# The quad X -6..4, Y -4..2 in X-Y; Z 1 at its bottom edge and -3 at its top in X-Z.
white loaded 590 242
white loaded 590 182
white loaded 542 212
white loaded 642 212
black loaded 590 212
black loaded 650 202
white loaded 190 192
white loaded 190 232
white loaded 142 212
grep -q "Verts 4  Polys 1" "$WORK/editor.log" || fail "no load in the log"
pass "model loaded through the file selector"

# Zoom x2 for the right window: twice the size about the centre.
click 725 390
sleep 0.5
shot zoom2
white zoom2 560 282
white zoom2 482 250
black zoom2 590 242
# Z-Y for the left window: both bottom corners meet at (z 1, y -4), both top ones at (z -3, y 2).
click 85 390
sleep 0.5
shot zy
white zy 192 212
white zy 212 242
black zy 190 192
# The texture page view in the right window: a blank page, its buttons on top.
click 530 390
sleep 0.5
shot tex
black tex 500 100
expect_not_pixel tex 690 20 0 0 0
# Back to X-Y at zoom 1.
click 450 390
click 705 390
sleep 0.5
shot back
white back 590 242
pass "view and zoom buttons"

# "Save" under a new name.
save_as "$WORK/saved.3DO"
shot saved
# The file names itself in its first line, so the reference is written under the same name.
mv "$WORK/saved.3DO" "$WORK/editor.3DO"
"$BUILD/vykconv" -q convert "$WORK/quad.3DO" "$WORK/saved.3DO" || fail "the converter failed"
cmp "$WORK/editor.3DO" "$WORK/saved.3DO" || fail "the saved file differs from the converter's"
# The saved model still shows, unchanged.
white saved 590 242
pass "model saved"

quit_editor
