#!/bin/bash
# Polygons made from clicked vertices, picked in the perspective view, given a filling and a corner
# colour, reversed and deleted; the .3DO saved through the file selector holds what is left.
source "$(dirname "$0")/lib.sh"
start_x
start_editor

lit() { [ "$(count "$1" "$2" "$3" 1 1 'r+g+b > 60')" = 1 ] || fail "pixel ($2, $3) of $1 is ($(pixel "$1" "$2" "$3")), expected a lit one"; }
dark() { expect_pixel "$1" "$2" "$3" 0 0 0; }
white() { expect_pixel "$1" "$2" "$3" 255 255 255; }
# The corner number k of the property panel is yellow (a corner of the selected polygon) or grey.
corner_yellow() { [ "$(count "$1" $((296 + 16 * $2)) 502 8 8 'r > 200 && g > 200 && b < 80')" -gt 0 ]; }

# A vertex where window 2 (X-Y, 10 pixels a unit, origin clicked at 603, 203) is clicked, selected at once.
vertex() { click "$1" "$2"; key Insert; key space; }

# A triangle (-7,-3) (-2,-3) (-4,3) and a square (1,-3) (6,-3) (6,3) (1,3), both counter-clockwise
# seen from the camera, which looks along +Z.
vertex 533 233; vertex 583 233; vertex 563 173
click 187 409   # "Add Py"
vertex 613 233; vertex 663 233; vertex 663 173; vertex 613 173
click 187 409
move 300 300    # the pointer off the places looked at
shot added
# Outlines in window 2, and both along z = 0 in window 1 (X-Z).
white added 557 232
white added 637 232
white added 612 202
white added 662 202
dark added 637 202
white added 157 202
white added 237 202
# Filled in the perspective view (its centres, measured: triangle (644, 510), square (742, 500)).
lit added 640 520
lit added 742 490
lit added 722 480
dark added 700 500
dark added 742 460
corner_yellow added 4 || fail "the new square is not the selected polygon"
pass "two polygons added and drawn"

# A right click on the triangle's centre picks it, then one on the square's.
rclick 644 510
move 300 300
shot picktri
corner_yellow picktri 3 || fail "the triangle was not picked"
corner_yellow picktri 4 && fail "the triangle shows a fourth corner"
rclick 742 500
move 300 300
shot picksquare
corner_yellow picksquare 4 || fail "the square was not picked"
pass "picked in the perspective view"

# The filling button: "solid" becomes "colour grad", which reaches past x 230.
[ "$(count picksquare 230 548 42 12 'r > 200 && g > 200 && b > 200')" = 0 ] || fail "a long filling label before the step"
click 187 555
move 300 300
shot filling
[ "$(count filling 230 548 42 12 'r > 200 && g > 200 && b > 200')" -gt 0 ] || fail "the filling label did not change"
pass "filling stepped"

# The edit colour to red with the sliders, then into the first corner's swatch.
click 485 432
click 505 559
click 525 559
click 315 540
move 300 300
shot swatch
expect_pixel swatch 315 540 255 0 0
expect_pixel swatch 555 500 255 0 0
lit swatch 742 490
pass "corner colour set"

# "Rev Py": the square turns its back on the camera and is no longer drawn; the triangle stays.
click 187 425
move 300 300
shot reversed
dark reversed 742 490
dark reversed 722 480
lit reversed 640 520
white reversed 637 232
pass "square reversed"

# Pick the triangle and delete it: the square moves into its slot.
rclick 644 510
click 187 441
move 300 300
shot deleted
dark deleted 557 232
white deleted 637 232
dark deleted 640 520
corner_yellow deleted 1 && fail "the panel still shows a polygon"
pass "triangle deleted"

save_as "$WORK/polys.3DO"
tr -d '\r' <"$WORK/polys.3DO" >"$WORK/polys.txt"
[ "$(grep -c '^vert ' "$WORK/polys.txt")" = 7 ] || fail "the vertices did not all stay"
[ "$(grep -c '^poly ' "$WORK/polys.txt")" = 1 ] || fail "not one polygon in the file"
# The square reversed (1-based vertex numbers), its filling, and the corner colours turned with their
# vertices: the red of the first corner's vertex (4) is the last corner's now.
grep -A 6 '^poly ' "$WORK/polys.txt" >"$WORK/poly.txt"
cat >"$WORK/expected.txt" <<'END'
poly 4 7 6 5 4 none
filling 1
colour 0 0.500 0.500 0.500
colour 1 0.600 0.600 0.600
colour 2 0.500 0.500 0.500
colour 3 0.400 0.400 0.400
colour 4 0.9921875 0.000 0.000
END
diff "$WORK/expected.txt" "$WORK/poly.txt" || fail "the saved polygon differs"
pass "saved as .3DO"

quit_editor
