#!/bin/bash
# A save that cannot be completed keeps the old file: onto a full file system and onto a read-only
# one, "Save" (after the question before replacing another file, answered R) shows the save-error
# alert and a status line that says why, and the file it would have replaced is byte for byte as
# it was, with nothing left beside it. The file systems are tmpfs mounts of the test's own,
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
for dir in full ro; do
   click 35 441
   wait_pixel "selector_$dir" 255 360 96 96 96
   clear_field 120
   type_text "$WORK/$dir/old.3DO"
   key Return
   logged "Asking before replacing $WORK/$dir/old.3DO"
   sleep 0.5
   key r
   logged "Replace $WORK/$dir/old.3DO: yes"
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
# The status line says why, each failure in its own words, as for any failed save (no such folder).
click 35 441
wait_pixel selector_none 255 360 96 96 96
clear_field 120
type_text "$WORK/no/such/folder/x.3DO"
key Return
sleep 1
key space
sleep 0.8
for why in "old.3DO: no space left" "old.3DO: read-only file system" "x.3DO: no such folder"; do
   grep -q "Save failed: Could not write $why" "$WORK/editor.log" || fail "no \"$why\" after the failed save"
done
move 560 470
shot after_none
[ "$(count after_none 2 590 300 8 'r > 0.9 && g > 0.9 && b > 0.9')" -gt 50 ] || fail "no text on the status line"
grep -c "Model file open failed\|Model file write failed" "$WORK/editor.log" | grep -q '^[3-9]' ||
   fail "the log does not show the three failed saves"
quit_editor
