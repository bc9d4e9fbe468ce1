#!/bin/bash
# Fault script: saves of several files killed part way. The converter saves two models in turn
# (each with a texture page) as ship.obj (with its .mtl and page picture) and as ship.gltf (with its
# .bin and page picture), and is killed with SIGKILL at a random moment of the save. After each kill
# the model on the disk must name only files that are there and belong to one save: each file it
# names (through its .mtl, for the .obj) is byte for byte that file of one model's clean save, and
# all of them of the same model, under their own names or under the passing names of a save killed
# between its two renames. The next clean save must leave nothing of the killed ones behind.
#
#   bash tools/faults.sh [-n KILLS] [-b BUILD]    (default: 200 kills a format, build)
#
# It prints how the kills ended: the old set whole, the new set whole, or the new set under its
# passing names; and how many temporary files the kills left for the next save to remove.
set -u
cd "$(dirname "$0")/.."
kills=200
build=build
while getopts n:b: opt; do
   case $opt in
   n) kills=$OPTARG ;;
   b) build=$OPTARG ;;
   *) echo "usage: $0 [-n KILLS] [-b BUILD]" >&2; exit 64 ;;
   esac
done
V=$(realpath "$build/vykconv" 2>/dev/null)
[ -x "$V" ] || { echo "faults: no $build/vykconv: build it first" >&2; exit 64; }
SRC=$(pwd)
WORK=$(mktemp -d /tmp/vyk-faults.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
models=("$SRC/tests/data/assimp/mixed.obj" "$SRC/tests/data/assimp/quadrants.gltf")
RANDOM=1

fail() { echo "FAIL: $*"; exit 1; }

# refs NAME: the names the model file NAME in out/ refers to, one a line (an .mtl's too).
refs() {
   case $1 in
   *.gltf) grep -o '"uri": "[^"]*"' "$WORK/out/$1" | sed 's/"uri": "//; s/"$//' ;;
   *.obj)
      local mtl
      mtl=$(sed -n 's/^mtllib //p' "$WORK/out/$1")
      echo "$mtl"
      [ -f "$WORK/out/$mtl" ] && sed -n 's/^map_Kd //p' "$WORK/out/$mtl"
      ;;
   esac
}

# own NAME: a passing name as the file's own (".vyk=Ab12Cd-ship.gltf.bin" is "ship.bin").
own() { sed -E 's/^\.vyk=[A-Za-z0-9]{6}-(ship)\.(obj|gltf)/\1/' <<<"$1"; }

# normal FILE: its bytes with every passing name made the file's own, so each naming compares alike.
normal() { sed -E 's/\.vyk=[A-Za-z0-9]{6}-(ship)\.(obj|gltf)/\1/g' "$1"; }

# which NAME: the model (0 or 1) whose clean save the set of out/NAME is, every file of it; else "mixed".
which() {
   local m f got=""
   for m in 0 1; do
      local same=1
      for f in "$1" $(refs "$1"); do
         local o; o=$(own "$f")
         [ -f "$WORK/out/$f" ] || { echo "missing $f"; return; }
         cmp -s <(normal "$WORK/out/$f") "$WORK/ref$m/$o" || { same=0; break; }
      done
      [ $same = 1 ] && got="$got$m"
   done
   [ -n "$got" ] && echo "${got:0:1}" || echo mixed
}

for ext in obj gltf; do
   name=ship.$ext
   rm -rf "$WORK/out" "$WORK/ref0" "$WORK/ref1"
   mkdir -p "$WORK/out" "$WORK/ref0" "$WORK/ref1"
   # Each model's clean save, written where the loop writes (the .obj names its path).
   for m in 0 1; do
      "$V" -q convert "${models[$m]}" "$WORK/out/$name" || fail "the clean save of model $m failed"
      cp "$WORK/out/$name" "$WORK/ref$m/"
      for f in $(refs "$name"); do cp "$WORK/out/$f" "$WORK/ref$m/"; done
   done
   cmp -s "$WORK/ref0/$name" "$WORK/ref1/$name" && fail "the two models save alike"
   # How long a save takes, from its first log line to its end, in microseconds.
   span=0
   for _ in 1 2 3; do
      "$V" convert "${models[0]}" "$WORK/out/$name" 2>&1 | while read -r line; do
         case $line in *"for saving"*) date +%s%N >"$WORK/start" ;; esac
      done
      end=$(date +%s%N)
      s=$(( (end - $(cat "$WORK/start")) / 1000 ))
      [ $s -gt $span ] && span=$s
   done
   old=0 new=0 passing=0 temps=0
   last=$(which "$name")
   for i in $(seq "$kills"); do
      m=$((i % 2))
      "$V" convert "${models[$m]}" "$WORK/out/$name" 2>"$WORK/log" &
      pid=$!
      # A moment of the save, from its first line to its end.
      while ! grep -q "for saving" "$WORK/log" 2>/dev/null && kill -0 $pid 2>/dev/null; do :; done
      delay=$(( RANDOM * span / 32768 ))
      sleep "$(printf '0.%06d' "$delay")"
      kill -9 $pid 2>/dev/null
      wait $pid 2>/dev/null
      got=$(which "$name")
      case $got in
      mixed | missing*) fail "kill $i of $name ($delay us into the save) left a broken set: $got" ;;
      esac
      if [ "$got" != "$m" ]; then
         old=$((old + 1))
      elif grep -q '\.vyk=' "$WORK/out/$name"; then
         passing=$((passing + 1))
      else
         new=$((new + 1))
      fi
      temps=$((temps + $(ls -A "$WORK/out" | grep -c '^\.vyk-')))
      last=$got
   done
   # A clean save after them all leaves the set alone in the folder.
   "$V" -q convert "${models[0]}" "$WORK/out/$name" || fail "the save after the kills failed"
   left=$(ls -A "$WORK/out" | grep -c '^\.vyk')
   [ "$left" = 0 ] || fail "the save after the kills left $(ls -A "$WORK/out" | grep '^\.vyk' | tr '\n' ' ')"
   "$V" -q info "$WORK/out/$name" >/dev/null || fail "$name does not load after the kills"
   echo "$name: $kills kills in saves of ${span} us: old set $old, new set $new, new set under passing names $passing;" \
      "temporary files left $temps, all gone after the next save"
done
echo "PASS: no killed save left a mixed set"
