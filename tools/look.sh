#!/usr/bin/env bash
# Starts the game on a virtual X display, optionally moves the mouse, and
# saves a screenshot of the display.
#   tools/look.sh OUT.png [BUILD_DIR] [SECONDS] [X Y]
# BUILD_DIR defaults to build; the game runs for SECONDS (default 12; a
# sanitizer build starts slowly) before the shot; with X Y the pointer is
# moved there one second before it. The game keeps its settings and saves in
# a scratch folder; whatever way the script ends, it ends the game and the
# display it started (asked first, then for good) and removes that folder.
# Needs xvfb, xdotool and imagemagick (Debian packages).
set -euo pipefail
out=${1:?usage: tools/look.sh OUT.png [BUILD_DIR] [SECONDS] [X Y]}
build=${2:-build}
wait=${3:-12}
display=:${QRL_LOOK_DISPLAY:-97}

scratch=$(mktemp -d)
game=""
xvfb=""
# Ends one process we started: SIGTERM, up to 5 seconds, then SIGKILL; and
# reaps it.
end() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  end "$game"
  end "$xvfb"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy QRL_CONFIG_DIR=$scratch/settings \
  HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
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
