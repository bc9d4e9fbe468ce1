#!/bin/bash
# The console view in the real editor: its button and P switch the perspective view to it, windowed and full
# screen; there it shows what only the console draws (a dither pattern, a texture bent along a quad's
# diagonal, a polygon hidden by the ordering table), the editor's view none of it; S saves its picture at the
# console's resolution, never over an older one; the settings dialog turns the dither off.
source "$(dirname "$0")/lib.sh"

halves_tim "$WORK/halves.TIM"
cp "$SRC/tests/data/console/faults.3DO" "$WORK/"
printf 'null\nnull\nnull\nnull\nnull\nnull\nnull\nnull\nnull\nnull\nhalves.TIM\nnull\nnull\nnull\nnull\nnull\n' >"$WORK/faults.LST"

start_x
EDITOR_CWD=$WORK start_editor faults.3DO faults.LST
# The TIM's placement question: its own page, 10.
logged "image_w = 16   image_h = 64"
sleep 0.5
key Return
sleep 0.8

# colours NAME X Y W H: the distinct colours of the region, one "r g b" a line.
colours() {
   convert "$WORK/$1.png" -crop "$4x$5+$2+$3" -depth 8 txt:- | tail -n +2 |
      sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | sort -u
}
# reds NAME X Y W H: how many pixels of the region are red.
reds() { count "$1" "$2" "$3" "$4" "$5" 'r > 200 && g < 60 && b < 60'; }

# dithered NAME X Y: whether the 16 x 16 pixels at (X, Y) of the full screen, in whole 2 x 2
# console pixels, hold two colours or more in the 4 x 4 pattern of the console's dither: each
# console pixel the colour of the one 4 further right and 4 further down.
dithered() {
   convert "$WORK/$1.png" -crop "16x16+$2+$3" +repage -depth 8 txt:- | tail -n +2 |
      sed -E 's/^([0-9]+),([0-9]+):.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3,\4,\5/' |
      awk '{c[$1 " " $2] = $3; seen[$3] = 1}
           END {
              for (y = 0; y < 16; y++) for (x = 0; x < 16; x++) {
                 if (c[x " " y] != c[(x - x % 2) " " (y - y % 2)]) exit 1
                 if (c[x " " y] != c[((x + 8) % 16) " " y] || c[x " " y] != c[x " " ((y + 8) % 16)]) exit 1
              }
              n = 0; for (k in seen) n++
              exit n < 2
           }'
}

# bend NAME Y: how far the red-to-blue edge on row Y lies from the middle of the textured
# trapezoid's row, in pixels (the row's first to last lit pixel between x 340 and 455).
bend() {
   convert "$WORK/$1.png" -crop "115x1+340+$2" -depth 8 txt:- | tail -n +2 |
      sed -E 's/^([0-9]+),.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4/' |
      awk '$2 + $3 + $4 > 100 { if (first == "") first = $1; last = $1 }
           $2 > 200 && $4 < 60 { red = $1 }
           END { d = red + 0.5 - (first + last) / 2; printf "%d\n", (d < 0 ? -d : d) + 0.5 }'
}

# settle NAME TEST ARGS...: takes screenshot NAME until TEST ARGS passes (a switch or a frame
# that takes its time on a busy machine); fails when it never does.
settle() {
   local name=$1; shift
   for _ in $(seq 25); do
      shot "$name"
      "$@" 2>/dev/null && return 0
      sleep 0.2
   done
   return 1
}
no_reds() { [ "$(reds "$@")" = 0 ]; }
# plain NAME X Y: the 16 x 16 pixels at (X, Y) are one colour, not black.
plain() { local c; c=$(colours "$1" "$2" "$3" 16 16); [ "$(wc -l <<<"$c")" = 1 ] && [ "$c" != "0 0 0" ]; }

# The editor's view in the window: the small red square stands in front of the blue wall.
move 560 470
shot editor
n=$(reds editor 730 470 40 40)
[ "$n" -gt 3 ] || fail "the editor's view lacks the red square in front of the wall ($n red pixels)"
pass "the editor's view in the window"

# The button: the console view in the window, the button pressed; the red square is gone
# behind the wall it stands in front of, as its mean depth is the greater.
click 590 562
move 560 470
settle console no_reds console 730 470 40 40 || fail "the console view shows the red square"
crop editor 582 556 17 12 b_off; crop console 582 556 17 12 b_on
same b_off b_on && fail "the button does not show pressed"
pass "the button shows the console view in the window"

# Full screen stays in the console view: its 320 x 240 at 2 x 2, at (80, 60); the grey square,
# gouraud-shaded, is dithered. (The pointer waits in a corner, off the picture.)
move 799 599
key f
settle full dithered full 290 284 || fail "no dither pattern on the grey square: $(colours full 290 284 16 16 | tr '\n' ' ')"
convert "$WORK/full.png" -crop 400x12+0+588 +repage -fill black +opaque "rgb(255,255,0)" -fill white \
   -opaque "rgb(255,255,0)" -format "%[fx:round(mean*w*h)]" info: >"$WORK/yellow"
[ "$(cat "$WORK/yellow")" -gt 50 ] || fail "no hint line"
# The trapezoid's two triangles: the red half meets the blue along a bent line, far from the
# middle of its row half way down.
b=$(bend full 302)
[ "$b" -ge 10 ] || fail "the texture's edge is $b pixels from the middle of the row: no affine bend"
n=$(reds full 470 260 80 80)
[ "$n" = 0 ] || fail "the full-screen console view shows the red square ($n red pixels)"
pass "full screen: dither, affine bend, sorting fault"

# P: the editor's view full screen, none of the three.
key p
settle fulleditor plain fulleditor 270 290 || fail "the editor's grey square is not one colour"
n=$(reds fulleditor 500 200 200 200)
[ "$n" -gt 20 ] || fail "the editor's full-screen view lacks the red square ($n red pixels)"
b=$(bend fulleditor 302)
[ "$b" -le 3 ] || fail "the editor's texture edge is $b pixels from the middle of the row"
pass "P: the editor's view full screen"

# P again and S: the console's own picture, 320 x 240, as "prev<n>.png"; the names the next
# seconds give are taken by older files, which stay as they were.
key p
settle fullagain dithered fullagain 290 284 || fail "P did not switch back to the console view"
now=$(date +%s)
for t in $(seq "$now" $((now + 30))); do echo "old $((t % 1000))" >"$WORK/prev$((t % 1000)).png"; done
key s
# new_previews: the pictures that are not the old files.
new_previews() {
   for f in "$WORK"/prev*.png; do
      n=$(basename "$f" .png); n=${n#prev}
      [ "$(cat "$f")" = "old $n" ] || echo "$f"
   done
}
for _ in $(seq 25); do [ -n "$(new_previews)" ] && break; sleep 0.2; done
[ "$(new_previews | wc -l)" -le 1 ] || fail "two new previews"
png=$(new_previews)
# The view says so for a second and takes no key meanwhile; then its next frame covers the message.
whites() { count "$1" 280 16 280 12 'r > 200 && g > 200 && b > 200'; }
has_white() { [ "$(whites "$1")" -gt 0 ]; }
no_white() { [ "$(whites "$1")" = 0 ]; }
settle saying has_white saying || fail "no message of the save"
settle said no_white said || fail "the save's message stays"
[ -n "$png" ] || fail "no preview picture"
[ "$(identify -format "%wx%h" "$png")" = 320x240 ] || fail "the preview is $(identify -format "%wx%h" "$png")"
# Pixel for pixel the frame the full screen magnifies.
convert "$png" -scale 200% "$WORK/big.png"
crop full 80 60 640 480 framed
# Give or take the rounding of 15-bit colours to the 16-bit screen.
[ "$(compare -metric AE -fuzz 3% "$WORK/big.png" "$WORK/framed.png" null: 2>&1)" = 0 ] || fail "the preview is not the console's frame"
pass "S saves the console picture as $(basename "$png")"

# Esc: back in the window, the console view still on; a right click on the button opens the
# settings, where the dither is turned off.
key Escape
move 560 470
settle back pixel_near back 0 0 0 128 255 || fail "Esc did not go back to the editor's screen"
n=$(reds back 730 470 40 40)
[ "$n" = 0 ] || fail "the console view is off after the full screen"
rclick 590 562
wait_pixel settings 590 350 66 65 66
click 300 304
click 462 325
sleep 0.5
move 799 599
key f
settle nodither plain nodither 290 284 || fail "the grey square is still dithered with the dither off"
key Escape
settle left pixel_near left 0 0 0 128 255 || fail "Esc did not leave the full-screen view"
pass "the settings dialog turns the dither off"

quit_editor
