#!/bin/bash
# A save that cannot be completed keeps the old file: onto a full file system and onto a read-only
# one, "Save" shows the save-error alert and status, and the file it would have replaced is byte for
# byte as it was, with nothing left beside it. The file systems are tmpfs mounts of the test's own,
# so this needs root (CI runs as root); elsewhere it is skipped.
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" != 0 ]; then echo "SKIP: mounting the test file systems needs root"; exit 77; fi
start_x
cp "$SRC/examples/cottage.3DO" "$WORK/cottage.3DO"

# full/: 64 kB, holding the old model and then filled to the last byte.
mkdir -p "$WORK/full" "$WORK/ro"
mount -t tmpfs -o size=64k tmpfs "$WORK/full" || fail "cannot mount a tmpfs"
MOUNTS="$WORK/full"
printf 'end\n' >"$WORK/full/old.3DO"
dd if=/dev/zero of="$WORK/full/filler" bs=1k count=1000 2>/dev/null
[ "$(df --output=avail "$WORK/full" | tail -n 1 | tr -d ' ')" = 0 ] || fail "the file system is not full"
# ro/: the old model, then mounted read-only.
mount -t tmpfs -o size=64k tmpfs "$WORK/ro" || fail "cannot mount a tmpfs"
MOUNTS="$MOUNTS $WORK/ro"
printf 'end\n' >"$WORK/ro/old.3DO"
mount -o remount,ro "$WORK/ro" || fail "cannot make the tmpfs read-only"
cp "$WORK/full/old.3DO" "$WORK/want.3DO"

EDITOR_CWD=$WORK start_editor cottage.3DO
crop() { convert "$WORK/$1.png" -crop "$4x$5+$2+$3" +repage "$WORK/$6.png"; }
for dir in full ro; do
   click 35 441
   wait_pixel "selector_$dir" 255 360 96 96 96
   clear_field 120
   type_text "$WORK/$dir/old.3DO"
   key Return
   sleep 1
   # The save-error alert: its box stands over the middle of the screen.
   shot "alert_$dir"
   expect_not_pixel "alert_$dir" 400 300 0 0 0
   key space
   sleep 0.8
   move 560 470
   shot "after_$dir"
   cmp "$WORK/want.3DO" "$WORK/$dir/old.3DO" || fail "the old file on the $dir file system changed"
   left=$(ls -A "$WORK/$dir" | grep -v -x -e old.3DO -e filler)
   [ -z "$left" ] || fail "left beside the old file on the $dir file system: $left"
   wait_exit 1; [ "$STATUS" = running ] || fail "the editor ended after the failed save"
   pass "a save onto the $dir file system fails and keeps the old file"
done
# The status line says so, as it does for any failed save: compared with the editor's own
# rendering of the message from a save that fails for a plain reason (no such folder).
crop after_ro 0 588 600 12 status_ro
click 35 441
wait_pixel selector_none 255 360 96 96 96
clear_field 120
type_text "$WORK/no/such/folder/x.3DO"
key Return
sleep 1
key space
sleep 0.8
move 560 470
shot after_none
crop after_none 0 588 600 12 status_none
[ "$(compare -metric AE "$WORK/status_ro.png" "$WORK/status_none.png" null: 2>&1)" = 0 ] ||
   fail "the status line after the failed save is not the save-failure message"
grep -c "Model file open failed\|Model file write failed" "$WORK/editor.log" | grep -q '^[3-9]' ||
   fail "the log does not show the three failed saves"
quit_editor
