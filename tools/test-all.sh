#!/bin/bash
# Installs what is needed, builds the editor twice (plain, and with the address and
# undefined-behaviour sanitizers) and runs every test: unit tests in both builds,
# end-to-end tests of the real editor under Xvfb in the plain one, a minute of fuzzing
# for every reader (tools/fuzz.sh, built with clang) and for the bridge to the model
# library (tools/fuzz-assimp.sh), 200 saves of several files killed part way for each of the
# two formats (tools/faults.sh), and three minutes of random input into the sanitizer build of
# the editor (tools/monkey.sh, seed 1).
set -e
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVYK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target vyk_tests vyk datafile
echo "== unit tests"
(cd build && ctest --output-on-failure -j"$jobs" -LE e2e)
# One at a time: each drives a real editor on its own X server, and their
# timing is kinder to them when they do not share the processor.
echo "== end-to-end tests"
(cd build && ctest --output-on-failure -L e2e)
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -LE e2e)
echo "== fuzzing every reader"
bash tools/fuzz.sh -t 60
echo "== fuzzing the bridge to the model library"
bash tools/fuzz-assimp.sh 60
echo "== saves of several files killed part way"
bash tools/faults.sh -n 200
echo "== monkey test of the sanitizer build"
bash tools/monkey.sh -s 1 -t 180
