#!/bin/bash
# The texture view under a hand: a corner dragged fast, across the others and past the page's edges,
# stays the one grabbed and lands on the texel under the pointer, the page's last texel included;
# "Rev Py" turns the texture corners with the vertices; a radio label clicked in the PSX Texture
# Properties dialog chooses it and Return closes the dialog as "OK"; a BMP page shows its size and
# depth; after "New" no polygon is picked.
source "$(dirname "$0")/lib.sh"
halves_tim "$WORK/halves.TIM"
convert -size 100x50 xc:'rgb(0,255,0)' -type truecolor BMP3:"$WORK/green.bmp"
# The quad of the texture fixture, its texture corners apart: slot 0 (60, 60), 1 (10, 60),
# 2 (10, 10), 3 (60, 10).
cat >"$WORK/texview.3DO" <<'END'
vert 3 -3 0
vert -3 -3 0
vert -3 3 0
vert 3 3 0
poly 4 4 3 2 1 none
filling 2
texture 10
texvert 0 60 60
texvert 1 10 60
texvert 2 10 10
texvert 3 60 10
end
END
start_x
EDITOR_CWD=$WORK start_editor texview.3DO

# The page information's picture line (at y 256 in the window), in grey where there is one.
picline() { count "$1" 682 258 110 8 'r > 80 && r < 120 && g > 80 && g < 120'; }
corner_yellow() { [ "$(count "$1" $((296 + 16 * $2)) 502 8 8 'r > 200 && g > 200 && b < 80')" -gt 0 ]; }

# The TIM into page 10, its own slot; the quad picked in the perspective view.
click 530 390
load_halves
rclick 700 500
move 560 470
wait_pixel picked 420 40 248 0 0
corner_yellow picked 4 || fail "the quad was not picked"
[ "$(picline picked)" = 0 ] || fail "a TIM page shows a picture line"
pass "the quad picked over its page"

# drag X Y X2 Y2 ...: the button down at (X, Y), the pointer in one jump to each next place, a
# pass or two at each (hundreds of pixels a second, or thousands), and up at the last.
drag() {
   move "$1" "$2"
   xdotool mousedown 1
   sleep 0.15
   shift 2
   while [ $# -ge 2 ]; do
      xdotool mousemove "$1" "$2"
      sleep 0.06
      shift 2
   done
   sleep 0.15
   xdotool mouseup 1
   sleep 0.3
}
# Slot 1, drawn at (412, 62), held a while over the perspective view's turn button and brought
# back: the corner where it was, and the button has not turned the model.
crop picked 600 400 200 200 view1
drag 412 62 590 447 590 447 590 447 590 447 590 447 412 62
move 560 470
shot heldover
crop heldover 600 400 200 200 view2
same view1 view2 || fail "a corner dragged over the turn button turned the model"
# Slot 0, drawn at (462, 62): over slot 1, through window 1 and past the page's right edge.
drag 462 62 412 62 300 150 750 100
# Slot 3 to the page's last pixel, in three jumps.
drag 462 12 530 80 600 200 657 257
# Slot 2, pressed a texel off (the nearest corner is grabbed), to the page's first texel.
drag 413 13 402 2
move 560 470
shot dragged
pass "three corners dragged"

save_as "$WORK/dragged.3DO"
tr -d '\r' <"$WORK/dragged.3DO" | grep '^texvert' >"$WORK/got.txt"
printf '%s\n' "texvert 0 255.0 98.0" "texvert 1 10.0 60.0" "texvert 2 0.0 0.0" "texvert 3 255.0 255.0" >"$WORK/want.txt"
diff "$WORK/want.txt" "$WORK/got.txt" >&2 || fail "the corners saved are not where they were dragged"
pass "each corner stayed the one grabbed and landed on the texel under the pointer, 255 included"

# "Rev Py": the vertices the other way round, each with its texture corner.
click 187 425
sleep 0.3
save_as "$WORK/reversed.3DO"
tr -d '\r' <"$WORK/reversed.3DO" | grep -E '^(poly|texvert)' >"$WORK/got.txt"
printf '%s\n' "poly 4 1 2 3 4 none" "texvert 0 255.0 255.0" "texvert 1 0.0 0.0" "texvert 2 10.0 60.0" \
   "texvert 3 255.0 98.0" >"$WORK/want.txt"
diff "$WORK/want.txt" "$WORK/got.txt" >&2 || fail "the texture corners did not turn with the vertices"
pass "Rev Py turned the texture corners with the vertices"

# The dialog from the page information: a click on the label "8-bit" chooses it, and Return
# closes the dialog as "OK" would; then the same for "4-bit", back to where it was.
oks() { grep -c "^t1 = 20$" "$WORK/editor.log"; }
move 560 470
shot before
crop before 702 242 64 8 mode1
dialog_choose() {
   click 700 200
   wait_pixel "dialog$3" 300 210 66 66 66
   click "$1" "$2"
   key Return
   for _ in $(seq 25); do [ "$(oks)" -ge "$3" ] && break; sleep 0.2; done
   [ "$(oks)" = "$3" ] || fail "Return after the radio click: the dialog's OK is logged $(oks) times"
   move 560 470
   sleep 0.5
   shot "closed$3"
   expect_not_pixel "closed$3" 300 210 66 66 66
}
dialog_choose 300 254 1
crop closed1 702 242 64 8 mode2
same mode1 mode2 && fail "the click on the label \"8-bit\" did not choose it"
dialog_choose 300 246 2
crop closed2 702 242 64 8 mode3
same mode2 mode3 && fail "the click on the label \"4-bit\" did not choose it"
same mode1 mode3 || fail "4-bit chosen again does not show as it did"
pass "radio labels chosen by a click, and Return closes the dialog as OK"

# A 100 x 50 BMP over the 8-bit page: 50 units wide, 50 lines, its depth on a line of its own.
crop closed2 682 178 110 24 size1
click 730 70
choose "$WORK/green.bmp"
logged "tex 10 ext is .bmp"
move 560 470
wait_pixel bmp 450 20 0 255 0
crop bmp 682 178 110 24 size2
same size1 size2 && fail "the page information shows the TIM's size over the BMP"
[ "$(picline bmp)" -gt 20 ] || fail "no picture line for the BMP"
pass "the BMP page shows its size and depth"

# "New": the panel and the texture view show no polygon.
corner_yellow bmp 4 || fail "the quad is not picked before New"
[ "$(count bmp 402 2 256 256 'r > 100 && r < 240 && r == g && g == b')" -gt 50 ] || fail "no outline before New"
click 35 409
sleep 0.5
key o
sleep 0.8
move 560 470
shot new
corner_yellow new 1 && fail "the panel still shows a polygon after New"
[ "$(count new 402 2 256 256 'r > 100 && r < 240 && r == g && g == b')" = 0 ] || fail "an outline after New"
pass "after New no polygon is picked"

quit_editor
