#!/bin/bash
# Fuzzes the bridge to the model library for SECONDS (default 60): builds the libFuzzer harness
# fuzz/assimp.cpp with clang in build-fuzz/, as tools/fuzz.sh builds the others, seeds it with the
# model files of the tests and of
# Debian's assimp-testmodels, and runs it in libFuzzer's fork mode. The library itself crashes, hangs,
# leaks and runs out of memory on hostile files (which is why the editor reads files in a child
# process with limits): those do not fail the run. Any other crash or sanitizer report does: the script
# prints it and exits 1, and the input stays in build-fuzz/artifacts/assimp/.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVYK_FUZZ=ON -DVYK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_assimp >/dev/null
cd build-fuzz
# Its own seeds, corpus and findings, beside those of the other harnesses.
S=seeds/assimp A=artifacts/assimp C=corpus/assimp
rm -rf $S $A
mkdir -p $S $A $C
# The first byte of an input chooses its kind: the order of kinds[] in fuzz/assimp.cpp.
kinds=(obj ply gltf glb fbx off stl dae x 3ds ase ac lwo smd md2 ms3d b3d q3o raw nff)
n=0
for i in "${!kinds[@]}"; do
   while IFS= read -r f; do
      { printf "\\$(printf %03o "$i")"; cat "$f"; } >"$S/${kinds[$i]}-$n"
      n=$((n + 1))
   done < <(find ../tests/data /usr/share/assimp/models -type f -iname "*.${kinds[$i]}" -size -64k 2>/dev/null | sort)
done
echo "fuzzing for $seconds s from $n seeds"
# The library's leaks, and those of the libraries it alone calls.
printf 'leak:libassimp.so\nleak:libz.so\nleak:libminizip.so\nleak:libdraco.so\n' >assimp-lsan.supp
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/assimp-lsan.supp
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
./fuzz_assimp -fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -rss_limit_mb=2048 -timeout=10 \
   -max_total_time="$seconds" -close_fd_mask=3 -artifact_prefix=$A/ $C $S >assimp-fuzz.log 2>&1 || true
tail -n 3 assimp-fuzz.log

# Each crash again, to see where it happened: the first frame past the sanitizers' own and the C and
# C++ libraries' is the library's or ours.
library=0
ours=0
unrepeated=0
for a in $A/crash-* $A/leak-*; do
   [ -e "$a" ] || continue
   # A few crashes come only after other inputs in the same process (the library keeps state) or as a
   # job is stopped at the end: an input that runs clean alone three times is listed, not counted.
   report=
   for try in 1 2 3; do
      if ! report=$(./fuzz_assimp "$a" 2>&1); then break; fi
      report=
   done
   if [ -z "$report" ]; then
      unrepeated=$((unrepeated + 1))
      echo "== $a: did not crash again when run alone"
      continue
   fi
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
echo "$library crashes inside the model library (refused with 8 by the editor's child), $ours elsewhere," \
   "$unrepeated not repeated alone"
[ "$ours" = 0 ]
