#!/usr/bin/env bash
# The ways a player ends the game from the terminal, on an X display (run it
# under xvfb-run, as .ci/run does):
#   scripts/endings.sh DIR
# - SIGINT once a menu tip has shown: exit 0, no error box;
# - SIGINT and SIGTERM while a box is up (a program folder without its data):
#   exit 0, the box gone with the game;
# - SIGKILL while that box is up: the box's process dies with the game, and
#   the next start is not refused as "already running";
# - its display (an X server of its own) gone under the main menu: exit 1;
# - SIGINT during a swing (Play Now, Space at the first tee, the signal once
#   the needle has reached the stroke's power): exit 0, and no stroke played
#   (the trace tells no shot and no flight);
# - a start asking for the screen width (/SCREENMODE 1024, /RES 2): the
#   menus at 800 x 600, the first tee (Play Now) in a 1024 x 768 window;
# - a start without the courses folder: the insert-disc box at once, saying
#   which folder is empty (SIGTERM ends it);
# - a start through the movies with the intro movie cut to a third (a
#   program folder of its own, the rest of the data linked): the main menu
#   comes (SIGINT then ends it), and SIGTERM while that movie plays ends the
#   game.
# Each end must come within QRL_ENDINGS_LIMIT seconds (default 1; a
# sanitizer build may be given longer) of the wall clock, less what the
# game's main thread waited for a processor on a loaded machine. Nothing of the game may be left
# running. QRL_EXE names the program (default build/bin/qrl3d). Settings and
# saves go to a scratch folder. Prints each case's result; exit 0 only when
# all passed.
set -uo pipefail
dir=${1:?usage: scripts/endings.sh DIR}
exe=$(realpath "${QRL_EXE:-build/bin/qrl3d}")
limit=${QRL_ENDINGS_LIMIT:-1}
: "${DISPLAY:?scripts/endings.sh needs an X display (xvfb-run)}"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# A sanitizer build reports what SDL and the session bus keep until the
# process ends, as the tests' own runs do not.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/renderer/lsan_sdl.supp}
scratch=$(mktemp -d)
program=$(dirname "$exe")
failed=()
game=""

# The processes running our program that this run started (the game and
# anything forked from it, which inherit its mark): another road's game may
# run the same program beside this one.
mark=QRL_ENDINGS_RUN=$$.$RANDOM
ours() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$exe" ] &&
      tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "$mark" && echo "${p#/proc/}"
  done
}
cleanup() {
  local p
  for p in $(ours); do kill -9 "$p" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# A program folder with the renderer modules and none of the data: the start
# stops on its missing-files box.
bare=$scratch/bare
mkdir -p "$bare"
for m in "$program"/*.so; do ln -s "$m" "$bare/"; done

# Each case has a settings folder of its own (SETTINGS, default its name),
# so the launch guard of another case's start does not hold it up; a start
# that must follow another one in its folder waits out the guard's 5 s.
# INTRO=1 starts it through the movies, as a player's start does; ARGS are
# switches put after /NOINTRO.
start() {  # start NAME [PROGRAM_DIR [SETTINGS]]: the game in the background, as $game
  local name=$1 folder=${2:-$program} settings=${3:-$1} intro=/NOINTRO
  [ "${INTRO:-0}" = 1 ] && intro=""
  # shellcheck disable=SC2086  # the switches are words
  env "$mark" SDL_AUDIODRIVER=dummy QRL_TRACE=1 QRL_PROGRAM_DIR="$folder" QRL_CONFIG_DIR="$scratch/settings-$settings" \
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    "$exe" $intro ${ARGS:-} >"$dir/$name.out" 2>"$dir/$name.err" &
  game=$!
}
# Waits up to $2 seconds for the command $1 to succeed.
within() {
  local t=0 tenths=$(($2 * 10))
  while [ "$t" -lt "$tenths" ]; do
    eval "$1" && return 0
    sleep 0.1
    t=$((t + 1))
  done
  return 1
}
box_up() { [ -n "$(pgrep -P "$game" 2>/dev/null)" ]; }
ended() { ! kill -0 "$game" 2>/dev/null; }
# A process is gone once it has exited: a killed one whose parent died stays
# a zombie until whatever adopted it reaps it, which a busy machine's first
# process may do late, so that state counts as gone.
gone() {
  local state
  kill -0 "$1" 2>/dev/null || return 0
  state=$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = X ]
}
# The nanoseconds a process's main thread has waited on a run queue for a
# processor (the second field of /proc/PID/schedstat); nothing once it is
# gone.
queued_ns() {
  local ran queued
  read -r ran queued _ 2>/dev/null <"/proc/$1/schedstat" && echo "$queued"
}
# Does what $1 says to the game ("kill -INT", ...) and waits until it has
# ended, at most 30 s past the limit: how long it took into `took`, and
# that time less what the game's main thread waited for a processor into
# `own` (on a loaded machine other work holds the processors; every wait
# of the game's own still counts). 1 when it still runs.
time_end() {
  local t0 q0 q t=0
  t0=$(date +%s.%N)
  q0=$(queued_ns "$game")
  q=$q0
  eval "$1"
  while ! ended; do
    [ "$t" -ge $(((limit + 30) * 10)) ] && return 1
    q=$(queued_ns "$game" || echo "$q")
    sleep 0.1
    t=$((t + 1))
  done
  took=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
  own=$(awk -v t="$took" -v a="${q0:-0}" -v b="${q:-0}" 'BEGIN { printf "%.2f", t - (b - a) / 1e9 }')
}
# Sends the signal and checks the end: exit code, time, nothing left.
end_with() {
  local name=$1 signal=$2 want=$3 code took own
  if ! time_end 'kill -"$signal" "$game"'; then
    failed+=("$name: still running 30 s after SIG$signal")
    return
  fi
  wait "$game"
  code=$?
  echo "$name: exit $code after ${took} s (${own} s less the waits for a processor)"
  [ "$code" = "$want" ] || failed+=("$name: exit code $code, not $want")
  awk -v t="$own" -v l="$limit" 'BEGIN { exit !(t <= l) }' || failed+=("$name: ended after ${own} s of its own, over ${limit} s")
  if ! within '[ -z "$(ours)" ]' 2; then
    failed+=("$name: left running: $(ours | tr '\n' ' ')")
  fi
  if grep -q 'NOT INITIALIZED' "$dir/$name.err"; then failed+=("$name: $(grep -m1 'NOT INITIALIZED' "$dir/$name.err")"); fi
}

# A menu tip: the pointer rests on Play Now until its help shows.
start tip
if within 'grep -qs "^qrl3d: stage main menu$" "$dir/tip.err"' 60; then
  # Play Now's row, in the 800 x 600 page at the window's top left.
  window=$(timeout 5 xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    xdotool mousemove --window "$window" 720 286 sleep 0.3 mousemove --window "$window" 722 287
  else
    xdotool mousemove 720 286 sleep 0.3 mousemove 722 287
  fi
  sleep 3
  end_with tip INT 0
else
  failed+=("tip: the main menu never showed")
fi

# A box up: SIGINT, then SIGTERM.
for signal in INT TERM; do
  start "box-$signal" "$bare"
  if within box_up 60; then
    sleep 1  # the box drawn
    end_with "box-$signal" "$signal" 0
  else
    failed+=("box-$signal: no box came up")
  fi
done

# Killed while the box is up: the box goes with it, the next start runs.
start box-kill "$bare"
if within box_up 60; then
  box=$(pgrep -P "$game")
  kill -KILL "$game"
  wait "$game" 2>/dev/null
  within 'gone '"$box" 2 || failed+=("box-kill: the box's process $box outlived the game")
  sleep 5  # past the launch guard of the killed start, in the same settings folder
  env "$mark" SDL_AUDIODRIVER=dummy QRL_PROGRAM_DIR="$program" QRL_CONFIG_DIR="$scratch/settings-box-kill" \
    QRL_QUIT_AFTER_FRAMES=30 \
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    "$exe" /NOINTRO >"$dir/after-kill.out" 2>"$dir/after-kill.err"
  code=$?
  echo "after-kill: exit $code"
  if grep -q 'already running' "$dir/after-kill.err" || [ "$code" != 0 ]; then
    failed+=("after-kill: the next start was refused or failed (exit $code): $(tail -n 2 "$dir/after-kill.err")")
  fi
else
  failed+=("box-kill: no box came up")
fi

# The display goes away under the main menu (its X server of its own, on a
# free display, killed): the game ends within the limit with exit code 1
# (it could not go on), nothing left.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$dir/lost-display-xvfb.err" &
xvfb=$!
if within '[ -s "$scratch/display" ]' 30; then
  env "$mark" DISPLAY=":$(head -n 1 "$scratch/display")" SDL_AUDIODRIVER=dummy QRL_TRACE=1 \
    QRL_PROGRAM_DIR="$program" QRL_CONFIG_DIR="$scratch/settings-lost-display" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    XDG_DATA_HOME="$scratch/data" "$exe" /NOINTRO >"$dir/lost-display.out" 2>"$dir/lost-display.err" &
  game=$!
  if within 'grep -qs "^qrl3d: stage main menu$" "$dir/lost-display.err"' 60; then
    if time_end 'kill "$xvfb"'; then
      wait "$game"
      code=$?
      echo "lost-display: exit $code after ${took} s (${own} s less the waits for a processor)"
      [ "$code" = 1 ] || failed+=("lost-display: exit code $code, not 1")
      awk -v t="$own" -v l="$limit" 'BEGIN { exit !(t <= l) }' ||
        failed+=("lost-display: ended after ${own} s of its own, over ${limit} s")
      within '[ -z "$(ours)" ]' 2 || failed+=("lost-display: left running: $(ours | tr '\n' ' ')")
    else
      failed+=("lost-display: still running 30 s past ${limit} s after its display went away")
    fi
  else
    failed+=("lost-display: the main menu never showed")
  fi
else
  failed+=("lost-display: no X server of its own")
fi
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null

# A stage of a case's trace came (its name, or its name with where the ball
# lies).
told() { grep -qsE "^qrl3d: stage $2( at -?[0-9]+,-?[0-9]+| behind the eye)?\$" "$dir/$1.err"; }
# A click at a point of the 800 x 600 page, at the game window's top left.
click_page() {
  local window
  window=$(timeout 5 xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    xdotool mousemove --window "$window" "$1" "$2" sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
  else
    xdotool mousemove "$1" "$2" sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
  fi
}

# Ctrl+C during a swing: the swing ends where it is and the game with it;
# no stroke is played.
start swing
if within 'told swing "main menu"' 60; then
  click_page 720 286  # Play Now
  if within 'told swing "hole 1 shot 1 turn"' 90; then
    sleep 1  # the tee drawn, the meter waiting
    click_page 400 300  # the view: the keys go to the game's window
    sleep 0.5
    xdotool key space
    if within 'told swing "hole 1 shot 1 power mark"' 10; then
      end_with swing INT 0
      if grep -qE "^qrl3d: stage (shot|hole 1 shot 1 flight)( |\$)" "$dir/swing.err"; then
        failed+=("swing: a stroke was played after SIGINT: $(grep -m1 -E "^qrl3d: stage (shot|hole 1 shot 1 flight)" "$dir/swing.err")")
      fi
    else
      failed+=("swing: Space at the tee started no swing")
      kill -9 "$game" 2>/dev/null
    fi
  else
    failed+=("swing: the first tee never showed")
    kill -9 "$game" 2>/dev/null
  fi
else
  failed+=("swing: the main menu never showed")
  kill -9 "$game" 2>/dev/null
fi

# The screen width asked for on the command line: the menus keep their
# 800 x 600, the round is played in a window of the width asked for.
window_size() {
  local window
  window=$(timeout 5 xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n 1)
  [ -n "$window" ] && xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'
}
for args in "/SCREENMODE 1024" "/RES 2"; do
  name=width-$(echo "${args%% *}" | tr -d / | tr '[:upper:]' '[:lower:]')
  ARGS=$args start "$name"
  if within "told $name \"main menu\"" 60; then
    size=$(window_size)
    [ "$size" = 800x600 ] || failed+=("$name: the main menu in a window of ${size:-no size}, not 800x600")
    click_page 720 286  # Play Now
    if within "told $name \"hole 1 shot 1 turn\"" 90; then
      size=$(window_size)
      echo "$name: the first tee in a window of $size"
      [ "$size" = 1024x768 ] || failed+=("$name: the first tee in a window of ${size:-no size}, not 1024x768")
      end_with "$name" INT 0
    else
      failed+=("$name: the first tee never showed")
      kill -9 "$game" 2>/dev/null
    fi
  else
    failed+=("$name: the main menu never showed")
    kill -9 "$game" 2>/dev/null
  fi
done

# The courses folder gone: the start says at once that no course is there
# (the insert-disc box, naming the folder), and SIGTERM ends it.
nocourses=$scratch/nocourses
mkdir -p "$nocourses/DATA"
for f in "$program"/*; do [ "$(basename "$f")" = DATA ] || ln -s "$f" "$nocourses/"; done
for f in "$program"/DATA/*; do [ "$(basename "$f")" = COURSES ] || ln -s "$f" "$nocourses/DATA/"; done
start no-courses "$nocourses"
if within box_up 60; then
  sleep 1  # the box drawn
  end_with no-courses TERM 0
  grep -q "Please insert the game disc" "$dir/no-courses.err" && grep -q "DATA/COURSES holds none" "$dir/no-courses.err" ||
    failed+=("no-courses: the box did not say the courses folder holds none: $(grep -m1 '^\[' "$dir/no-courses.err")")
  told no-courses "main menu" && failed+=("no-courses: the main menu came without a course")
else
  failed+=("no-courses: no box came up at the start ($(grep -E '^qrl3d: stage' "$dir/no-courses.err" | tail -n 1))")
  kill -9 "$game" 2>/dev/null
fi

# The intro movie cut to a third: a program folder whose data are the
# program's, linked, but that movie.
cut=$scratch/cut
mkdir -p "$cut/DATA/VIDEO"
for f in "$program"/*; do [ "$(basename "$f")" = DATA ] || ln -s "$f" "$cut/"; done
for f in "$program"/DATA/*; do [ "$(basename "$f")" = VIDEO ] || ln -s "$f" "$cut/DATA/"; done
for f in "$program"/DATA/VIDEO/*; do [ "$(basename "$f")" = intro.mad ] || ln -s "$f" "$cut/DATA/VIDEO/"; done
if [ -f "$program/DATA/VIDEO/intro.mad" ]; then
  head -c $(($(stat -c %s "$program/DATA/VIDEO/intro.mad") / 3)) "$program/DATA/VIDEO/intro.mad" >"$cut/DATA/VIDEO/intro.mad"
  INTRO=1 start cut-intro "$cut"
  if within 'told cut-intro "main menu"' 90; then
    end_with cut-intro INT 0
  else
    failed+=("cut-intro: the main menu never came after the cut movie ($(grep -E '^qrl3d: stage movie' "$dir/cut-intro.err" | tail -n 1))")
    kill -9 "$game" 2>/dev/null
  fi
  INTRO=1 start cut-intro-term "$cut"
  if within 'told cut-intro-term "movie intro.mad"' 60; then
    sleep 0.5  # the movie under way
    end_with cut-intro-term TERM 0
  else
    failed+=("cut-intro-term: the intro movie never started")
    kill -9 "$game" 2>/dev/null
  fi
else
  failed+=("cut-intro: no intro movie in $program/DATA/VIDEO")
fi

if ((${#failed[@]})); then
  printf 'endings: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "endings: every end was clean"
