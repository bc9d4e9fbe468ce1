#!/bin/bash
# Monkey test: the sanitizer build of the editor under Xvfb takes random clicks, drags, held and
# tapped keys and typed text (numbers, huge and non-finite values, paths that do not exist) all over
# the screen, its dialogs and file selector included, on the sample models, and is started again
# whenever it quits. It fails on a crash, a sanitizer report, or a hang: every so often the input
# stops, and the editor must answer a key (its screen changes, its log grows or it quits) within a
# few seconds. The same seed gives the same input.
#
#   bash tools/monkey.sh [-s SEED] [-t SECONDS] [-b BUILD]    (default: seed 1, 180 s, build-asan)
#
# MONKEY_SHOTS=1 keeps a screenshot at every probe in the kept folder.
#
# The editor runs as "nobody" when this runs as root, so whatever the file selector reaches it can
# only save where anyone may write; run as another user, it saves where that user may.
set -u
cd "$(dirname "$0")/.."
seed=1
seconds=180
build=build-asan
while getopts s:t:b: opt; do
   case $opt in
   s) seed=$OPTARG ;;
   t) seconds=$OPTARG ;;
   b) build=$OPTARG ;;
   *) echo "usage: $0 [-s SEED] [-t SECONDS] [-b BUILD]" >&2; exit 64 ;;
   esac
done
[ -x "$build/vyk" ] || { echo "monkey: no $build/vyk: build it with the sanitizers (tools/test-all.sh)" >&2; exit 64; }
source tests/e2e/lib.sh "$build/vyk" "$build"
chmod 755 "$WORK"
RANDOM=$seed
export ASAN_OPTIONS=detect_leaks=0:handle_abort=1:abort_on_error=0:halt_on_error=1:exitcode=66
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
REPORT='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|AddressSanitizer:DEADLYSIGNAL|SUMMARY: [A-Za-z]*Sanitizer'

# The models it starts on, copies in a folder of its own: examples, fixtures and broken files.
mkdir -p "$WORK/models"
for f in examples/*.3DO examples/*.LST examples/*.TIM tests/data/*/*.3DO tests/data/*/*.3do tests/data/*/*.asc \
   tests/data/*/*.tmd tests/data/*/*.TMD tests/data/*/*.tim tests/data/*/*.TIM tests/data/*/broken/* \
   tests/data/image/* /usr/share/assimp/models/3DS/*.3ds /usr/share/assimp/models/COB/molecule_ascii.cob; do
   [ -f "$f" ] && cp "$f" "$WORK/models/"
done
models=()
for f in "$WORK"/models/*; do
   case ${f##*.} in 3DO | 3do | asc | ASC | COB | cob | tmd | TMD | 3ds | 3DS) models+=("$f") ;; esac
done
# The program and its datafile beside the models, so a user who cannot reach the build folder can run it.
cp "$VYK" "$WORK/vyk"
cp "$BUILD/vyk.dat" "$WORK/vyk.dat"
as_user=()
# The recovery copies of the editors it ends go in the test's own state folder (lib.sh), offered at their restarts.
mkdir -p "$XDG_STATE_HOME"
if [ "$(id -u)" = 0 ]; then
   as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
   chown -R 65534:65534 "$WORK/models" "$XDG_STATE_HOME"
   chmod 777 "$WORK"
fi

n=0          # events sent
runs=0       # editors started
EVENTS=$WORK/events.log
: >"$EVENTS"
event() { n=$((n + 1)); echo "$n $*" >>"$EVENTS"; }

monkey_fail() {
   echo "FAIL: monkey (seed $seed, event $n, run $runs): $*"
   echo "--- the last events (all in $EVENTS):"
   tail -n 25 "$EVENTS"
   if grep -qE "$REPORT" "$WORK/editor.log" 2>/dev/null; then
      echo "--- the sanitizer's report:"
      grep -E -m 1 -A 60 "$REPORT" "$WORK/editor.log"
   else
      echo "--- the end of the editor's log:"
      tail -n 30 "$WORK/editor.log" 2>/dev/null
   fi
   import -window root "$WORK/failed.png" 2>/dev/null && echo "--- the screen: $WORK/failed.png"
   echo "--- run it again: bash tools/monkey.sh -s $seed -t $seconds"
   KEEP_E2E=1
   exit 1
}

# Starts the editor on a random model (and now and then the crate's texture list) in $WORK.
start() {
   local model=${models[RANDOM % ${#models[@]}]} args
   args=("$model")
   [ $((RANDOM % 4)) = 0 ] && args+=("$WORK/models/crate.LST")
   [ -f "$WORK/editor.log" ] && cat "$WORK/editor.log" >>"$WORK/previous.log"
   runs=$((runs + 1))
   event "start ${args[*]##*/}"
   (cd "$WORK" && exec "${as_user[@]}" "$WORK/vyk" "${args[@]}") >"$WORK/editor.out" 2>"$WORK/editor.log" &
   EPID=$!
   for _ in $(seq 150); do
      grep -q "No of zones" "$WORK/editor.log" 2>/dev/null && { sleep 0.5; return 0; }
      kill -0 "$EPID" 2>/dev/null || break
      sleep 0.1
   done
   # A start-up load that fails asks whether to quit: that is input's to answer.
   kill -0 "$EPID" 2>/dev/null || ended
}

# After the editor has ended: a quit (status 0, or 1 after a failed load) starts it again.
ended() {
   wait "$EPID"
   local status=$?
   EPID=""
   grep -qE "$REPORT" "$WORK/editor.log" && monkey_fail "sanitizer report (exit status $status)"
   [ "$status" = 0 ] || [ "$status" = 1 ] || monkey_fail "the editor ended with status $status"
   event "quit with status $status"
   start
}

alive() { kill -0 "$EPID" 2>/dev/null; }

# Random input.
keys=(Escape Return space BackSpace Insert Delete Tab Page_Up Page_Down Up Down Left Right Home End F1 F4
   c f s o q r v x y z a n 0 1 5 9 minus period shift+space shift+Tab)
held=(Page_Up Page_Down Insert c BackSpace space Right Down)
texts=(0 1 -1 3.5 -0.001 1e39 -1e39 3.4e38 nan inf -inf 99999999999999999999 1e-45 0x1F 12abc "%s%n%d"
   /no/such/folder/model.3DO /no/such/file.TIM /nowhere/list.LST ../../../none.ASC missing.COB "a b c.TMD"
   "$(head -c 300 /dev/zero | tr '\0' x)")
# No $(...) around RANDOM: a subshell takes a seed of its own, and the run would not repeat.
send() {
   local r=$((RANDOM % 100)) x=$((RANDOM % 800)) y=$((RANDOM % 600)) b=1 k t
   [ $((RANDOM % 5)) = 0 ] && b=3
   # Half the pointer's places in the band of buttons, where the dialogs open too.
   [ $((RANDOM % 2)) = 0 ] && y=$((380 + RANDOM % 190))
   if [ $r -lt 35 ]; then
      event "click $b at $x $y"
      xdotool mousemove "$x" "$y" mousedown "$b"; sleep 0.1; xdotool mouseup "$b"; sleep 0.15
   elif [ $r -lt 50 ]; then
      local moves=$((2 + RANDOM % 5)) dx dy i
      event "drag $b from $x $y, $moves moves"
      xdotool mousemove "$x" "$y" mousedown "$b"
      for i in $(seq $moves); do
         dx=$((RANDOM % 121 - 60)); dy=$((RANDOM % 121 - 60))
         xdotool mousemove_relative -- "$dx" "$dy"; sleep 0.05
      done
      xdotool mouseup "$b"; sleep 0.15
   elif [ $r -lt 75 ]; then
      k=${keys[RANDOM % ${#keys[@]}]}
      event "key $k"
      xdotool keydown "$k"; sleep 0.08; xdotool keyup "$k"; sleep 0.12
   elif [ $r -lt 85 ]; then
      k=${held[RANDOM % ${#held[@]}]}
      t=0.$((2 + RANDOM % 8))
      event "hold $k for $t s"
      xdotool keydown "$k"; sleep "$t"; xdotool keyup "$k"; sleep 0.1
   else
      t=${texts[RANDOM % ${#texts[@]}]}
      event "type ${t:0:60}"
      xdotool type --delay 15 -- "$t"
      [ $((RANDOM % 2)) = 0 ] && { event "key Return"; xdotool key Return; }
      sleep 0.15
   fi
}

screen_sum() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum; }

# The input stops; a key must get an answer: the screen or the log changes, or the editor quits.
probe() {
   xdotool mouseup 1 mouseup 3 keyup shift keyup ctrl keyup alt 2>/dev/null
   sleep 1
   alive || return 0
   local before log k
   # MONKEY_SHOTS=1 keeps the screen of every probe, to see where the input went.
   [ -n "${MONKEY_SHOTS:-}" ] && import -window root "$WORK/probe-$n.png"
   before=$(screen_sum)
   log=$(stat -c %s "$WORK/editor.log")
   for k in Escape c Return space r; do
      event "probe: key $k"
      xdotool keydown "$k"; sleep 0.1; xdotool keyup "$k"
      for _ in $(seq 15); do
         sleep 0.2
         alive || return 0
         if [ "$(stat -c %s "$WORK/editor.log")" != "$log" ] || [ "$(screen_sum)" != "$before" ]; then
            # An Esc that asked whether to quit is answered "Cancel": a run is not to end on every probe.
            [ "$k" = Escape ] && { sleep 0.5; event "probe: key c"; xdotool keydown c; sleep 0.1; xdotool keyup c; }
            return 0
         fi
      done
   done
   # Where it is stuck: the sanitizer prints the stack of an abort.
   kill -ABRT "$EPID" 2>/dev/null
   sleep 2
   monkey_fail "the editor did not answer for 15 seconds"
}

start_x
start
end=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$end" ]; do
   for _ in $(seq 12); do
      alive || ended
      send
   done
   alive || ended
   probe
done
alive && { kill -9 "$EPID" 2>/dev/null; wait "$EPID" 2>/dev/null; EPID=""; }
grep -qE "$REPORT" "$WORK/editor.log" && monkey_fail "sanitizer report"
echo "monkey: seed $seed, $n events in $seconds s over $runs runs of the editor: no crash, report or hang"
