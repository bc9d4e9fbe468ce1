# Shared helpers for the end-to-end tests: a private X server, the real editor, real input events.
# Usage in a test: source lib.sh; start_x; start_editor [args]; ...; the EXIT trap cleans up.
set -u

VYK=$(realpath "${1:?path of the vyk binary}")
BUILD=$(realpath "${2:?build directory}")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
WORK=$(mktemp -d /tmp/vyk-e2e.XXXXXX)
XPID=""
EPID=""
# The editor's recovery copies go in a state folder of the test's own, never the user's.
export XDG_STATE_HOME=$WORK/state

fail() { echo "FAIL: $*"; [ -f "$WORK/editor.log" ] && tail -n 20 "$WORK/editor.log"; exit 1; }
pass() { echo "PASS: $*"; }

# The editor goes first and hard: one told to stop after its X server has gone
# can hang in the library's exit handling instead of ending.
# A test that mounts file systems of its own lists them in MOUNTS, to be unmounted.
MOUNTS=""
cleanup() {
   [ -n "$EPID" ] && kill -9 "$EPID" 2>/dev/null
   [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
   wait 2>/dev/null
   for m in $MOUNTS; do umount "$m" 2>/dev/null; done
   if [ -n "${KEEP_E2E:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# A display of our own: the X server takes the first free number itself and says which
# (-displayfd), so tests started side by side never share one.
# start_x [WIDTHxHEIGHT]: 800x600 unless asked.
start_x() {
   Xvfb -displayfd 3 -screen 0 "${1:-800x600}x16" -nolisten tcp 3>"$WORK/xdisplay" >"$WORK/xvfb.log" 2>&1 &
   XPID=$!
   for _ in $(seq 200); do
      if grep -q '^[0-9]' "$WORK/xdisplay" 2>/dev/null; then
         export DISPLAY=":$(head -n 1 "$WORK/xdisplay")"
         xdotool getmouselocation >/dev/null 2>&1 && return 0
      fi
      kill -0 "$XPID" 2>/dev/null || break
      sleep 0.05
   done
   fail "Xvfb did not start"
}

# Starts the editor in $WORK (or the directory in EDITOR_CWD) and waits for its screen.
start_editor() {
   (cd "${EDITOR_CWD:-$WORK}" && exec "$VYK" "$@") >"$WORK/editor.out" 2>"$WORK/editor.log" &
   EPID=$!
   for _ in $(seq 100); do
      grep -q "No of zones" "$WORK/editor.log" 2>/dev/null && { sleep 1.0; return 0; }
      kill -0 "$EPID" 2>/dev/null || fail "the editor ended at start-up"
      sleep 0.1
   done
   fail "the editor did not start"
}

# wait_exit SECONDS: waits for the editor to end and sets STATUS to its exit
# status, or to "running" when it is still up. Call it directly, not in $(...):
# only this shell can collect the editor's status.
STATUS=""
wait_exit() {
   local t=${1:-10}
   for _ in $(seq $((t * 10))); do
      kill -0 "$EPID" 2>/dev/null || break
      sleep 0.1
   done
   if kill -0 "$EPID" 2>/dev/null; then STATUS=running; return; fi
   wait "$EPID"
   STATUS=$?
   EPID=""
}

# quit_editor: Esc, the quit question answered with O; the editor must end with status 0.
quit_editor() {
   key Escape
   sleep 0.5
   key o
   wait_exit 10
   [ "$STATUS" = 0 ] || fail "exit status after quit is $STATUS"
   pass "quit with status 0"
}

# editor_window: finds the editor's window by its title and sets WIN (its id), WX, WY (its
# place on the display), WW, WH (its size) and TITLE.
editor_window() {
   WIN=$(xdotool search --name '^Vyk - ' 2>/dev/null | head -n 1)
   [ -n "$WIN" ] || fail "no window titled \"Vyk - ...\""
   local geometry; geometry=$(xdotool getwindowgeometry --shell "$WIN")
   WX=$(sed -n 's/^X=//p' <<<"$geometry"); WY=$(sed -n 's/^Y=//p' <<<"$geometry")
   WW=$(sed -n 's/^WIDTH=//p' <<<"$geometry"); WH=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
   TITLE=$(xdotool getwindowname "$WIN")
}

# Input: keys and buttons stay down for a few passes of the editor's loop.
key() { xdotool keydown "$1"; sleep "${2:-0.15}"; xdotool keyup "$1"; sleep 0.2; }
move() { xdotool mousemove "$1" "$2"; sleep 0.1; }
click() { move "$1" "$2"; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3; }
rclick() { move "$1" "$2"; xdotool mousedown 3; sleep 0.15; xdotool mouseup 3; sleep 0.3; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }
# Clears a text field (the file selector opens with an absolute path).
clear_field() { for _ in $(seq "${1:-120}"); do xdotool key BackSpace; done; sleep 0.1; }

shot() { import -window root "$WORK/${1:-shot}.png"; }

# pixel NAME X Y: "r g b" of the screenshot pixel, 8 bits a channel.
pixel() {
   convert "$WORK/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n 1 |
      sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d\n", $1, $2, $3}'
}

# pixel_near NAME X Y R G B: whether the pixel is that colour, give or take 16-bit rounding.
pixel_near() {
   local got; got=$(pixel "$1" "$2" "$3")
   set -- "$4" "$5" "$6" $got
   local d
   for d in $(( $1 - $4 )) $(( $2 - $5 )) $(( $3 - $6 )); do
      [ "${d#-}" -le 8 ] || return 1
   done
}

# expect_pixel NAME X Y R G B: the pixel is that colour.
expect_pixel() {
   pixel_near "$@" || fail "pixel ($2, $3) of $1 is ($(pixel "$1" "$2" "$3")), expected ($4, $5, $6)"
}

# wait_pixel NAME X Y R G B [SECONDS]: takes screenshot NAME until the pixel is that colour
# (a dialog or a redraw that takes its time on a busy machine), then checks it.
wait_pixel() {
   for _ in $(seq $(( ${7:-5} * 5 ))); do
      shot "$1"
      pixel_near "$1" "$2" "$3" "$4" "$5" "$6" && return 0
      sleep 0.2
   done
   expect_pixel "$1" "$2" "$3" "$4" "$5" "$6"
}

# expect_not_pixel NAME X Y R G B: the pixel is clearly another colour.
expect_not_pixel() {
   pixel_near "$@" && fail "pixel ($2, $3) of $1 is ($(pixel "$1" "$2" "$3")), expected another colour"
   return 0
}

# halves_tim FILE: a 4-bit TIM at VRAM (640, 256), page number 26, slot 10. 64 x 64 pixels: the
# top 8 rows white, below them the left half red and the right half blue. CLUT entries: 0 red,
# 1 blue, 2 white.
halves_tim() {
   {
      printf '\x10\0\0\0\x08\0\0\0'
      printf '\x2c\0\0\0\0\0\xe0\x01\x10\0\x01\0'
      printf '\x1f\0\0\x7c\xff\x7f'
      for _ in $(seq 13); do printf '\0\0'; done
      printf '\x0c\x08\0\0\x80\x02\0\x01\x10\0\x40\0'
      for _ in $(seq 8); do for _ in $(seq 32); do printf '\x22'; done; done
      for _ in $(seq 56); do
         for _ in $(seq 16); do printf '\0'; done
         for _ in $(seq 16); do printf '\x11'; done
      done
   } >"$1"
   [ "$(stat -c %s "$1")" = 2112 ] || fail "the TIM fixture has the wrong size"
}

# load_halves: page 10 chosen on the strip (the texture view showing), then "Load Texture" with
# the file selector on halves.TIM in $WORK, which loads there at its own VRAM place.
load_halves() {
   click 646 330
   click 730 70
   choose "$WORK/halves.TIM"
   logged "image_w = 16   image_h = 64"
   sleep 0.8
}

# count NAME X Y W H TEST: how many pixels of the region pass TEST, an awk condition on r, g, b.
count() {
   convert "$WORK/$1.png" -crop "$4x$5+$2+$3" -depth 8 txt:- | tail -n +2 |
      sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk "{r=\$1; g=\$2; b=\$3} $6 {n++} END {print n+0}"
}

# choose FILE: types FILE into the open file selector and confirms it.
choose() {
   wait_pixel selector 255 360 96 96 96
   clear_field 80
   type_text "$1"
   key Return
}

# logged TEXT [COUNT]: waits until the editor's log holds TEXT (COUNT times, when given).
logged() {
   for _ in $(seq 50); do
      [ "$(grep -cF "$1" "$WORK/editor.log")" -ge "${2:-1}" ] && return 0
      sleep 0.2
   done
   fail "no \"$1\" in the log"
}

# crop NAME X Y W H OUT: the region of screenshot NAME as image OUT; same A B: the two are equal.
crop() { convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage "$WORK/$6.png"; }
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]; }

# save_as PATH [shaded]: "Save", the path typed into the file selector; fails when no file
# comes. With "shaded", the model has shaded polygons and the normals question is answered with
# O (compute them).
save_as() {
   click 35 441
   wait_pixel saveselector 255 360 96 96 96
   clear_field 60
   type_text "$1"
   key Return
   if [ "${2:-}" = shaded ]; then
      for _ in $(seq 20); do
         grep -q "Button no. for normal alert" "$WORK/editor.log" && break
         key o
      done
   fi
   for _ in $(seq 25); do [ -f "$1" ] && break; sleep 0.2; done
   sleep 0.5
   [ -f "$1" ] || fail "nothing saved"
   if [ "${2:-}" = shaded ]; then
      grep -q "Button no. for normal alert: 1" "$WORK/editor.log" || fail "the normals question was not answered"
   fi
   return 0
}

# save_shaded PATH: save_as for a model of shaded polygons.
save_shaded() { save_as "$1" shaded; }
