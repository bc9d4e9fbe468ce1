#!/bin/bash
# Installs what the editor and its tests need on a Debian machine.
set -e
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
PKGS="build-essential cmake liballegro4-dev libx11-dev libgtest-dev xvfb xdotool imagemagick"
missing=""
for p in $PKGS; do
   dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
   $SUDO apt-get update -qq
   DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
