#!/bin/bash
# Fuzzes the bridge to the model library for SECONDS (default 60): builds the libFuzzer harness
# tests/fuzz/assimp_fuzz.cpp with clang in build-fuzz/, seeds it with the model files of the tests and of
# Debian's assimp-testmodels, and runs it in libFuzzer's fork mode. The library itself crashes, hangs,
# leaks and runs out of memory on hostile files (which is why the editor reads files in a child
# process with limits): those do not fail the run. Any other crash or sanitizer report does: the script
# prints it and exits 1, and the input stays in build-fuzz/artifacts/.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYK_FUZZ=ON -DVYK_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target assimp_fuzz >/dev/null
cd build-fuzz
rm -rf seeds artifacts
mkdir -p seeds artifacts corpus
# The first byte of an input chooses its kind: the order of kinds[] in tests/fuzz/assimp_fuzz.cpp.
kinds=(obj ply gltf glb fbx off stl dae x 3ds ase ac lwo smd md2 ms3d b3d q3o raw nff)
n=0
for i in "${!kinds[@]}"; do
   while IFS= read -r f; do
      { printf "\\$(printf %03o "$i")"; cat "$f"; } >"seeds/${kinds[$i]}-$n"
      n=$((n + 1))
   done < <(find ../tests/data /usr/share/assimp/models -type f -iname "*.${kinds[$i]}" -size -64k 2>/dev/null | sort)
done
echo "fuzzing for $seconds s from $n seeds"
# The library's leaks, and those of the libraries it alone calls.
printf 'leak:libassimp.so\nleak:libz.so\nleak:libminizip.so\nleak:libdraco.so\n' >lsan.supp
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/lsan.supp
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
./assimp_fuzz -fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -rss_limit_mb=2048 -timeout=10 \
   -max_total_time="$seconds" -close_fd_mask=3 -artifact_prefix=artifacts/ corpus seeds >fuzz.log 2>&1 || true
tail -n 3 fuzz.log

# Each crash again, to see where it happened: the first frame past the sanitizers' own and the C and
# C++ libraries' is the library's or ours.
library=0
ours=0
for a in artifacts/crash-* artifacts/leak-*; do
   [ -e "$a" ] || continue
   report=$(./assimp_fuzz "$a" 2>&1 || true)
   where=$(echo "$report" | awk '
      /runtime error:/ { print "ours"; exit }
      /^ *#[0-9]+ / {
         if ($0 ~ /(libassimp|libz|libminizip|libdraco)\.so/) { print "library"; exit }
         if ($0 ~ /(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^ ]*)\.so|in (__asan|__interceptor|__sanitizer|__ubsan|__lsan|fuzzer::|__pthread_kill)|in (abort|raise|malloc|calloc|realloc|free)[ (]|in operator (new|delete)/) next
         print "ours"; exit
      }')
   if [ "$where" = library ]; then
      library=$((library + 1))
   else
      ours=$((ours + 1))
      echo "== $a"
      echo "$report" | grep -v "^INFO:\|^Running:\|^Executed" | head -n 40
   fi
done
echo "$library crashes inside the model library (refused with 8 by the editor's child), $ours elsewhere"
[ "$ours" = 0 ]
