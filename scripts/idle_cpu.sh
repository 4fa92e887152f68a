#!/usr/bin/env bash
# How much processor the game takes while nobody touches it, on a virtual X
# display: at the idle main menu and at the idle first tee (Play Now, the
# swing meter up, no shot). The limit, 5 % of one core, is on the game's own
# rest: the processor time of its main thread, the one loop that draws the
# frames and rests between them, over 10 seconds. Its processor time comes
# from the kernel's per-thread accounts in /proc, which count only the time
# the thread ran, so other work on a loaded machine does not add to it; its
# wake-ups a second and the whole process's share (every thread, the sound
# mixer's among them) are printed beside it. Exit 0 only when both stages
# stay under the limit. The stages come from the game's trace (QRL_TRACE=1,
# "qrl3d: stage").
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

# Nanoseconds on a processor: of the main thread (its task id is the
# process's), and of every thread of the process.
main_ns() { awk '{ print $1 }' "/proc/$game/task/$game/schedstat" 2>/dev/null; }
all_ns() { cat /proc/"$game"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { if (NR) printf "%.0f\n", s }'; }
# The main thread's wake-ups so far: every time it gave up the processor
# to rest, and every time the scheduler took it away.
wakeups() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print s }' \
    "/proc/$game/task/$game/status" 2>/dev/null
}

# The main thread's share of one core over the measurement, judged against
# the limit; the wake-ups a second and the whole process's share beside it.
measure() {
  local name=$1 m0 a0 w0 t0 m1 a1 w1 t1
  sleep 3  # what the last input started has settled
  m0=$(main_ns); a0=$(all_ns); w0=$(wakeups); t0=$(date +%s%N)
  sleep "$seconds"
  m1=$(main_ns); a1=$(all_ns); w1=$(wakeups); t1=$(date +%s%N)
  if [ -z "$m0" ] || [ -z "$m1" ] || [ -z "$w1" ]; then
    echo "$name: the game ended" >&2
    failed=1
    return
  fi
  awk -v n="$name" -v m="$((m1 - m0))" -v a="$((a1 - a0))" -v w="$((w1 - w0))" -v t="$((t1 - t0))" \
    -v l="$limit" 'BEGIN {
    p = m * 100 / t; all = a * 100 / t; per = w * 1e9 / t
    printf "%-12s main thread %5.1f %% of a core over %.0f s (limit %d %%); %.0f wake-ups a second; all threads %.1f %%\n",
      n, p, t / 1e9, l, per, all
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
