#!/bin/bash
# Installs what is needed, builds the editor and starts it: on the textured sample crate
# with its texture list, or on the model (and texture list) given.
set -e
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vyk vykconv datafile
[ $# -gt 0 ] || set -- examples/crate.3DO examples/crate.LST
exec build/vyk "$@"
