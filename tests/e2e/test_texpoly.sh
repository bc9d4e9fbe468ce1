#!/bin/bash
# A textured polygon made from nothing: a TIM through "Load Texture" onto the page chosen on the strip, four
# vertices and "Add Py", the filling stepped to texture, its texture corners dragged on the page, the
# polygon textured in the perspective view, and the .3DO saved with its page and texture corners.
source "$(dirname "$0")/lib.sh"
halves_tim "$WORK/halves.TIM"
start_x
EDITOR_CWD=$WORK start_editor

# Page 10 chosen on the strip, the TIM loaded into it without a question, at its own VRAM place.
click 530 390
click 646 330
click 730 70
choose "$WORK/halves.TIM"
logged "image_w = 16   image_h = 64"
sleep 0.8
move 560 470
wait_pixel loaded 412 22 248 0 0
pass "TIM loaded into page 10"

# Window 2 back to X-Y; four vertices at x, y = -3 and 3, counter-clockwise as the camera sees
# them, each placed and then selected with Space.
click 450 390
for p in "573 233" "633 233" "633 173" "573 173"; do
   set -- $p
   click "$1" "$2"
   key Insert
done
for p in "573 233" "633 233" "633 173" "573 173"; do
   set -- $p
   click "$1" "$2"
   key space
done
click 187 409           # "Add Py": the new polygon is picked, on the current page
click 187 555           # filling: colour grad
click 187 555           # filling: texture
move 560 470
shot made
expect_pixel made 632 202 255 255 255   # its right side in window 2
pass "polygon made and set to texture"

# In the texture view its four corners all sit at (0, 0): each drag from there takes the first
# corner still there (slot order) and leaves it on the texel under the pointer where the button
# comes up, (u, v) = pointer - (402, 2), where texel (0, 0) is drawn. The drag moves in small
# steps, as a hand does.
click 530 390
drag_corner() {
   local x=402 y=2
   move $x $y
   xdotool mousedown 1
   sleep 0.15
   while [ $x != "$1" ] || [ $y != "$2" ]; do
      [ $x -lt "$1" ] && x=$(( x + 4 < $1 ? x + 4 : $1 ))
      [ $y -lt "$2" ] && y=$(( y + 4 < $2 ? y + 4 : $2 ))
      xdotool mousemove $x $y
      sleep 0.04
   done
   sleep 0.15
   xdotool mouseup 1
   sleep 0.3
}
drag_corner 402 65      # slot 0, the bottom-left corner: texel (0, 63)
drag_corner 465 65      # slot 1, bottom right: (63, 63)
drag_corner 465 10      # slot 2, top right: (63, 8)
drag_corner 402 10      # slot 3, top left: (0, 8)
move 560 470
shot dragged
# The outline over the page: its bottom side along row 63 of the texture.
expect_not_pixel dragged 434 65 248 0 0
pass "texture corners dragged"

# The perspective view: the quad shows the texture's rows 8 to 63, red on the left and blue on
# the right (textures are not lit).
wait_pixel textured 690 500 248 0 0
expect_pixel textured 710 500 0 0 248
pass "the polygon is textured in the perspective view"

# Saved as .3DO: filling 2, page 10 and the four texture corners in slot order.
click 35 441
choose "$WORK/tex.3DO"
for _ in $(seq 25); do [ -f "$WORK/tex.3DO" ] && break; sleep 0.2; done
[ -f "$WORK/tex.3DO" ] || fail "nothing saved"
tr -d '\r' <"$WORK/tex.3DO" | grep -A7 '^poly 4 1 2 3 4 none$' >"$WORK/got.txt"
printf '%s\n' "poly 4 1 2 3 4 none" "filling 2" "colour 0 0.500 0.500 0.500" "texture 10" \
   "texvert 0 0.0 63.0" "texvert 1 63.0 63.0" "texvert 2 63.0 8.0" "texvert 3 0.0 8.0" >"$WORK/want.txt"
diff "$WORK/want.txt" "$WORK/got.txt" >&2 || fail "the saved polygon differs"
pass "saved with its page and texture corners"

quit_editor
