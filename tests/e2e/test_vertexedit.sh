#!/bin/bash
# Vertices placed by clicks and Insert, picked with Space, edited in the vertex dialog, mirrored, an arc, saved as .3DO.
source "$(dirname "$0")/lib.sh"
start_x
start_editor

# field X Y: clicks an edit field of a dialog and empties it (the caret goes to the end first).
field() { click "$1" "$2"; xdotool key End; clear_field 12; }
# verts: the vertex lines of a saved .3DO, line ends dropped.
verts() { grep '^vert ' "$1" | tr -d '\r'; }

# Window 1 shows X-Z at 10 pixels a unit, the origin one pixel left of and above (203, 203).
click 223 183      # x 2, z 2
key Insert
click 183 203      # x -2, z 0
key Insert
move 560 470
shot added
# Each vertex is a 3 x 3 ring in its colour (grey 0.5) round its pixel (202 + 10 x, 202 - 10 z).
expect_pixel added 221 182 123 125 123
expect_pixel added 222 182 0 0 0
expect_pixel added 181 202 123 125 123
pass "two vertices placed"

# Space picks the vertex under the cursor: an orange frame round its ring.
click 223 183
key space
move 560 470
shot selected
expect_pixel selected 220 182 255 65 0
expect_not_pixel selected 180 202 255 65 0
pass "vertex 0 selected"

# "Edit Vx": the dialog shows the vertex; x becomes 1.5 and y 3.
click 100 425
wait_pixel editdlg 200 400 255 255 255
expect_pixel editdlg 210 410 0 255 255
pass "vertex dialog open"
field 250 425
type_text 1.5
xdotool key Tab; sleep 0.1; xdotool key End; clear_field 12
type_text 3
shot edited
click 236 481
sleep 0.5
move 560 470
shot afteredit
# Window 1 has it at x 1.5, z 2; window 2 (X-Y) at x 1.5, y 3.
expect_pixel afteredit 215 180 255 65 0
expect_pixel afteredit 615 170 255 65 0
pass "vertex edited through the dialog"

# "Mirror" on "Z Axis": a copy at z -2; the pointer waits over the dialog.
click 263 457
sleep 0.5
shot mirrordlg
click 286 472
sleep 0.5
move 560 470
shot mirrored
expect_pixel mirrored 216 221 123 125 123
expect_pixel mirrored 216 181 123 125 123
expect_not_pixel mirrored 215 180 255 65 0
pass "vertex mirrored, selection cleared"

# "Arc" round the cursor at the origin: radius 2 from 0 to 90 degrees in 2 steps, in window 1's X-Z plane.
click 203 203
click 263 473
sleep 0.5
shot arcdlg
field 330 425; type_text 2
field 330 441; type_text 0
field 330 457; type_text 90
field 314 473; type_text 2
shot arctyped
click 254 496
sleep 0.5
move 560 470
shot arc
# The arc's three vertices: (2, 0, 0), (1.414, 0, 1.414), (0, 0, 2).
expect_pixel arc 221 202 123 125 123
expect_pixel arc 215 188 123 125 123
expect_pixel arc 201 182 123 125 123
pass "arc of three vertices"

# "Del Vx" on the vertex at (-2, 0, 0): the later ones move down a slot.
click 183 203
key space
click 100 441
sleep 0.3
move 560 470
shot deleted
expect_pixel deleted 181 202 0 0 0
expect_pixel deleted 221 202 123 125 123
pass "vertex deleted"

# "Save" through the file selector as .3DO; the file holds exactly the five vertices, in order.
click 35 441
sleep 0.8
shot selector
clear_field
type_text "$WORK/out.3DO"
key Return
sleep 0.8
# Only shaded polygons bring the normals question; should it come, "No thanks" (C).
if [ ! -f "$WORK/out.3DO" ]; then key c; sleep 0.8; fi
move 560 470
shot saved
[ -f "$WORK/out.3DO" ] || fail "no file saved"
printf '%s\n' "vert 1.500 3.000 2.000" "vert 1.500 3.000 -2.000" \
   "vert 2.000 0.000 0.000" "vert 1.414 0.000 1.414" "vert 0.000 0.000 2.000" >"$WORK/want.txt"
# The file holds each number to the bit (the arc's in as many digits as that takes, cos 90
# degrees in floats a hair off zero): to three decimals they are the vertices wanted.
verts "$WORK/out.3DO" | awk '{printf "vert %.3f %.3f %.3f\n", $2, $3, $4}' | sed 's/-0\.000/0.000/g' >"$WORK/got.txt"
diff "$WORK/want.txt" "$WORK/got.txt" >&2 || fail "the saved vertices differ"
grep -q '^poly' "$WORK/out.3DO" && fail "polygons in the saved file"
pass "saved the vertices as .3DO"

# Leave through the quit question.
quit_editor
