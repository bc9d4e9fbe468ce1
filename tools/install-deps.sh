#!/bin/bash
# Installs what the editor and its tests need on a Debian machine.
set -e
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
# lib3ds-dev and assimp-testmodels: an independent .3DS reader and real .3DS and .COB files for the tests.
# libimagequant-dev: the palettes of true-colour texture pages saved as 4- and 8-bit TIMs.
PKGS="build-essential cmake liballegro4-dev libgtest-dev xvfb xdotool imagemagick lib3ds-dev assimp-testmodels libimagequant-dev"
missing=""
for p in $PKGS; do
   dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
   $SUDO apt-get update -qq
   DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
