#!/bin/bash
# Installs what the editor and its tests need on a Debian machine.
set -e
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
# lib3ds-dev and assimp-testmodels: an independent .3DS reader and real .3DS and .COB files for the tests.
# libx11-dev: the scaled window reaches into the library's X driver. libassimp-dev and libstb-dev: the
# model library and the picture decoders; assimp-utils: the library's own program, whose counts the
# tests compare with; clang and libclang-rt-14-dev: the fuzzing harnesses. libimagequant-dev: the
# palettes of true-colour texture pages saved as 4- and 8-bit TIMs. libmeshoptimizer-dev: the
# simplifier that brings imported models within the console's limits.
PKGS="build-essential cmake pkg-config liballegro4-dev libx11-dev libgtest-dev xvfb xdotool imagemagick lib3ds-dev
      assimp-testmodels libassimp-dev libstb-dev assimp-utils clang libclang-rt-14-dev libimagequant-dev
      libmeshoptimizer-dev"
missing=""
for p in $PKGS; do
   dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
   $SUDO apt-get update -qq
   DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
