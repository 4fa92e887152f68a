#!/usr/bin/env bash
# How much processor the game takes while nobody touches it, on a virtual X
# display: at the idle main menu and at the idle first tee (Play Now, the
# swing meter up, no shot). Each is measured over 10 seconds from the
# process's own clock ticks in /proc (every thread counted) and printed as a
# share of one core beside the limit, 5 %; exit 0 only when both stay under
# it. The stages come from the game's trace (QRL_TRACE=1, "qrl3d: stage").
#   scripts/idle_cpu.sh [DIR]
# QRL_EXE names the program (default build/bin/qrl3d); QRL_IDLE_DISPLAY=current
# uses $DISPLAY as it is (under xvfb-run), else a display of its own;
# QRL_IDLE_SECONDS the length of each measurement (default 10);
# QRL_IDLE_WAIT the seconds a stage may take to come (default 60).
# Needs xvfb and xdotool (scripts/setup.sh installs them).
set -uo pipefail
dir=${1:-$(mktemp -d)}
exe=${QRL_EXE:-build/bin/qrl3d}
seconds=${QRL_IDLE_SECONDS:-10}
wait_s=${QRL_IDLE_WAIT:-60}
limit=5
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
trace=$dir/idle-trace.txt
config=$(mktemp -d)

xvfb=""
if [ "${QRL_IDLE_DISPLAY:-}" = current ]; then
  display=${DISPLAY:?QRL_IDLE_DISPLAY=current needs DISPLAY}
else
  n=140
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  display=:$n
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
fi

# A program folder without a last game: Play Now then plays the default
# golfer on the default course. The one that was there is put back.
program=$(dirname "$exe")
aside=$config/aside
mkdir -p "$aside"
[ -e "$program/LastGame.dat" ] && mv "$program/LastGame.dat" "$aside/"
game=""
cleanup() {
  if [ -n "$game" ]; then
    kill "$game" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$game" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$game" 2>/dev/null
  fi
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  if [ -e "$aside/LastGame.dat" ]; then
    rm -f "${program:?}/LastGame.dat"
    mv "$aside/LastGame.dat" "$program/"
  fi
  rm -rf "$config"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# Settings and saves of its own, never the user's.
DISPLAY=$display SDL_AUDIODRIVER=dummy QRL_TRACE=1 QRL_CONFIG_DIR=$config \
  HOME=$config/home XDG_CONFIG_HOME=$config/config XDG_DATA_HOME=$config/data \
  "$exe" /NOINTRO /NODEMO >"$dir/idle-stdout.txt" 2>"$trace" &
game=$!

reached() {
  local t=0
  while [ "$t" -lt "$((wait_s * 10))" ]; do
    grep -q "^qrl3d: stage $1\$" "$trace" && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.1
    t=$((t + 1))
  done
  return 1
}

# Clock ticks (user + system) of the whole process.
ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat" 2>/dev/null; }

# The share of one core over the measurement, in percent with one decimal.
measure() {
  local name=$1 hz a b
  hz=$(getconf CLK_TCK)
  sleep 3  # what the last input started has settled
  a=$(ticks)
  sleep "$seconds"
  b=$(ticks)
  if [ -z "$a" ] || [ -z "$b" ]; then
    echo "$name: the game ended" >&2
    failed=1
    return
  fi
  awk -v n="$name" -v a="$a" -v b="$b" -v hz="$hz" -v s="$seconds" -v l="$limit" 'BEGIN {
    p = (b - a) * 100 / hz / s
    printf "%-12s %5.1f %% of a core over %d s (limit %d %%)\n", n, p, s, l
    exit p < l ? 0 : 1 }' || failed=1
}

failed=0
if ! reached "main menu"; then
  echo "the main menu never came; trace in $trace" >&2
  exit 1
fi
measure "main menu"

window=$(DISPLAY=$display timeout 5 xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n 1)
# Play Now: its caption ends at x 779 on the row from y 273; the pointer
# then rests on the sky, away from every control.
if [ -n "$window" ]; then
  DISPLAY=$display xdotool mousemove --window "$window" 720 286 sleep 0.3 mousedown 1 sleep 0.2 mouseup 1 \
    sleep 0.5 mousemove --window "$window" 400 120
else
  DISPLAY=$display xdotool mousemove 720 286 sleep 0.3 mousedown 1 sleep 0.2 mouseup 1 sleep 0.5 mousemove 400 120
fi
if ! reached "swing meter"; then
  echo "the first tee never came; trace in $trace" >&2
  exit 1
fi
measure "first tee"
[ "$failed" -eq 0 ]
