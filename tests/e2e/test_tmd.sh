#!/bin/bash
# A real PlayStation model through "Load" and the file selector: it shows in the edit windows and, turned
# towards the camera, in the perspective window; "Save" writes it as .TMD, and the saved file loads again.
source "$(dirname "$0")/lib.sh"
start_x
cp "$SRC/tests/data/tmd/allan.tmd" "$WORK/"
EDITOR_CWD=$WORK start_editor

crop() { convert "$WORK/$1.png" -crop "200x200+600+400" +repage "$WORK/$2.png"; }
# count NAME EXPR: how many pixels of the image satisfy the fx expression.
count() { convert "$WORK/$1.png" -fx "$2 ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:; }
# The model's own colours, whatever the light: its triangles red (FD 18 0A), its quad blue (14 34 F4).
reddish="r > 0.15 && r > 3 * b && r > 3 * g"
bluish="b > 0.15 && b > 2 * r && b > 2 * g"
white() { expect_pixel "$1" "$2" "$3" 255 255 255; }
black() { expect_pixel "$1" "$2" "$3" 0 0 0; }

# load PATH: "Load", the path typed into the selector, and the load seen in the log.
loads=0
load() {
   click 35 425
   wait_pixel selector 255 360 96 96 96
   clear_field 60
   type_text "$1"
   key Return
   loads=$((loads + 1))
   for _ in $(seq 25); do
      [ "$(grep -c "Verts 8  Polys 3" "$WORK/editor.log")" -ge "$loads" ] && break
      sleep 0.2
   done
   [ "$(grep -c "Verts 8  Polys 3" "$WORK/editor.log")" -ge "$loads" ] || fail "$1 did not load"
   sleep 0.5
   move 560 470
}

# The edit windows: the model's outline in X-Z (x -5..5, z -5..10.6) and its two levels in X-Y.
expect_outline() {
   white "$1" 202 95
   white "$1" 202 252
   white "$1" 152 150
   white "$1" 252 150
   white "$1" 170 195
   black "$1" 170 196
   black "$1" 180 120
   white "$1" 600 172
   white "$1" 600 202
   black "$1" 600 188
}

load "$WORK/allan.tmd"
shot loaded
grep -q "ID match for TMD" "$WORK/editor.log" || fail "the TMD reader did not read it"
expect_outline loaded
pass "TMD loaded through the file selector and shown in the edit windows"

# turn_until NAME TEST: holds "turn about X" a pass at a time, the perspective window cropped
# from screenshot NAME into "view", until the shell command TEST holds (20 turns at most).
turn_until() {
   move 590 487
   for _ in $(seq 20); do
      xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.2
      move 560 470
      shot "$1"
      crop "$1" view
      eval "$2" && break
      move 590 487
   done
}

# Its polygons lie flat, edge-on to the start-up camera: hold "turn about X" until they face it.
turn_until turned '[ "$(count view "$reddish")" -gt 400 ] && [ "$(count view "$bluish")" -gt 200 ]'
red=$(count view "$reddish")
blue=$(count view "$bluish")
[ "$red" -gt 400 ] || fail "the perspective window shows $red pixels of the red triangles"
[ "$blue" -gt 200 ] || fail "the perspective window shows $blue pixels of the blue quad"
expect_pixel turned 605 405 0 0 0
pass "the model in the perspective window ($red red and $blue blue pixels)"

# "Save" as .TMD, computing normals when asked; the file is the converter's.
save_shaded "$WORK/saved.TMD"
"$BUILD/vykconv" -q --normals convert "$WORK/allan.tmd" "$WORK/reference.TMD" || fail "the converter failed"
cmp "$WORK/saved.TMD" "$WORK/reference.TMD" || fail "the saved file differs from the converter's"
[ "$(head -c 4 "$WORK/saved.TMD" | od -An -tx1 | tr -d ' ')" = 41000000 ] || fail "the saved file is no TMD"
pass "model saved as .TMD"

# The saved file loads back to the same picture in the edit windows.
load "$WORK/saved.TMD"
shot reloaded
expect_outline reloaded
grep -qx "Opening model file $WORK/saved.TMD" "$WORK/editor.log" || fail "the saved file was not read"
pass "the saved TMD loads again"

# A model past the edit windows' 20 units (octagon.tmd reaches 70): it keeps its coordinates, the
# windows zoom out to show it whole, and loaded and saved unchanged it is its file again.
cp "$SRC/tests/data/tmd/octagon.tmd" "$WORK/"
click 35 425
choose "$WORK/octagon.tmd"
logged "Verts 16  Polys 10"
sleep 0.5
move 560 470
shot large
grep -q "Model too big" "$WORK/editor.log" && fail "the model was resized"
convert "$WORK/large.png" -crop "396x396+2+2" +repage "$WORK/largeleft.png"
outline=$(count largeleft "r > 0.8 && g > 0.8 && b > 0.8")
[ "$outline" -gt 40 ] || fail "the left window shows $outline white pixels of the outline"
# The perspective window shows it, turned to face the camera: five times its reach away, it lies
# beyond the far plane a model shrunk to 20 units had.
turn_until largeturned '[ "$(count view "r + g + b > 0.25")" -gt 2000 ]'
seen=$(count view "r + g + b > 0.25")
[ "$seen" -gt 2000 ] || fail "the perspective window shows $seen pixels of the model"
click 35 441
wait_pixel saveselector 255 360 96 96 96
clear_field 60
type_text "$WORK/octagon-saved.TMD"
key Return
for _ in $(seq 20); do grep -q "Button no. for normal alert: 2" "$WORK/editor.log" && break; key c; done
for _ in $(seq 25); do [ -f "$WORK/octagon-saved.TMD" ] && break; sleep 0.2; done
sleep 0.5
cmp "$WORK/octagon.tmd" "$WORK/octagon-saved.TMD" || fail "the saved file differs from the one loaded"
pass "a large TMD keeps its coordinates, the views fit it ($outline outline pixels, $seen in perspective) and it saves as it was"

quit_editor
