#!/bin/bash
# The editor starts on its real screen, "New" on an empty model asks nothing, Esc asks and O quits with 0.
source "$(dirname "$0")/lib.sh"
start_x
start_editor
shot start

# Grooved frames: light outer lines, dark inner ones, dark wins where they cross.
expect_pixel start 0 0 0 128 255
expect_pixel start 1 1 0 64 128
expect_pixel start 398 200 0 128 255
expect_pixel start 399 200 0 64 128
expect_pixel start 400 0 0 128 255
expect_pixel start 401 200 0 64 128
expect_pixel start 798 200 0 128 255
expect_pixel start 799 0 0 64 128
expect_pixel start 200 398 0 128 255
expect_pixel start 200 399 0 64 128
# The status line frame.
expect_pixel start 0 588 0 128 255
expect_pixel start 599 599 0 128 255

# Same face, different state: the chosen views are drawn pressed, the others normal.
crop() { convert "$WORK/start.png" -crop "$3x$4+$1+$2" +repage "$WORK/$5.png"; }
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]; }
crop 3 385 33 13 b0; crop 403 385 33 13 b3     # X-Z: window 1 pressed, window 2 normal
crop 38 385 33 13 b1; crop 438 385 33 13 b4    # X-Y: window 1 normal, window 2 pressed
crop 73 385 33 13 b2; crop 473 385 33 13 b5    # Z-Y: both normal
same b2 b5 || fail "the two normal Z-Y buttons differ"
same b0 b3 && fail "pressed and normal X-Z buttons look the same"
same b1 b4 && fail "pressed and normal X-Y buttons look the same"
crop 300 385 18 13 z10; crop 700 385 18 13 z19; crop 320 385 18 13 z11
same z10 z19 || fail "the two pressed zoom 1.0 buttons differ"
same z10 z11 && fail "zoom 1.0 and 2.0 look the same"
# A command button face is drawn (not left black) and carries its label.
expect_not_pixel start 2 404 0 0 0
pass "start-up screen"

# "New" on an empty model: no alert, the editor goes on.
click 35 409
sleep 0.8
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after New"
grep -q "Error" "$WORK/editor.log" && fail "errors in the log"

# Esc asks; C keeps the editor running; Esc again and O ends it with status 0.
key Escape
sleep 0.5
shot alert
key c
sleep 1
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after the quit question was cancelled"
quit_editor

# "New" with a model asks first: C keeps it, O clears it.
cp "$SRC/tests/data/loadsave/tri.3DO" "$WORK/"
EDITOR_CWD=$WORK start_editor tri.3DO
shot tri
expect_pixel tri 650 202 255 255 255
click 35 409
sleep 0.5
key c
sleep 0.8
shot kept
expect_pixel kept 650 202 255 255 255
click 35 409
sleep 0.5
key o
sleep 0.8
shot cleared
expect_pixel cleared 650 202 0 0 0
grep -q "Error" "$WORK/editor.log" && fail "errors in the log"
pass "New asks before trashing a model"
