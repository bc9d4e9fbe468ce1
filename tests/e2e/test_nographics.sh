#!/bin/bash
# Without a screen to open, the editor prints why on the text screen and exits with 1, without waiting for a key.
source "$(dirname "$0")/lib.sh"
(cd "$WORK" && env -u DISPLAY timeout 20 "$VYK" </dev/null) >"$WORK/editor.out" 2>"$WORK/editor.log"
st=$?
[ "$st" = 1 ] || fail "exit status without a screen is $st"
grep -q "Error setting graphics mode!!!" "$WORK/editor.out" || fail "no graphics mode message"
grep -q "Press any key to exit..." "$WORK/editor.out" || fail "no exit prompt"
pass "no screen ends with status 1"
