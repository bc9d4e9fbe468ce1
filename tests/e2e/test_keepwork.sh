#!/bin/bash
# The file commands never lose a user's work, checked on the files byte for byte: Save offers the
# model's own file (after a refused load and Ctrl+Z, after New: the folder alone), and asks before
# replacing any other file, Return and Esc answering "Cancel"; the same for the texture list, and a
# preview never takes the name of one there already. A failed load goes on with Return, also at
# start-up, and its "Quit" asks the quit question first. A name beyond ASCII picked from the
# selector's list, or typed, is opened, and the title shows it.
source "$(dirname "$0")/lib.sh"
start_x

# The 8-vertex box, and a model of 2051 vertices that is refused.
box() {
   printf 'vert %s\n' "-2 -2 -2" "2 -2 -2" "2 2 -2" "-2 2 -2" "-2 -2 2" "2 -2 2" "2 2 2" "-2 2 2"
   printf 'poly 4 %s none\nfilling 0\ncolour 0 0.9 0.2 0.2\n' "1 2 3 4" "8 7 6 5" "1 5 6 2" "2 6 7 3" "3 7 8 4" "5 1 4 8"
   printf 'end\n'
}
box >"$WORK/box.3DO"
awk 'BEGIN { for (i = 0; i < 2051; i++) printf "vert %d 0 0\n", i % 10; print "end" }' >"$WORK/big.3DO"
printf 'vert 0 0 0\nvert 1 0 0\nvert 0 1 0\npoly 3 1 2 3 none\nend\n' >"$WORK/other.3DO"
printf 'end\n' >"$WORK/empty.3DO"
mkdir "$WORK/orig"
for f in box big other; do cp "$WORK/$f.3DO" "$WORK/orig/"; done

# unchanged NAME...: each file is byte for byte as it was (orig/NAME.3DO).
unchanged() { for f in "$@"; do cmp -s "$WORK/$f.3DO" "$WORK/orig/$f.3DO" || fail "$f.3DO changed"; done; }
# saved_as FILE SOURCE: FILE holds what the converter writes of SOURCE under the same name (the
# .3DO names its file in its first line, so the reference is made under the name the editor used).
saved_as() {
   local as; as=$(sed -n 's/^Opening model file \(.*\) for writing...$/\1/p' "$WORK/editor.log" | tail -n 1)
   [ "$(basename "$as")" = "$(basename "$1")" ] || fail "the last save went to $as, not $1"
   mv "$1" "$WORK/edited"
   (cd "$WORK" && "$BUILD/vykconv" -q convert "$2" "$as") || fail "the converter failed"
   cmp "$WORK/edited" "$1" || fail "$1 is not the converter's $2"
}
# writes N: waits until the editor has begun N model saves in all, and a moment for the file.
writes() { logged "for writing..." "$1"; sleep 0.8; }
selector_open() { shot "$1"; pixel_near "$1" 255 360 96 96 96; }
title() { xprop -id "$WIN" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
ctrl() { xdotool keydown ctrl; key "$1"; xdotool keyup ctrl; sleep 0.5; }

EDITOR_CWD=$WORK start_editor box.3DO
editor_window
[ "$(title)" = "Vyk - box.3DO" ] || fail "the title is \"$(title)\""
shot start
crop start 2 2 396 383 boxview

# A refused load: Return answers "Resume", and the editor goes on with an empty model.
click 35 425
choose "$WORK/big.3DO"
logged "Error - too many verts!"
sleep 1
shot refused
expect_not_pixel refused 400 300 0 0 0
key Return
sleep 0.8
wait_exit 1; [ "$STATUS" = running ] || fail "Return at the failed-load alert ended the editor"
logged "Verts 0  Polys 0"
# Ctrl+Z: the box is back, and Save offers its own file, which Return replaces without a question.
ctrl z
shot undone
crop undone 2 2 396 383 undoneview
same boxview undoneview || fail "Ctrl+Z did not bring the box back"
click 35 441
wait_pixel saveselector 255 360 96 96 96
key Return
writes 1
grep -q "Asking before replacing" "$WORK/editor.log" && fail "saving the model to its own file asked"
unchanged big other
saved_as "$WORK/box.3DO" orig/box.3DO
cp "$WORK/box.3DO" "$WORK/orig/box.3DO"
pass "after a refused load and Ctrl+Z, Save replaces the model's own file, and only that"

# New: Save offers the folder alone; Return there saves nothing.
click 35 409
sleep 0.8
key o
sleep 0.8
[ "$(title)" = "Vyk - untitled" ] || fail "the title after New is \"$(title)\""
click 35 441
wait_pixel newselector 255 360 96 96 96
key Return
sleep 1
selector_open newreturn && key Escape
sleep 0.8
grep -c "for writing..." "$WORK/editor.log" | grep -qx 1 || fail "Return after New wrote a file"
unchanged box big other
pass "after New, Save offers no file's name"

# Another file that is there: Return and Esc keep it, R replaces it.
n=0
for answer in Return Escape r; do
   click 35 441
   choose "$WORK/other.3DO"
   n=$((n + 1))
   logged "Asking before replacing $WORK/other.3DO" $n
   sleep 0.5
   shot "question_$answer"
   expect_not_pixel "question_$answer" 400 300 0 0 0
   key "$answer"
   sleep 0.8
   if [ "$answer" != r ]; then
      logged "Replace $WORK/other.3DO: no" $n
      unchanged other
   fi
done
logged "Replace $WORK/other.3DO: yes"
writes 2
saved_as "$WORK/other.3DO" empty.3DO
cp "$WORK/other.3DO" "$WORK/orig/"
unchanged box big
pass "Save asks before replacing another file: Return and Esc keep it, R replaces it"

# The texture list: Save List offers the list's own file once it has one, another one asks.
click 530 390
printf 'null\r\n' >"$WORK/pages.LST"
cp "$WORK/pages.LST" "$WORK/pages.orig"
click 730 46
choose "$WORK/pages.LST"
logged "Asking before replacing $WORK/pages.LST"
sleep 0.5
key Return
logged "Replace $WORK/pages.LST: no"
cmp -s "$WORK/pages.LST" "$WORK/pages.orig" || fail "the list was replaced after Return"
click 730 46
choose "$WORK/mine.LST"
logged "Saving list of texture files $WORK/mine.LST"
click 730 46
wait_pixel listselector 255 360 96 96 96
key Return
logged "Saving list of texture files $WORK/mine.LST" 2
grep -c "Asking before replacing $WORK/.*LST" "$WORK/editor.log" | grep -qx 1 || fail "the list's own file asked"
[ "$(tr -d '\r' <"$WORK/mine.LST" | grep -c '^null$')" = 16 ] || fail "the list saved is not 16 pages of null"
cmp -s "$WORK/pages.LST" "$WORK/pages.orig" || fail "another list changed"
pass "Save List asks before replacing another list, not its own"

# A page's Save .TIM: the TIM it came from is its own (saved back as it was), another TIM asks.
halves_tim "$WORK/halves.TIM"
cp "$WORK/halves.TIM" "$WORK/orig/halves.TIM"
printf 'another TIM' >"$WORK/other.TIM"
load_halves
click 700 200
wait_pixel timdialog 300 210 66 66 66
click 492 278
wait_pixel timselector 255 360 96 96 96
key Return
logged "as TIM file $WORK/halves.TIM"
wait_pixel timdialog2 300 210 66 66 66
click 492 278
choose "$WORK/other.TIM"
logged "Asking before replacing $WORK/other.TIM"
sleep 0.5
key Return
logged "Replace $WORK/other.TIM: no"
wait_pixel timdialog3 300 210 66 66 66
click 521 302
sleep 0.5
grep -q "Asking before replacing $WORK/halves.TIM" "$WORK/editor.log" && fail "saving the page's own TIM asked"
cmp -s "$WORK/halves.TIM" "$WORK/orig/halves.TIM" || fail "the page's own TIM is not as it was loaded"
[ "$(cat "$WORK/other.TIM")" = "another TIM" ] || fail "another TIM was replaced"
click 450 390
pass "Save .TIM replaces the page's own TIM, and asks before another"

# Previews: the names the clock gives next are taken, and none of them is replaced.
now=$(( $(date +%s) % 1000 ))
for k in $(seq 0 5); do printf 'taken %d' "$k" >"$WORK/prev$(( (now + k) % 1000 )).pcx"; done
key f
sleep 1
key s
sleep 2.5
key Escape
sleep 1
for k in $(seq 0 5); do
   [ "$(cat "$WORK/prev$(( (now + k) % 1000 )).pcx")" = "taken $k" ] || fail "prev$(( (now + k) % 1000 )).pcx was replaced"
done
[ "$(ls "$WORK"/prev*.pcx | wc -l)" = 7 ] || fail "no new preview beside the six there"
pass "a preview takes a name of its own"
quit_editor

# At start-up: a model that does not load; Return goes on, Quit asks the quit question first.
EDITOR_CWD=$WORK start_editor big.3DO
logged "Error - too many verts!"
sleep 0.5
key Return
sleep 0.8
wait_exit 1; [ "$STATUS" = running ] || fail "Return at the failed-load alert at start-up ended the editor"
click 35 425
choose "$WORK/big.3DO"
logged "Error - too many verts!" 2
sleep 0.8
key q
sleep 0.8
shot quitquestion
expect_not_pixel quitquestion 400 300 0 0 0
key c
sleep 0.8
wait_exit 1; [ "$STATUS" = running ] || fail "Quit and Cancel at the failed-load alert ended the editor"
click 35 425
choose "$WORK/big.3DO"
logged "Error - too many verts!" 3
sleep 0.8
key q
sleep 0.8
key o
wait_exit 10
[ "$STATUS" = 1 ] || fail "exit status after Quit and OK is $STATUS"
unchanged box big other
pass "a failed load goes on with Return, at start-up too; Quit asks first, then ends with status 1"

# Names beyond ASCII: picked from the selector's list and typed into its field, opened, and in the title.
mkdir "$WORK/names"
box >"$WORK/names/Würfel box.3DO"
printf 'vert 0 0 0\nvert 3 0 0\nvert 0 3 0\npoly 3 1 2 3 none\nend\n' >"$WORK/names/Łódź.3DO"
EDITOR_CWD=$WORK/names start_editor
editor_window
click 35 425
wait_pixel names 255 360 96 96 96
# The list: "../", then the two names in order; the second row is "Würfel box.3DO", then "OK".
shot list
click 300 265
sleep 0.3
shot picked
click 350 372
logged "Opening model file $WORK/names/Würfel box.3DO"
logged "Verts 8  Polys 6"
sleep 0.5
[ "$(title)" = "Vyk - Würfel box.3DO" ] || fail "the title is \"$(title)\""
pass "a UTF-8 name picked from the selector's list opens, and the title shows it"
click 35 425
wait_pixel typed 255 360 96 96 96
clear_field 80
type_text "$WORK/names/"
# Each character beyond the keyboard's is a key xdotool maps for it: slowly, so each map holds.
xdotool type --delay 250 "Łódź"
type_text ".3DO"
shot typed
key Return
logged "Opening model file $WORK/names/Łódź.3DO"
logged "Verts 3  Polys 1"
sleep 0.5
[ "$(title)" = "Vyk - Łódź.3DO" ] || fail "the title is \"$(title)\""
pass "a UTF-8 name typed into the selector's field opens"
quit_editor
