#!/bin/bash
# A real PlayStation model whose every polygon is semi-transparent: loaded through the file selector it
# shows in the views; a polygon picked in the perspective view shows its console properties on the panel's
# buttons, and one click turns its semi-transparency off; saved as .TMD and .3DO, both keep that and load
# again. Then a TIM page saved from the PSX Texture Properties dialog, loaded into another page, is the same.
source "$(dirname "$0")/lib.sh"
cp "$SRC/tests/data/tmd/octagon.tmd" "$WORK/"
halves_tim "$WORK/halves.TIM"
start_x
EDITOR_CWD=$WORK start_editor

lit() { count "$1" 600 400 200 200 "r + g + b > 300"; }
# The property buttons: a pressed face is dark blue, a normal one grey, left of their labels.
pressed() { expect_pixel "$1" "$2" "$3" 40 48 88; }
normal() { expect_pixel "$1" "$2" "$3" 192 192 192; }
SEMI_X=2 SEMI_Y=473
# A triangle picked: the panel's corner numbers 1 to 3 in yellow.
picked() { [ "$(count "$1" 312 502 8 8 "r > 200 && g > 200 && b < 60")" -gt 0 ]; }
# pick NAME: a right click on the octahedron's red faces in the perspective view, found in
# screenshot NAME (how far the model turned depends on the machine's pace), until one is picked.
pick() {
   local at
   at=$(convert "$WORK/$1.png" -crop 200x200+600+400 +repage -depth 8 txt:- | tail -n +2 |
      sed -E 's/^([0-9]+),([0-9]+):.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
      awk '$3 > 150 && $4 < 80 && $5 < 80 {n++; x += $1; y += $2} END {if (n) printf "%d %d", 600 + x / n, 400 + y / n}')
   [ -n "$at" ] || fail "no red face in the perspective view"
   set -- $at
   for d in "0 0" "3 0" "-3 0" "0 3" "0 -3" "5 5" "-5 -5" "5 -5" "-5 5"; do
      set -- $at $d
      rclick $(($1 + $3)) $(($2 + $4))
      move 560 470
      shot picked
      picked picked && return 0
   done
   fail "no polygon picked in the perspective view"
}

# face NAME: "turn about X" held a little at a time until the ground plane faces the camera, then Page
# Up likewise until the plane fills most of the perspective window in screenshot NAME (each acts once a
# pass, and how many passes a hold makes depends on the machine's pace).
face() {
   for _ in $(seq 30); do
      move 590 487
      xdotool mousedown 1; sleep 0.1; xdotool mouseup 1
      move 560 470
      shot "$1"
      [ "$(lit "$1")" -gt 1500 ] && break
   done
   for _ in $(seq 20); do
      [ "$(lit "$1")" -gt 15000 ] && return 0
      xdotool keydown Prior; sleep 0.2; xdotool keyup Prior
      sleep 0.3
      shot "$1"
   done
}

# Loaded, every packet is a polygon: the ground plane fills the perspective view, once turned to face it.
click 35 425
choose "$WORK/octagon.tmd"
logged "Verts 16  Polys 10"
logged "1 objects read."
face loaded
n=$(lit loaded)
[ "$n" -gt 15000 ] || fail "the perspective view shows $n lit pixels of the model"
[ "$(count loaded 2 2 396 382 "r > 200 && g > 200 && b > 200")" -gt 300 ] || fail "no outline in edit window 1"
pass "octagon.tmd loaded with its 10 polygons and seen in the perspective view ($n pixels)"

# Nothing picked: the property buttons stand normal. The octahedron's faces lie at the centre.
normal loaded $SEMI_X $SEMI_Y
pick loaded
pressed picked $SEMI_X $SEMI_Y
normal picked 2 489
normal picked 2 505
pass "a picked polygon shows it is semi-transparent, lit and one-sided"

click 35 473
move 560 470
shot toggled
normal toggled $SEMI_X $SEMI_Y
# The perspective view drew it blended over what lies behind; now it is drawn opaque.
crop picked 600 400 200 200 view_semi
crop toggled 600 400 200 200 view_opaque
same view_semi view_opaque && fail "turning semi-transparency off did not change how the view draws the polygon"
pass "its semi-transparency turned off, and the view draws it opaque"

# Saved as .TMD (the normals question answered "No thanks") and as .3DO.
answered() { grep -c "Button no. for normal alert" "$WORK/editor.log"; }
save_with() {
   local before; before=$(answered)
   click 35 441
   wait_pixel saveselector 255 360 96 96 96
   clear_field 60
   type_text "$1"
   key Return
   for _ in $(seq 20); do
      [ "$(answered)" -gt "$before" ] && break
      sleep 0.2
      key c
   done
   for _ in $(seq 25); do [ -f "$1" ] && break; sleep 0.2; done
   sleep 0.5
   [ -f "$1" ] || fail "nothing saved as $1"
}
save_with "$WORK/saved.TMD"
"$BUILD/vykconv" -q info "$WORK/saved.TMD" >"$WORK/info.txt" || fail "the saved TMD does not load"
grep -qx "semi-transparent 9" "$WORK/info.txt" || fail "the saved TMD: $(grep semi "$WORK/info.txt")"
grep -qx "semi-transparent packets 9" "$WORK/info.txt" || fail "the saved TMD's packets"
save_with "$WORK/saved.3DO"
[ "$(grep -c '^!psx semitrans' "$WORK/saved.3DO")" = 9 ] || fail "the saved .3DO has $(grep -c '^!psx semitrans' "$WORK/saved.3DO") semi-transparent polygons"
pass "saved as .TMD and .3DO with nine semi-transparent polygons"

# Each loads again, nine polygons semi-transparent as the reader's log tells, and shows in the view.
semis() { grep -c "$1" "$WORK/editor.log"; }
loads=1
for f in saved.3DO saved.TMD; do
   case $f in
   *.3DO) mark="^psx: semitrans" ;;
   *) mark="f 0  m 32$" ;;
   esac
   before=$(semis "$mark")
   click 35 425
   choose "$WORK/$f"
   logged "Opening model file $WORK/$f"
   loads=$((loads + 1))
   logged "Verts 16  Polys 10" $loads
   [ $(( $(semis "$mark") - before )) = 9 ] || fail "$f loads $(( $(semis "$mark") - before )) semi-transparent polygons"
   face "re-$f"
   n=$(lit "re-$f")
   [ "$n" -gt 15000 ] || fail "$f shows $n lit pixels"
done
pass "both files load again with nine semi-transparent polygons"

# The TIM into page 10, chosen on the strip, then "Save .TIM" from the dialog with the placement it shows.
click 530 390
load_halves
move 560 470
wait_pixel page10 412 22 248 0 0
crop page10 402 2 256 256 image10
click 700 200
wait_pixel dialog 300 210 66 66 66
click 492 278
choose "$WORK/page10.TIM"
for _ in $(seq 25); do [ -f "$WORK/page10.TIM" ] && break; sleep 0.2; done
[ -f "$WORK/page10.TIM" ] || fail "nothing saved from the dialog"
wait_pixel dialog2 300 210 66 66 66
click 521 302
sleep 0.5
cmp "$WORK/page10.TIM" "$WORK/halves.TIM" || fail "the saved TIM is not the one loaded"
pass "\"Save .TIM\" wrote the page as the TIM it came from, and the dialog stayed up"

# Loaded into page 3 as well, it would cover page 10's image: the question comes, and loaded
# where the TIM says (A) it is the same page.
click $((403 + 24 * 3 + 3)) 330
click 730 70
choose "$WORK/page10.TIM"
logged "image_w = 16   image_h = 64" 2
sleep 0.8
shot covers
expect_pixel covers 230 322 96 96 96
key a
sleep 0.8
move 560 470
wait_pixel page3 412 22 248 0 0
crop page3 402 2 256 256 image3
same image10 image3 || fail "page 3 differs from page 10"
pass "the saved TIM loads into another page as the same picture"

quit_editor
