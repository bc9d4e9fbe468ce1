#!/bin/bash
# Builds the libFuzzer harnesses of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and fuzzes each for a bounded time, as many at once as there are cores. Fails on any crash, leak,
# input that takes over a second, sanitizer report or broken invariant, and shows what was found.
#
#   bash tools/fuzz.sh [-t SECONDS] [HARNESS...]     (default: 60 seconds each, every harness)
#
# A harness NAME is fuzz/NAME.dict and fuzz/NAME.seeds with its program fuzz_NAME from
# fuzz/CMakeLists.txt. Its corpus grows in build-fuzz/corpus/NAME from run to run; what it finds
# is kept as build-fuzz/artifacts/NAME-crash-... (run `build-fuzz/fuzz_NAME FILE` to see it again,
# with VYK_FUZZ_LOG=1 for the reader's own log).
set -eu
cd "$(dirname "$0")/.."
seconds=60
while getopts t: opt; do
   case $opt in
   t) seconds=$OPTARG ;;
   *) echo "usage: $0 [-t SECONDS] [HARNESS...]" >&2; exit 64 ;;
   esac
done
shift $((OPTIND - 1))
B=build-fuzz
if [ $# -gt 0 ]; then names="$*"; else names=$(cd fuzz && ls *.seeds | sed 's/\.seeds$//'); fi

cmake -S . -B $B -DCMAKE_CXX_COMPILER=clang++ -DVYK_FUZZ=ON -DVYK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build $B -j"$(nproc)" --target fuzzers vykconv >/dev/null

# seeds NAME: the inputs fuzz/NAME.seeds names, gathered in $B/seeds/NAME. A line is a glob of
# files, or "convert EXT GLOB": the models GLOB names saved as EXT by the converter.
seeds() {
   local dir=$B/seeds/$1 line ext f
   rm -rf "$dir"
   mkdir -p "$dir"
   while read -r line; do
      case $line in
      '' | '#'*) ;;
      convert\ *)
         read -r _ ext line <<<"$line"
         for f in $line; do
            [ -f "$f" ] || continue
            ASAN_OPTIONS=detect_leaks=0 $B/vykconv -q convert "$f" "$dir/$(basename "${f%.*}").$ext" ||
               { echo "fuzz $1: cannot convert $f" >&2; return 1; }
         done ;;
      *)
         for f in $line; do
            [ -f "$f" ] && cp "$f" "$dir/"
         done ;;
      esac
   done <"fuzz/$1.seeds"
   [ -n "$(ls -A "$dir")" ] || { echo "fuzz $1: no seeds found" >&2; return 1; }
}

# The library's image loaders are not ours to mend: what they leak is kept apart (fuzz/lsan.supp);
# whatever else leaks fails the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run() {
   local name=$1
   mkdir -p "$B/corpus/$name" "$B/artifacts"
   local s=0
   "$B/fuzz_$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
      -dict="fuzz/$name.dict" -artifact_prefix="$B/artifacts/$name-" \
      "$B/corpus/$name" "$B/seeds/$name" >"$B/fuzz-$name.log" 2>&1 || s=$?
   echo $s >"$B/fuzz-$name.status"
}

rm -f $B/fuzz-*.status
for name in $names; do
   [ -f "fuzz/$name.seeds" ] && [ -x "$B/fuzz_$name" ] || { echo "fuzz: no harness $name" >&2; exit 64; }
   seeds "$name"
done
jobs=$(nproc)
for name in $names; do
   while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
   run "$name" &
done
wait

passed=0
failed=0
for name in $names; do
   log=$B/fuzz-$name.log
   runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
   if [ "$(cat "$B/fuzz-$name.status" 2>/dev/null)" = 0 ]; then
      echo "fuzz $name: ${runs:-?} inputs in ${seconds} s, corpus $(ls "$B/corpus/$name" | wc -l) files"
      passed=$((passed + 1))
   else
      echo "FAIL: fuzz $name (after ${runs:-?} inputs); the end of $log:"
      grep -v '^#[0-9]' "$log" | tail -n 60
      ls "$B/artifacts/$name-"* 2>/dev/null | sed 's/^/   found: /'
      failed=$((failed + 1))
   fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
