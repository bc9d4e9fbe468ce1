#!/bin/bash
# Keys as a user holds them and dialogs as a user answers them: Return means OK and Esc Cancel; Space
# finds the vertex clicked whatever the cursor's third coordinate; the C that answers the quit question
# does not clear the selection too; holding F or Esc past the key repeat changes the view once.
source "$(dirname "$0")/lib.sh"
start_x
cp "$SRC/tests/data/loadsave/tri.3DO" "$WORK/tri.3DO"
EDITOR_CWD=$WORK start_editor tri.3DO
orange() { expect_pixel "$1" "$2" "$3" 255 65 0; }
ring() { expect_pixel "$1" "$2" "$3" 123 125 123; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.5; }

# The triangle (0,0,0) (8,0,0) (0,6,0). The cursor's y goes to 10 with a click in the right
# window (X-Y), far from every vertex; a click in the left window (X-Z) on (8, 0) and Space
# still select vertex 1.
click 603 103
click 283 203
key space
move 560 470
shot picked
orange picked 280 200
pass "Space selects the vertex clicked in the left window"

# "Edit Vx", X typed as 5, Return: the vertex moves to x 5 in both windows.
click 100 425
wait_pixel editdlg 200 400 255 255 255
click 250 425; xdotool key End; clear_field 12
type_text 5
key Return
sleep 0.5
move 560 470
shot returned
ring returned 251 202
orange returned 250 200
orange returned 650 200
expect_not_pixel returned 280 200 255 65 0
pass "Return in the vertex dialog means OK"

# Again, X typed as 2, Esc: nothing changes, and the Esc does not go on to ask about quitting.
click 100 425
wait_pixel editdlg2 200 400 255 255 255
click 250 425; xdotool key End; clear_field 12
type_text 2
key Escape
sleep 0.8
move 560 470
shot escaped
orange escaped 250 200
expect_not_pixel escaped 220 200 255 65 0
expect_pixel escaped 10 590 0 0 0   # no question box over the lower screen either
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after Esc in the dialog"
pass "Esc in the vertex dialog means Cancel"

# Esc asks; C held down well past the question and the key repeat chooses "Cancel" and
# nothing more: the vertex stays selected.
key Escape
sleep 0.6
shot asked
hold c 1.5
move 560 470
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after Cancel"
# Under load the views come back a few passes after the question goes.
wait_pixel answered 250 200 255 65 0
pass "the C that answered the quit question leaves the selection alone"

# F held past the key repeat: one change, into the full-screen view, and it stays there.
hold f 1.5
sleep 0.5
shot fullheld
expect_pixel fullheld 0 0 0 0 0
expect_pixel fullheld 400 0 0 0 0
# Esc held past the key repeat: back to the editor's screen, and no quit question.
hold Escape 1.5
sleep 0.8
move 560 470
shot backheld
expect_pixel backheld 0 0 0 128 255
expect_pixel backheld 400 0 0 128 255
orange backheld 250 200
wait_exit 1; [ "$STATUS" = running ] || fail "holding Esc in the full-screen view ended the editor"
pass "F and Esc held down change the view once"

quit_editor
