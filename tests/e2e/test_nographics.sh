#!/bin/bash
# Without a screen to open, the editor says why in one line on the text screen and exits with 1,
# without waiting for a key; with a display named that is not there, it names it.
source "$(dirname "$0")/lib.sh"
(cd "$WORK" && env -u DISPLAY timeout 20 "$VYK" </dev/null) >"$WORK/editor.out" 2>"$WORK/editor.log"
st=$?
[ "$st" = 1 ] || fail "exit status without a screen is $st"
[ "$(cat "$WORK/editor.out")" = "Vyk cannot open its screen: no display (DISPLAY is not set)." ] ||
   fail "not the one line: $(cat "$WORK/editor.out")"
pass "no screen ends with status 1 and one line"
(cd "$WORK" && DISPLAY=:9999 timeout 20 "$VYK" </dev/null) >"$WORK/editor.out" 2>"$WORK/editor.log"
st=$?
[ "$st" = 1 ] || fail "exit status with a display that is not there is $st"
[ "$(wc -l <"$WORK/editor.out")" = 1 ] && grep -q "^Vyk cannot open its screen: .*:9999" "$WORK/editor.out" ||
   fail "not one line naming the display: $(cat "$WORK/editor.out")"
pass "a display that is not there is named"
