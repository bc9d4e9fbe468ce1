#!/bin/bash
# A glTF of today's tools through "Load" and the real file selector: the model library reads it in its
# child process, it stands upright in the edit windows and shows its picture the right way round in the
# perspective window, the picture is on a texture page and in the thumbnail strip, and "Save" writes the
# model as .TMD. Loading that frees the page the import filled for the model it replaces, and Ctrl+Z
# brings back the model and its page together.
source "$(dirname "$0")/lib.sh"
start_x
for f in quadrants.gltf quadrants.png axes.gltf; do cp "$SRC/tests/data/assimp/$f" "$WORK/"; done
EDITOR_CWD=$WORK start_editor

white() { expect_pixel "$1" "$2" "$3" 255 255 255; }
black() { expect_pixel "$1" "$2" "$3" 0 0 0; }
# The perspective window's middle, 200 x 200 from (600, 400).
crop() { convert "$WORK/$1.png" -crop "200x200+600+400" +repage "$WORK/$2.png"; }
# count NAME EXPR: how many pixels of the image satisfy the fx expression.
count() { convert "$WORK/$1.png" -fx "$2 ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:; }

# load PATH VERTS POLYS: "Load", the path typed into the selector, and the load seen in the log.
load() {
   local before; before=$(grep -c "Verts $2  Polys $3" "$WORK/editor.log")
   click 35 425
   wait_pixel selector 255 360 96 96 96
   clear_field 60
   type_text "$1"
   key Return
   for _ in $(seq 25); do
      [ "$(grep -c "Verts $2  Polys $3" "$WORK/editor.log")" -gt "$before" ] && break
      sleep 0.2
   done
   [ "$(grep -c "Verts $2  Polys $3" "$WORK/editor.log")" -gt "$before" ] || fail "$1 did not load"
   sleep 0.5
   move 560 470
}

# The triangle 2 to the right and 3 up: its right angle at the origin of the X-Y window (602, 202), its
# top 30 pixels up, not down, and its other corner 20 to the right, not left.
load "$WORK/axes.gltf" 3 1
shot axes
grep -q "Library read 1 meshes" "$WORK/editor.log" || fail "the model library did not read it"
white axes 617 202
white axes 602 180
white axes 611 185
black axes 606 196
black axes 618 180
black axes 592 185
black axes 602 215
pass "glTF loaded through the file selector stands upright in the X-Y window"

# The square facing the camera, its two triangles one quad: its picture's four colours in their corners
# of the perspective window.
load "$WORK/quadrants.gltf" 4 1
shot square
crop square view
red=$(count view "r > 0.8 && g < 0.2 && b < 0.2")
green=$(count view "g > 0.8 && r < 0.2 && b < 0.2")
blue=$(count view "b > 0.8 && r < 0.2 && g < 0.2")
[ "$red" -gt 1000 ] && [ "$green" -gt 1000 ] && [ "$blue" -gt 1000 ] || fail "the picture is not on the square ($red red, $green green, $blue blue pixels)"
expect_pixel square 680 480 255 0 0
expect_pixel square 715 480 0 255 0
expect_pixel square 680 520 0 0 255
white square 715 520
grep -q "Texture $WORK/quadrants.png loaded into page 0." "$WORK/editor.log" || fail "the picture went to no page"
pass "the textured square in the perspective window, its picture the right way round"

# The texture view: the page holds the 64 x 32 picture at its own size in its corner (4-bit, its
# four colours), the rest clear; the strip its thumbnail in slot 0.
click 530 390
sleep 0.5
shot tex
expect_pixel tex 410 10 255 0 0
expect_pixel tex 450 10 0 255 0
expect_pixel tex 410 26 0 0 255
white tex 450 26
black tex 470 10
black tex 410 40
expect_pixel tex 403 322 255 0 0
expect_pixel tex 406 322 0 255 0
black tex 420 340
pass "the picture on texture page 0 and in the thumbnail strip"
click 450 390

# "Save" as .TMD, computing normals when asked; the file is the converter's. Its page is offered as a
# TIM beside it with the list: "Save" writes them, as the converter does.
save_shaded "$WORK/square.TMD"
logged "Asking to save 1 texture page beside"
for _ in $(seq 20); do
   grep -q "Texture pages beside the model: yes" "$WORK/editor.log" && break
   key s
done
for _ in $(seq 25); do [ -f "$WORK/square.LST" ] && break; sleep 0.2; done
"$BUILD/vykconv" -q --normals convert "$WORK/quadrants.gltf" "$WORK/reference.TMD" || fail "the converter failed"
cmp "$WORK/square.TMD" "$WORK/reference.TMD" || fail "the saved file differs from the converter's"
cmp "$WORK/square_p0.TIM" "$WORK/reference_p0.TIM" || fail "the saved page differs from the converter's"
[ "$(head -c 14 "$WORK/square.LST")" = "$(printf 'square_p0.TIM\r')" ] || fail "the list does not name the page"
"$BUILD/vykconv" -q info "$WORK/square.TMD" | grep -q "flat quad textured 1" || fail "the saved TMD has no textured quad"
"$BUILD/vykconv" -q vram "$WORK/square.LST" "$WORK/square_vram.png" >/dev/null || fail "the page's VRAM has problems"
pass "model saved as .TMD with its texture page as a TIM and the list"

# The TMD loads again; the page the import filled went with the imported model, so its polygons
# find a blank page (its texels clear: nothing is drawn), and the strip's slot 0 is empty.
load "$WORK/square.TMD" 4 1
logged "Texture page 0 freed"
click 530 390
sleep 0.5
shot reloaded
black reloaded 410 10
black reloaded 403 322
black reloaded 680 480
pass "the saved TMD loads again, and the page the import filled is free"
# Ctrl+Z: the imported model and its picture on page 0, in one step.
xdotool keydown ctrl; key z; xdotool keyup ctrl
sleep 0.8
move 560 470
shot undone
expect_pixel undone 410 10 255 0 0
expect_pixel undone 403 322 255 0 0
expect_pixel undone 680 480 255 0 0
click 450 390
pass "Ctrl+Z brings back the imported model with its page"
# Ctrl+Y: the TMD again, as loaded, with nothing unsaved.
xdotool keydown ctrl; key y; xdotool keyup ctrl
sleep 0.8

# A model over the console's limits: the question in its numbers, answered OK, and the model comes in
# simplified, textured and whole.
DUCK=/usr/share/assimp/models/Collada/duck_triangulate.dae
if [ -f "$DUCK" ]; then
   click 35 425
   choose "$DUCK"
   logged "Simplified from 3693 polygons"
   for _ in $(seq 20); do
      grep -q "Verts 1058  Polys 1972" "$WORK/editor.log" && break
      key o
      sleep 0.3
   done
   logged "Verts 1058  Polys 1972"
   sleep 0.5
   move 560 470
   # Full screen, where the polygons show past their corner dots.
   key f
   sleep 1
   shot duck
   key Escape
   sleep 0.5
   yellow=$(count duck "r > 0.6 && g > 0.5 && b < 0.35")
   [ "$yellow" -gt 2000 ] || fail "no yellow duck in the full-screen view ($yellow yellow pixels)"
   pass "a model of 4212 triangles asked about and simplified to 1972 polygons, its picture on it"
else
   echo "SKIP: $DUCK absent (assimp-testmodels): no model over the limits to load"
fi

# A long load shows its stage on the status line, and Esc stops it: the model stays as it was, and the
# Esc asks nothing more.
move 560 470
awk 'BEGIN { n = 700; for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "v %d %g %d\n", i, sin(i / 9.0) * cos(j / 7.0), j;
             for (j = 0; j < n; j++) for (i = 0; i < n; i++) { a = j * (n + 1) + i + 1; printf "f %d %d %d\nf %d %d %d\n", a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 } }' >"$WORK/big.obj"
shot before
click 35 425
choose "$WORK/big.obj"
sleep 1.5
shot reading
# part NAME X Y W H OUT: a region of a screenshot.
part() { convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage "$WORK/$6.png"; }
part before 0 588 600 12 statusbefore
part reading 0 588 600 12 statusreading
same statusbefore statusreading && fail "the status line does not show the load going on"
key Escape
logged "Model library's reader stopped by the user."
sleep 0.5
move 560 470
shot stopped
part before 0 0 800 588 viewsbefore
part stopped 0 0 800 588 viewsstopped
same viewsbefore viewsstopped || fail "the stopped load changed the screen above the status line"
load "$WORK/axes.gltf" 3 1
pass "a long load shown on the status line and stopped with Esc, the editor still answering"

quit_editor
