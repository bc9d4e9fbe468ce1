#!/bin/bash
# Undo and redo in the real editor: a triangle made with clicks, Insert and "Add Py", mirrored, the mirror
# taken back with Ctrl+Z (and made again and taken back once more); the saved file holds the triangle alone.
# The counts line marks the unsaved changes and the quit question names them, until the save.
source "$(dirname "$0")/lib.sh"
start_x
start_editor

# same NAME1 NAME2 X Y W H: the two screenshots are alike in the region.
same() {
   convert "$WORK/$1.png" -crop "$5x$6+$3+$4" +repage "$WORK/a.png"
   convert "$WORK/$2.png" -crop "$5x$6+$3+$4" +repage "$WORK/b.png"
   [ "$(compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1)" = 0 ]
}
ring() { expect_pixel "$1" "$2" "$3" 123 125 123; }
# The mark after the counts ("3 Vertices and 1 Polygons *"): yellow right of the text.
marked() { [ "$(count "$1" 210 572 40 16 'r > 200 && g > 200 && b < 80')" -gt 0 ]; }
# The quit question, its answer "&Cancel" (C), and the screenshot NAME of it.
askquit() {
   move 700 550
   key Escape
   sleep 0.5
   wait_pixel "$1" 270 310 96 96 96
   key c
   sleep 0.7
}
# The text of the quit question's box: its three lines.
ALERT="268 272 264 28"

askquit quit0
pass "the quit question with nothing to save"

# A vertex where window 2 (X-Y, 10 pixels a unit, origin clicked at 603, 203) is clicked, selected at once.
vertex() { click "$1" "$2"; key Insert; key space; }
vertex 533 233; vertex 583 233; vertex 563 173
click 187 409   # "Add Py"
move 300 300
shot triangle
ring triangle 531 232
marked triangle || fail "no unsaved mark after the changes"
pass "triangle made, the counts line marks it unsaved"

askquit quit1
same quit0 quit1 $ALERT && fail "the quit question does not change with unsaved changes"
pass "the quit question names the unsaved changes"

# Shift+Space selects all; "Mirror" on "X Axis" copies them to x 7, 2 and 4.
xdotool keydown shift; key space; xdotool keyup shift
click 263 457
sleep 0.5
click 286 432
sleep 0.5
move 300 300
shot mirrored
ring mirrored 671 232
ring mirrored 641 172
pass "mirrored"

key ctrl+z
move 300 300
shot undone
expect_pixel undone 671 232 0 0 0
expect_pixel undone 641 172 0 0 0
ring undone 531 232
pass "Ctrl+Z took the mirror back"

key ctrl+y
move 300 300
shot redone
ring redone 671 232
key ctrl+z
move 300 300
shot undone2
expect_pixel undone2 671 232 0 0 0
pass "Ctrl+Y made it again, Ctrl+Z took it back again"

save_as "$WORK/undo.3DO"
tr -d '\r' <"$WORK/undo.3DO" >"$WORK/undo.txt"
printf '%s\n' "vert -7.000 -3.000 0.000" "vert -2.000 -3.000 0.000" "vert -4.000 3.000 0.000" >"$WORK/want.txt"
grep '^vert ' "$WORK/undo.txt" >"$WORK/got.txt"
diff "$WORK/want.txt" "$WORK/got.txt" >&2 || fail "the saved vertices differ"
[ "$(grep -c '^poly ' "$WORK/undo.txt")" = 1 ] || fail "not one polygon in the file"
grep -q '^poly 3 1 2 3 ' "$WORK/undo.txt" || fail "the polygon is not the triangle"
move 300 300
shot saved
marked saved && fail "the unsaved mark stays after the save"
pass "saved the triangle alone; the mark is gone"

askquit quit2
same quit0 quit2 $ALERT || fail "the quit question still names unsaved changes after the save"
pass "the quit question after the save is the plain reminder"

quit_editor
