#!/bin/bash
# Files that are not what they seem, in the real editor: a texture list naming a FIFO loads the rest
# of the list and the editor goes on (it froze, and the unsaved model was lost); the file selector
# does not list a FIFO; a path longer than the selector's own buffer, which the selector cuts to the
# name of another file, is refused and that file stays as it was; a read-only file is replaced only
# after the question, and stays read-only.
source "$(dirname "$0")/lib.sh"
start_x
cp "$SRC/examples/crate.3DO" "$WORK/crate.3DO"
convert -size 64x64 xc:'rgb(0,255,0)' -type truecolor BMP3:"$WORK/green.bmp"
mkfifo "$WORK/pipe.bmp"
printf '%s\r\n%s\r\n' "$WORK/pipe.bmp" "$WORK/green.bmp" >"$WORK/pipes.LST"

EDITOR_CWD=$WORK start_editor crate.3DO
# An unsaved change first: it must still be there after the list.
move 150 150
key Insert
sleep 0.5
click 530 390
sleep 0.3
click 730 22
choose "$WORK/pipes.LST"
logged "Opening list of texture files: $WORK/pipes.LST"
sleep 1
move 560 470
# Page 1 (the second line) is green in the strip; page 0 stayed black.
wait_pixel listed 430 326 0 255 0
expect_pixel listed 410 326 0 0 0
wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after the list"
pass "a list naming a FIFO loads the rest and the editor goes on"

# The selector on the folder, then again once another FIFO stands there: it lists the same. The
# screenshots are pictures it lists too: the one it waits on has one name, the two compared are kept
# in a folder of their own.
mkdir -p "$WORK/state"
shot selwait
# shot_selector NAME: the selector opened on the folder, its listing shot as NAME, then closed.
shot_selector() {
   click 730 70
   wait_pixel selwait 255 360 96 96 96
   clear_field 120
   type_text "$WORK/"
   sleep 0.5
   move 700 580
   shot "$1"
   mv "$WORK/$1.png" "$WORK/state/"
   key Escape
}
shot_selector selector1
sleep 0.5
mkfifo "$WORK/another.bmp"
shot_selector selector2
sleep 0.5
crop state/selector1 150 150 500 300 list1
crop state/selector2 150 150 500 300 list2
same list1 list2 || fail "the selector lists the FIFO"
pass "the file selector lists no FIFO"

# A model whose path is 1033 characters long, in folders whose names make its first 1023 characters
# the path of another file, old.3DO. "Save" opens the selector on the path, which the selector cuts.
deep=$WORK
while [ ${#deep} -lt 900 ]; do deep="$deep/$(head -c 60 /dev/zero | tr '\0' d)"; done
deep="$deep/$(head -c $((1015 - ${#deep} - 1)) /dev/zero | tr '\0' e)"
mkdir -p "$deep"
[ ${#deep} = 1015 ] || fail "the folder is ${#deep} characters long"
printf 'end\n' >"$deep/old.3DO"
long="$deep/old.3DOabcd.3DO"
cp "$SRC/examples/crate.3DO" "$long"
quit_editor
EDITOR_CWD=$WORK start_editor "$long"
logged "Verts 8  Polys 6"
click 35 441
wait_pixel longselector 255 360 96 96 96
key Return
sleep 1
move 560 470
shot toolong
crop toolong 0 588 600 12 status_toolong
logged "File name of 1023 characters too long: $deep/old.3DO"
[ "$(cat "$deep/old.3DO")" = end ] || fail "the file at the path's first 1023 characters was overwritten"
grep -q "Opening model file $deep/old.3DO for" "$WORK/editor.log" && fail "the cut path was saved"
pass "a path the selector cuts is refused, and the file it would name stays"
quit_editor

# A read-only model: "Save" asks; Cancel keeps it, Replace replaces it, read-only still.
cp "$SRC/examples/crate.3DO" "$WORK/ro.3DO"
chmod 444 "$WORK/ro.3DO"
cp "$WORK/ro.3DO" "$WORK/want.3DO"
EDITOR_CWD=$WORK start_editor ro.3DO
move 150 150
key Insert
for answer in c r; do
   click 35 441
   wait_pixel "roselector_$answer" 255 360 96 96 96
   key Return
   sleep 0.8
   move 700 580
   wait_pixel "readonly_$answer" 400 293 96 96 96
   key "$answer"
   sleep 0.8
done
cmp -s "$WORK/want.3DO" "$WORK/ro.3DO" && fail "Replace did not replace the read-only file"
[ "$(tr -d '\r' <"$WORK/ro.3DO" | grep -c '^vert ')" = 9 ] || fail "the read-only file does not hold the new vertex"
[ "$(stat -c %a "$WORK/ro.3DO")" = 444 ] || fail "the replaced file is not read-only"
grep -c "Opening model file .*ro.3DO for writing" "$WORK/editor.log" | grep -qx 1 || fail "Cancel did not keep the file"
pass "a read-only file is replaced only after the question, and stays read-only"
quit_editor
