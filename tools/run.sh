#!/bin/bash
# Installs what is needed, builds the editor and starts it on a sample model.
set -e
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vyk vykconv datafile
exec build/vyk "${1:-examples/cottage.3DO}"
