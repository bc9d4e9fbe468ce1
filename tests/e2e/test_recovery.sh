#!/bin/bash
# Work that survives the editor's end: a model with unsaved changes has a recovery copy in the state
# folder soon after a change; SIGTERM writes the latest changes into it at once and ends the editor
# with status 143; the next start asks "Recover the unsaved changes to crate.3DO from HH:MM?", and
# "Recover" brings the changes back as unsaved changes of crate.3DO, which "Save" then writes there and
# the copy goes. SIGINT with the quit question up does the same (status 130). The display going away
# with a question open writes the copy and ends the editor with status 1 (not an abort); "Discard"
# at the next start removes it and leaves the file's model.
source "$(dirname "$0")/lib.sh"
start_x
cp "$SRC/examples/crate.3DO" "$WORK/crate.3DO"
STATE=$XDG_STATE_HOME/vyk
verts() { tr -d '\r' <"$1" | grep -c '^vert '; }
copies() { ls "$STATE" 2>/dev/null | grep -c '^vyk-[0-9]*\.recover$'; }

EDITOR_CWD=$WORK start_editor crate.3DO
[ "$(copies)" = 0 ] || fail "a copy before any change"
# One vertex added: the copy follows within a few seconds, without any signal.
move 150 150
key Insert
for _ in $(seq 50); do [ "$(copies)" = 1 ] && break; sleep 0.1; done
[ "$(copies)" = 1 ] || fail "no recovery copy a few seconds after a change"
pass "a change is kept in a recovery copy"
# A second one, and the signal at once: the copy must hold both.
move 160 160
key Insert
kill -TERM "$EPID"
wait_exit 5
[ "$STATUS" = 143 ] || fail "exit status after SIGTERM is $STATUS"
logged "The unsaved changes are kept in $STATE/vyk-"
[ "$(copies)" = 1 ] || fail "no recovery copy after SIGTERM"
[ "$(verts "$WORK/crate.3DO")" = 8 ] || fail "the model's file changed"
pass "SIGTERM writes the recovery copy and ends the editor with status 143"

EDITOR_CWD=$WORK start_editor crate.3DO
logged "Recovery copy $STATE/vyk-"
move 700 560
wait_pixel question 400 293 96 96 96
move 700 560
shot question
key r
sleep 0.8
shot recovered
editor_window
[ "$TITLE" = "Vyk - crate.3DO *" ] || fail "the title after the recovery is \"$TITLE\""
# Saved where it came from: the selector opens on the model's file.
click 35 441
wait_pixel saveselector 255 360 96 96 96
key Return
for _ in $(seq 25); do [ "$(verts "$WORK/crate.3DO")" = 10 ] && break; sleep 0.2; done
[ "$(verts "$WORK/crate.3DO")" = 10 ] || fail "the recovered model saved $(verts "$WORK/crate.3DO") vertices, not 10"
for _ in $(seq 25); do [ "$(copies)" = 0 ] && break; sleep 0.2; done
[ "$(copies)" = 0 ] || fail "the recovery copy stayed after the save"
pass "the copy is offered at the next start, recovered and saved into the model's file"
quit_editor

# SIGINT while the quit question is up: the editor ends from the question, through its exit handling.
EDITOR_CWD=$WORK start_editor crate.3DO
move 150 150
key Insert
key Escape
sleep 0.8
kill -INT "$EPID"
wait_exit 5
[ "$STATUS" = 130 ] || fail "exit status after SIGINT in the quit question is $STATUS"
[ "$(copies)" = 1 ] || fail "no recovery copy after SIGINT"
rm -f "$STATE"/vyk-*.recover
pass "SIGINT with a question up writes the copy and ends the editor with status 130"

# The display goes away while the quit question is up.
cp "$SRC/examples/crate.3DO" "$WORK/crate.3DO"
EDITOR_CWD=$WORK start_editor crate.3DO
move 150 150
key Insert
key Escape
sleep 0.8
kill "$XPID"
wait "$XPID" 2>/dev/null
XPID=""
wait_exit 10
[ "$STATUS" = 1 ] || fail "exit status after the display went away is $STATUS"
logged "The display went away"
[ "$(copies)" = 1 ] || fail "no recovery copy after the display went away"
pass "a display that goes away with a question open keeps the changes and ends with status 1"

start_x
EDITOR_CWD=$WORK start_editor crate.3DO
logged "Recovery copy $STATE/vyk-"
move 700 560
wait_pixel question2 400 293 96 96 96
key d
logged "Recovery copy discarded."
[ "$(copies)" = 0 ] || fail "the discarded copy stayed"
quit_editor
[ "$(verts "$WORK/crate.3DO")" = 8 ] || fail "the model's file changed"
pass "Discard removes the copy"
