#!/bin/bash
# Installs what the editor and its tests need on a Debian machine.
set -e
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
# lib3ds-dev and assimp-testmodels: an independent .3DS reader and real .3DS and .COB files for the tests.
# clang and libclang-rt-14-dev: libFuzzer and the sanitizers for the fuzz harnesses (tools/fuzz.sh).
PKGS="build-essential cmake liballegro4-dev libgtest-dev xvfb xdotool imagemagick lib3ds-dev assimp-testmodels clang libclang-rt-14-dev"
missing=""
for p in $PKGS; do
   dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
   $SUDO apt-get update -qq
   DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
