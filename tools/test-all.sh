#!/bin/bash
# Installs what is needed, builds the editor three times at once (plain and with the address and
# undefined-behaviour sanitizers with gcc, the fuzzing harnesses with clang; every warning an
# error) and runs every test: unit tests in both gcc builds, end-to-end tests of the real editor
# under Xvfb in the plain one, a minute of fuzzing for every reader (tools/fuzz.sh) and for the
# bridge to the model library (tools/fuzz-assimp.sh), 200 saves of several files killed part way for
# each of the two formats (tools/faults.sh), and three minutes of random input into the sanitizer
# build of the editor (tools/monkey.sh, seed 1). What can run side by side does; each
# part's output goes to build-logs/ and is shown when it ends.
set -eu
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
logs=build-logs
rm -rf $logs
mkdir -p $logs
start=$(date +%s)

# part NAME COMMAND...: runs the command in the background with its output in build-logs/NAME.log;
# finish NAME waits for it, shows the log and fails the run when it failed.
declare -A pids
part() {
   local name=$1
   shift
   "$@" >"$logs/$name.log" 2>&1 &
   pids[$name]=$!
}
finish() {
   local name=$1 s=0
   wait "${pids[$name]}" || s=$?
   echo "== $name ($(($(date +%s) - start)) s from the start)"
   cat "$logs/$name.log"
   if [ "$s" != 0 ]; then
      echo "FAIL: $name (status $s)"
      exit 1
   fi
}

# configure DIR "TARGETS" OPTIONS...: a gcc build in DIR of the targets (all when ""), warnings as errors.
configure() {
   cmake -S . -B "$1" -DVYK_WERROR=ON "${@:3}" >/dev/null
   cmake --build "$1" -j"$jobs" $2
}
# The fuzzers' build is the one tools/fuzz.sh and tools/fuzz-assimp.sh make; made here first, their
# own builds find nothing to do.
fuzzbuild() {
   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVYK_FUZZ=ON -DVYK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVYK_WERROR=ON >/dev/null
   cmake --build build-fuzz -j"$jobs" --target fuzzers vykconv fuzz_assimp
}
part build configure build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
part build-asan configure build-asan "--target vyk_tests vyk datafile" -DCMAKE_BUILD_TYPE=Debug -DVYK_SANITIZE=ON
part build-fuzz fuzzbuild
finish build
finish build-asan
finish build-fuzz

# The monkey runs its three minutes beside everything else: one editor, a core at most.
part monkey bash tools/monkey.sh -s 1 -t 180
# The unit tests of one build at a time: each takes every core, and some time their own work.
part unit bash -c 'cd build && ctest --output-on-failure -j'"$jobs"' -LE e2e'
finish unit
part unit-asan bash -c 'cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j'"$jobs"' -LE e2e'
finish unit-asan
# The fuzzers take most of the cores for a minute; the end-to-end tests come after them, so their
# timing is not squeezed. Four at once, each on an X server of its own.
part fuzz bash tools/fuzz.sh -t 60
part fuzz-assimp bash tools/fuzz-assimp.sh 60
# The killed saves beside them: one converter at a time, and their kills fall where they fall.
part faults bash tools/faults.sh -n 200
finish fuzz
finish fuzz-assimp
finish faults
part e2e bash -c 'cd build && ctest --output-on-failure -j4 -L e2e'
finish e2e
finish monkey
echo "== all passed in $(($(date +%s) - start)) s"
