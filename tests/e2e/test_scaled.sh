#!/bin/bash
# --window --scale 2 on a 2560 x 1600 display: the screen shown pixel for pixel at twice its size, clicks
# at twice a button's position press it (in the editor, a dialog and the file selector), the pointer is
# drawn at twice its size, alerts stay centred, and a close request waits for an open dialog.
source "$(dirname "$0")/lib.sh"
XCLOSE="$BUILD/xclose"
start_x 2560x1600
start_editor --window --scale 2
editor_window
[ "$WW x $WH" = "1600 x 1200" ] || fail "the window is $WW x $WH, expected 1600 x 1200"
[ "$TITLE" = "Vyk - untitled" ] || fail "the title is \"$TITLE\""

# S X Y: the display position of the screen pixel (X, Y), the top left of its 2 x 2 block.
S() { echo $(( WX + 2 * $1 )) $(( WY + 2 * $2 )); }
# block NAME X Y R G B: all four pixels of the block of screen pixel (X, Y) are that colour.
block() {
   local x=$(( WX + 2 * $2 )) y=$(( WY + 2 * $3 ))
   expect_pixel "$1" $x $y "$4" "$5" "$6"
   expect_pixel "$1" $(( x + 1 )) $y "$4" "$5" "$6"
   expect_pixel "$1" $x $(( y + 1 )) "$4" "$5" "$6"
   expect_pixel "$1" $(( x + 1 )) $(( y + 1 )) "$4" "$5" "$6"
}
# Keys go to the window under the pointer where no window manager runs.
move $(S 700 100)
shot start
# The grooved frames: a light line and a dark one beside it, each two pixels wide now.
block start 0 0 0 128 255
block start 1 1 0 64 128
block start 398 200 0 128 255
block start 399 200 0 64 128
block start 401 200 0 64 128
block start 799 0 0 64 128
block start 200 399 0 64 128
block start 0 588 0 128 255
block start 599 599 0 128 255
pass "the frames at twice their coordinates"

# A command's pause shows its button pressed (a yellow label) in the window: "New" on the empty
# model waits half a second. Shots of the button are taken while it is held and after.
yellow_in() {   # yellow_in PNG: how many pixels of the picture are the pressed label's yellow
   convert "$1" -fuzz 12% -fill black +opaque 'rgb(255,255,0)' -fill white -opaque 'rgb(255,255,0)' \
      -format '%[fx:round(mean*w*h)]' info:
}
read -r NX NY <<<"$(S 0 402)"
move $(S 35 409)
( for i in $(seq 12); do import -window root -crop 142x28+$NX+$NY "$WORK/new$i.png"; done ) &
SHOTS=$!
sleep 0.05
xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
wait $SHOTS
sleep 0.6
import -window root -crop 142x28+$NX+$NY "$WORK/newafter.png"
seen=0
for i in $(seq 12); do [ "$(yellow_in "$WORK/new$i.png")" -gt 20 ] && seen=$((seen + 1)); done
[ "$seen" -gt 0 ] || fail "no shot during the pause showed \"New\" pressed"
[ "$(yellow_in "$WORK/newafter.png")" = 0 ] || fail "\"New\" still shows pressed after its pause"
pass "a command's pause shows its button pressed in the magnified window ($seen of 12 shots)"

# A click at twice the position of "Grid" turns the grid on: its dots appear in window 1.
shot nogrid
click $(S 395 409)
move $(S 700 100)
shot grid
[ "$(compare -metric AE "$WORK/nogrid.png" "$WORK/grid.png" null: 2>&1)" != 0 ] || fail "Grid did nothing"
click $(S 395 409)
pass "a click at twice a button's position presses it"

# The pointer: Allegro's arrow, its white inside eight screen pixels deep, now sixteen display pixels.
move $(S 500 100)
sleep 0.3
shot pointer
expect_pixel pointer $(S 500 100) 255 255 255
block pointer 507 107 255 255 255
expect_not_pixel pointer $(S 509 107) 255 255 255
pass "the pointer drawn at twice its size"

# A vertex made by a click at twice its place and Insert, then edited in the vertex dialog by clicks
# at twice the dialog's places (the field and "OK").
click $(S 223 183)     # x 2, z 2 in window 1
key Insert
key space
move $(S 560 470)
shot added
block added 221 182 123 125 123
block added 220 182 255 65 0
click $(S 100 425)     # "Edit Vx"
wait_pixel editdlg $(S 200 400) 255 255 255
click $(S 250 425)     # the x field
xdotool key End; clear_field 12
type_text 1.5
click $(S 236 481)     # "OK"
sleep 0.5
move $(S 560 470)
shot edited
block edited 215 180 255 65 0
pass "a dialog answers clicks at twice its places"
# The change is not saved: the title says so.
editor_window
[ "$TITLE" = "Vyk - untitled *" ] || fail "the title after an unsaved change is \"$TITLE\""

# The quit question in the middle of the 800 x 600 screen, so in the middle of the window.
key Escape
wait_pixel quit $(S 270 300) 96 96 96
block quit 530 300 96 96 96
key c
sleep 0.8
pass "the quit question stays centred"

# The file selector: "Cancel" at twice its place closes it; a typed name and "OK" load the file.
# The vertex edited above is an unsaved change: "Load" asks first, and O goes on to the selector.
cp "$SRC/tests/data/loadsave/tri.3DO" "$WORK/"
click $(S 35 425)      # "Load"
wait_pixel unsavedq $(S 270 300) 96 96 96
key o
sleep 0.6
wait_pixel fsel $(S 270 300) 96 96 96
click $(S 445 372)     # "Cancel"
sleep 0.5
move $(S 560 470)
shot fselgone
expect_not_pixel fselgone $(S 270 300) 96 96 96
grep -q "Opening model file" "$WORK/editor.log" && fail "Cancel loaded a file"
click $(S 35 425)
wait_pixel unsavedq2 $(S 270 300) 96 96 96
key o
sleep 0.6
wait_pixel fsel2 $(S 270 300) 96 96 96
clear_field
type_text "$WORK/tri.3DO"
click $(S 350 372)     # "OK"
sleep 0.8
move $(S 560 470)
shot loaded
grep -q "Opening model file $WORK/tri.3DO" "$WORK/editor.log" || fail "OK did not load the file"
block loaded 650 202 255 255 255
editor_window
[ "$TITLE" = "Vyk - tri.3DO" ] || fail "the title after the load is \"$TITLE\""
pass "the file selector answers clicks at twice its places"

[ -x "$XCLOSE" ] || { echo "SKIP: no xclose helper (libx11-dev missing)"; exit 77; }
# The full-screen view wakes on a close request too; "Cancel" goes back to the view, Esc leaves it.
key f
sleep 0.8
shot full
expect_pixel full $(S 0 0) 0 0 0
"$XCLOSE" "$WIN"
wait_pixel fullasked $(S 270 300) 96 96 96
key c
sleep 1.2
shot fullkept
expect_not_pixel fullkept $(S 270 300) 96 96 96
expect_pixel fullkept $(S 0 0) 0 0 0
key Escape
sleep 0.8
shot back
block back 0 0 0 128 255
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended"
pass "the full-screen view asks on a close request and goes on after Cancel"

# A close request while a dialog is open waits until it closes, then asks.
click $(S 203 203)     # the triangle's corner at the origin
key space
click $(S 100 425)     # "Edit Vx"
wait_pixel dialog $(S 200 400) 255 255 255
"$XCLOSE" "$WIN"
sleep 1
shot stilldialog
[ "$(compare -metric AE "$WORK/dialog.png" "$WORK/stilldialog.png" null: 2>&1)" = 0 ] ||
   fail "the close request did something while the dialog was open"
key Escape
sleep 0.8
shot asked
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended"
[ "$(compare -metric AE "$WORK/dialog.png" "$WORK/asked.png" null: 2>&1)" != 0 ] || fail "the dialog did not close"
expect_pixel asked $(S 270 300) 96 96 96
expect_not_pixel asked $(S 200 400) 255 255 255
key o
wait_exit 10
[ "$STATUS" = 0 ] || fail "exit status after the close question is $STATUS"
pass "a close request during a dialog asks once it has closed"
