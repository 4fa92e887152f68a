#!/bin/sh
# Starts the game on a virtual X display, optionally moves the mouse, and
# saves a screenshot of the display.
#   tools/look.sh OUT.png [BUILD_DIR] [SECONDS] [X Y]
# BUILD_DIR defaults to build; the game runs for SECONDS (default 12; a sanitizer build starts slowly) before
# the shot; with X Y the pointer is moved there one second before it.
# Needs xvfb, xdotool and imagemagick (Debian packages).
set -eu
out=${1:?usage: tools/look.sh OUT.png [BUILD_DIR] [SECONDS] [X Y]}
build=${2:-build}
wait=${3:-12}
display=:${QRL_LOOK_DISPLAY:-97}

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$game" 2>/dev/null; kill "$xvfb" 2>/dev/null' EXIT INT TERM
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy QRL_CONFIG_DIR=$(mktemp -d) \
  "$build/bin/qrl3d" /NOINTRO >/dev/null 2>&1 &
game=$!
if [ $# -ge 5 ]; then
  sleep $((wait - 1))
  DISPLAY=$display xdotool mousemove "$4" "$5"
  sleep 1
else
  sleep "$wait"
fi
DISPLAY=$display import -window root "$out"
echo "$out"
