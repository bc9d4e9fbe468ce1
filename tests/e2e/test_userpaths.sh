#!/bin/bash
# Paths as a user gives them: a model from the command line says what it loaded as "Load" does; a
# lower-case extension is saved and saved again under the one name; folders deeper than 80 characters
# load and save through the file selector; a path longer than the path buffer on the command line
# is refused on the status line, and nothing is opened.
source "$(dirname "$0")/lib.sh"
start_x
cp "$SRC/tests/data/loadsave/tri.3DO" "$WORK/tri.3do"
EDITOR_CWD=$WORK start_editor tri.3do
move 560 470
shot cmdline
crop() { convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage "$WORK/$6.png"; }
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]; }
crop cmdline 0 588 600 12 status_cmdline
expect_pixel cmdline 650 202 255 255 255
grep -q "Verts 3  Polys 1" "$WORK/editor.log" || fail "the command-line load left no counts in the log"
# The model the editor starts on is where undo starts: Ctrl+Z takes nothing back.
key ctrl+z
move 560 470
shot undone
expect_pixel undone 650 202 255 255 255

# select_file PATH: types PATH into the open file selector and confirms it.
select_file() {
   wait_pixel selector 255 360 96 96 96
   clear_field 300
   type_text "$1"
   key Return
   sleep 0.8
}

# "Load" the same model: the status line reads exactly as it did after the command-line load.
click 35 425
select_file "$WORK/tri.3do"
move 560 470
shot loaded
crop loaded 0 588 600 12 status_load
same status_cmdline status_load || fail "the command-line load's status line differs from Load's"
pass "a model from the command line says what it loaded"

# Save as "low.3do": the file is made under that name, its header names it, and a second
# "Save", confirmed as the selector opens on the same path, goes over the same file.
click 35 441
select_file "$WORK/low.3do"
[ -f "$WORK/low.3do" ] || fail "low.3do was not saved"
head -n 1 "$WORK/low.3do" | tr -d '\r' | grep -qx "! .3do 3D model (ver 3) filename $WORK/low.3do" ||
   fail "the header does not name the file as given: $(head -n 1 "$WORK/low.3do")"
click 35 441
wait_pixel selector2 255 360 96 96 96
key Return
sleep 0.8
n=$(ls "$WORK" | grep -ci '^low\.3do$')
[ "$n" = 1 ] || fail "$n files named low.3do in some case: $(ls "$WORK")"
pass "a lower-case extension is saved and saved again under its own name"

# A folder 200 characters deep: the model loads from it and saves into it.
deep="$WORK"
while [ ${#deep} -lt 200 ]; do deep="$deep/a_folder_with_a_long_name"; done
mkdir -p "$deep"
cp "$SRC/tests/data/loadsave/quad.3DO" "$deep/quad.3DO"
click 35 425
select_file "$deep/quad.3DO"
for _ in $(seq 25); do grep -q "Verts 4  Polys 1" "$WORK/editor.log" && break; sleep 0.2; done
grep -q "Verts 4  Polys 1" "$WORK/editor.log" || fail "the model in the deep folder did not load"
move 560 470
shot deeploaded
expect_pixel deeploaded 590 242 255 255 255
click 35 441
select_file "$deep/saved.3DO"
for _ in $(seq 25); do [ -f "$deep/saved.3DO" ] && break; sleep 0.2; done
[ -f "$deep/saved.3DO" ] || fail "nothing saved in the deep folder"
grep -q '^poly 4 ' "$deep/saved.3DO" || fail "the saved file in the deep folder lacks the quad"
pass "a folder ${#deep} characters deep loads and saves"
quit_editor

# The same status line as a path too long for "Load": what "Ready." would have been is replaced.
EDITOR_CWD=$WORK start_editor
move 560 470
shot ready
crop ready 0 588 600 12 status_ready
quit_editor
long=$WORK/$(head -c 5000 /dev/zero | tr '\0' a).3DO
EDITOR_CWD=$WORK start_editor "$long"
move 560 470
shot toolong
crop toolong 0 588 600 12 status_toolong
same status_ready status_toolong && fail "the status line does not say the path is too long"
grep -q "Opening model file" "$WORK/editor.log" && fail "a path too long for the buffer was opened"
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after the long path"
pass "a command-line path longer than the path buffer is refused"
quit_editor
