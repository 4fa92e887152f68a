#!/usr/bin/env bash
# The main road on a virtual X display: starts the game (/NOINTRO), waits
# for the main menu, clicks Play Now and follows the game to the first tee,
# then plays the whole first hole by the game's own input and stops on the
# second hole's first tee. Each stage is confirmed by the game's own trace
# (QRL_TRACE=1 writes "qrl3d: stage <name>") and leaves a screenshot in DIR:
#   main menu, game start, hole, hud bar, swing meter, ball, shot, flight,
#   rest, after-shot menu (and "after-shot menu drawn": its rows show in
#   the screenshot), then for every shot of the hole "hole 1 shot N turn",
#   "... flight", "... half flight", "... rest" and "... after-shot menu",
#   at least one "... putt" (a turn on the green, whose ground beside the
#   ball must be drawn green: "green at the putt", and whose picture shows
#   the pin standing in the hole: "pin at the putt"), "hole 1 end" and
#   "hole 2 shot 1 turn".
# The stages tell where the ball lies in the full picture ("... at X,Y"): a
# turn, a rest, an after-shot menu or the tee shot's half flight whose ball
# lies outside the 800 x 600 page, or behind the eye, is not confirmed. The
# first shot's half-flight, rest and after-shot pictures must differ from
# one another; its half flight must show the ball outside the inset (the
# top right of the page) in a main view that is not the tee's ("hole 1 shot
# 1 half flight followed"). The first shot's Replay is chosen from its
# after-shot menu: the replay must end and the menu come back ("... replay",
# "... replay end", "... menu after the replay"); the next shot's Replay is
# watched without a key and must come back to its menu too ("... menu after
# a replay without a key"). On the second hole's tee
# the shot is played and replayed, and SIGTERM during the replay (sent
# before the replay's end is told) must end the game with exit code 0
# within 2 seconds of the wall clock, less what its main thread waited for
# a processor on a loaded machine ("SIGTERM during a replay";
# QRL_MAINROAD_QUIT_LIMIT gives a sanitizer build, whose leak check at the
# exit takes seconds of its own on a loaded machine, more).
# At the first address the in-game menu is opened by the I key and Game
# options left by its Cancel, then by its icon and Camera settings left by
# its OK: the bar's club part (the club icon, the club and its yards, the
# shot type's caption) must be in the picture after each ("bar after Game
# options, Cancel", "bar after Camera settings, OK"), at the next address
# ("bar at the next address") and on the next hole's tee ("bar on the next
# hole"); at the next address the bag's list opened by C leaves the club's
# text whole under it ("club text under the bag list"). The hole map of the first turn must be in the first shot's
# half-flight and rest pictures ("hole map in flight", "hole map at rest") and in the first picture of its replay
# ("hole map in the replay").
# At the first turn off the green whose green reader the game drew, and at
# the first putt, G must put the reader away and G again bring it back, and
# the reader must fade once the pointer has stayed away ("G puts the reader
# away ...", "G brings the reader back ...", "the reader fades ...", each
# "off the green" or "on the green").
# The game's trace must name nothing as not built ("nothing not built").
# Once the swing meter shows, Space is pressed three times (start, power,
# accuracy), the stops once the game tells the needle at each mark, where
# the roads' swing (QRL_SWING_HOLD=1) holds it: the shot stage confirms the
# stroke was played, and how late the presses come does not change it. A key pressed
# while the ball flies keeps the after-shot menu open once it rests (with
# the automatic-continue option the game would otherwise play on at once);
# its Continue row (the gold one) is then clicked.
#   scripts/mainroad.sh DIR
# With QRL_MAINROAD_ROAD=newgame it goes by New Game instead: stroke play on
# the game-mode screen, the roster's first golfer moved over with the right
# arrow on the golfer selection, Continue, the first course of the course
# selection and Tee Off, then on to the tee and the hole as above:
#   main menu, game mode, golfer select, golfer added, golfers chosen,
#   course select, tee off, game start, hole, hud bar, swing meter, ball,
#   shot, flight, rest, after-shot menu, and the hole's stages.
# With QRL_MAINROAD_ROAD=intro it starts as a player does, without
# /NOINTRO: the logo and intro movies, the title and the legal page play
# through to the main menu, whose screenshot must match the menu's reviewed
# picture (tests/frontend/references/main_menu.png, PSNR of at least 30 dB:
# the pointer and the logo's animation may differ); then a click on each of
# the menu's buttons must land on that button, as the game's trace says
# ("main menu: <button>"): Online Games (the connection screen, left by
# its Back), Team Cup (the cup's venue, left by its Back), Saved Games (its
# Highlights: the first saved shot played twice, the golfer and the ball in
# flight seen each time, below), Options,
# Behind the Game (its disc prompt answered OK, the wait that follows
# cancelled at once: its box gone within 12 s, "disc wait cancelled"),
# Exit (its question cancelled), New Game (the game-mode screen, then
# Back) and Play Now, on to the tee and the first shot (not the whole
# hole):
#   main menu, main menu picture, main menu: Online Games, network
#   connection, ... main menu:
#   Saved Games, saved games (the browser, left by its Cancel), ... main
#   menu: Play Now, game start, hole, ... after-shot menu drawn.
# QRL_EXE names the program (default build/bin/qrl3d); QRL_MAINROAD_WAIT the
# seconds a stage may take (default 60; a sanitizer build starts slowly).
# Prints which stages were confirmed; exit 0 only when every one was.
# Needs xvfb, xdotool and imagemagick (scripts/setup.sh installs them).
set -uo pipefail
dir=${1:?usage: scripts/mainroad.sh DIR}
exe=${QRL_EXE:-build/bin/qrl3d}
wait_s=${QRL_MAINROAD_WAIT:-60}
quit_limit=${QRL_MAINROAD_QUIT_LIMIT:-2}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
trace=$dir/trace.txt
config=$(mktemp -d)

# A free display number; QRL_MAINROAD_DISPLAY=current uses $DISPLAY as it is
# (under xvfb-run).
n=${QRL_MAINROAD_DISPLAY:-}
xvfb=""
if [ "$n" = current ]; then
  display=${DISPLAY:?QRL_MAINROAD_DISPLAY=current needs DISPLAY}
else
  if [ -z "$n" ]; then
    n=120
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  fi
  display=:$n
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
fi
# The road starts from a program folder without a last game (an earlier
# run's choices would change the lists); the one that was there is put back
# afterwards.
program=$(dirname "$exe")
aside=$config/aside
mkdir -p "$aside"
for f in LastGame.dat; do
  [ -e "$program/$f" ] && mv "$program/$f" "$aside/"
done
game=""
cleanup() {
  if [ -n "$game" ]; then
    # The game may be deep in a frame or a modal loop: a short grace, then for good.
    kill "$game" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$game" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$game" 2>/dev/null
  fi
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  for f in LastGame.dat; do
    if [ -e "$aside/$f" ]; then
      rm -rf "${program:?}/$f"
      mv "$aside/$f" "$program/"
    fi
  done
  rm -rf "$config"
}
trap cleanup EXIT
trap 'exit 2' INT TERM
sleep 1

road=${QRL_MAINROAD_ROAD:-playnow}
intro=/NOINTRO
[ "$road" = intro ] && intro=""
# A sanitizer build's leak check at the exit leaves out what the system's
# display and audio libraries keep (as the unit tests and scripts/endings.sh
# do): those are not the game's, and would make a clean end exit non-zero.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/renderer/lsan_sdl.supp}
# Settings and saves of its own, never the user's.
DISPLAY=$display SDL_AUDIODRIVER=dummy QRL_TRACE=1 QRL_SWING_HOLD=1 QRL_CONFIG_DIR=$config \
  HOME=$config/home XDG_CONFIG_HOME=$config/config XDG_DATA_HOME=$config/data \
  "$exe" $intro >"$dir/stdout.txt" 2>"$trace" &
game=$!

# The trace line of a stage; a stage may add where the ball lies.
stage_line() { grep -m 1 -E "^qrl3d: stage $1( at -?[0-9]+,-?[0-9]+| behind the eye)?\$" "$trace"; }
# Waits for the first of the stages named to come (its name into `came`);
# 0 when one came.
came=""
reached() {
  local t=0 stage
  came=""
  while [ "$t" -lt "$((wait_s * 10))" ]; do
    for stage in "$@"; do
      stage_line "$stage" >/dev/null && { came=$stage; return 0; }
    done
    if ! kill -0 "$game" 2>/dev/null; then
      for stage in "$@"; do
        stage_line "$stage" >/dev/null && { came=$stage; return 0; }
      done
      return 1
    fi
    sleep 0.1
    t=$((t + 1))
  done
  return 1
}
# Whether the stage's ball lies inside the 800 x 600 page.
ball_inside() {
  local line
  line=$(stage_line "$1")
  [[ $line =~ \ at\ (-?[0-9]+),(-?[0-9]+)$ ]] || return 1
  [ "${BASH_REMATCH[1]}" -ge 0 ] && [ "${BASH_REMATCH[1]}" -lt 800 ] &&
    [ "${BASH_REMATCH[2]}" -ge 0 ] && [ "${BASH_REMATCH[2]}" -lt 600 ]
}

shot() { DISPLAY=$display import -window root "$dir/$1.png" 2>/dev/null; }

confirmed=()
missing=()
step=0
check() {
  local stage=$1
  step=$((step + 1))
  if reached "$stage"; then
    sleep 0.5  # the frame that shows it is presented
    shot "$step-${stage// /-}"
    confirmed+=("$stage")
    sleep 1  # a loaded machine (a sanitizer build, CI) draws the next frames slowly
  else
    shot "$step-${stage// /-}-not-seen"
    missing+=("$stage")
  fi
}

# The after-shot menu is on the screen, not only open: its selected row's
# gold text shows in the list's place (the lower right of the 800 x 600 page).
check_menu_drawn() {
  local gold
  gold=$(convert "$1" -crop 300x150+450+300 +repage -fuzz 12% -fill black +opaque '#FFFC17' \
    -fill white -opaque '#FFFC17' -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  if [ "${gold:-0}" -lt 20 ]; then
    echo "after-shot menu: not drawn in $1" >&2
    missing+=("after-shot menu drawn")
  else
    confirmed+=("after-shot menu drawn")
  fi
}

# The green under the first putt is drawn as a putting green: the ground
# just right of the ball (the golfer stands at its left) is grass, green well
# above red and blue, not the grey or brown of a path or sand.
check_green() {
  local line x y rgb
  line=$(stage_line "$2")
  [[ $line =~ \ at\ (-?[0-9]+),(-?[0-9]+)$ ]] || return
  x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]}
  rgb=$(convert "$1" -crop "45x14+$((x + 20))+$((y + 4))" +repage -scale 1x1\! \
    -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null)
  read -r r g b <<<"$rgb"
  if [ -n "${b:-}" ] && [ "$g" -gt $((r * 3 / 2)) ] && [ "$g" -gt $((b * 3 / 2)) ]; then
    confirmed+=("green at the putt")
  else
    echo "green at the putt: ground coloured ${rgb:-unread} in $1" >&2
    missing+=("green at the putt")
  fi
}

# The pin stands in the picture at the first putt address: the flagstick
# (the flag is out while a player putts) is a white upright, at least 25
# pixels of one column white between 60 pixels from the top and 150 above
# the ball (above the golfer's head, left of the green reader), where the
# page shows nothing else that white and that tall.
pin_column() {
  local top=60 bottom=$(($2 - 150))
  [ "$bottom" -gt $((top + 30)) ] || { echo 0; return; }
  convert "$1" -crop "400x$((bottom - top))+100+$top" +repage -fx '(r>0.84&&g>0.84&&b>0.84)?1:0' \
    -scale '400x1!' -format "%[fx:int(maxima*$((bottom - top))+0.5)]" info: 2>/dev/null
}
check_pin() {
  local line y n
  line=$(stage_line "$2")
  [[ $line =~ \ at\ (-?[0-9]+),(-?[0-9]+)$ ]] || { missing+=("pin at the putt"); return; }
  y=${BASH_REMATCH[2]}
  n=$(pin_column "$1" "$y")
  if [ "${n:-0}" -ge 25 ]; then
    confirmed+=("pin at the putt")
  else
    echo "pin at the putt: no flagstick in $1 (its tallest white column ${n:-unread} pixels)" >&2
    missing+=("pin at the putt")
  fi
}

# The gold row of the open after-shot menu in a screenshot: "w h x y" of its
# box within the list's place (empty when there is none).
gold_row() {
  convert "$1" -crop 300x150+450+300 +repage -fuzz 12% -fill black +opaque '#FFFC17' \
    -fill white -opaque '#FFFC17' -trim -format '%w %h %X %Y' info: 2>/dev/null
}

# The open after-shot menu on the screen: in the screenshot given, else in
# a new one every second until its gold row shows (a loaded machine
# presents the menu's frame well after the game has opened it), at most
# the stage limit. The screenshot that shows it (or the last) in `seen`.
menu_on_screen() {
  local name=$2 t0=$SECONDS box
  seen=$1
  box=$(gold_row "$seen")
  while [ -z "$box" ] || [ "${box%% *}" -le 1 ]; do
    [ $((SECONDS - t0)) -ge "$wait_s" ] && return 1
    sleep 1
    step=$((step + 1))
    seen=$dir/$step-$name.png
    shot "$step-$name"
    box=$(gold_row "$seen")
  done
}

# Clicks at a point of the 800 x 600 page, which the window shows at its top
# left. The button is held a moment, as a hand holds it: a list takes the row
# under the pointer while the button is down.
click() {
  local window
  window=$(DISPLAY=$display timeout 5 xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    DISPLAY=$display xdotool mousemove --window "$window" "$1" "$2" sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
  else
    DISPLAY=$display xdotool mousemove "$1" "$2" sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
  fi
  sleep 0.7
}

# A stage of the hole whose ball must lie inside the picture: confirmed
# with its screenshot (taken at once: the picture moves on), else missing.
seen=""
see() {
  local stage=$1 name=$2
  step=$((step + 1))
  if ball_inside "$stage"; then
    seen=$dir/$step-$name.png
    shot "$step-$name"
    confirmed+=("$stage")
  else
    seen=$dir/$step-$name-not-seen.png
    shot "$step-$name-not-seen"
    echo "$stage: $(stage_line "$stage" || echo 'not told')" >&2
    missing+=("$stage")
  fi
}

# The gold row of the open after-shot menu (its default, Continue) in the
# screenshot, clicked; with a second argument the row that many rows below
# it (the menu's rows stand 19 pixels apart: Replay is the next one).
click_continue() {
  local box below=${2:-0}
  box=$(gold_row "$1")
  read -r w h x y <<<"$box"
  if [ -z "${w:-}" ] || [ "$w" -le 1 ]; then
    echo "after-shot menu: no gold row in $1" >&2
    return 1
  fi
  click $((450 + ${x#+} + w / 2)) $((300 + ${y#+} + h / 2 + 19 * below))
}

# The shot's Replay chosen from its open after-shot menu (in the screenshot
# given): the replay must end and the menu come back with its gold row.
# The screenshot of the menu back is in `seen`.
replay_from_menu() {
  local at=$1
  click_continue "$2" 1 || { missing+=("$at replay"); return 1; }
  if ! reached "$at replay"; then
    missing+=("$at replay")
    return 1
  fi
  confirmed+=("$at replay")
  # The replay's first frames (the swing played again over the main view
  # drawn afresh) show the map of the turn, as every frame after them.
  take replay-start
  [ "$at" = "hole 1 shot 1" ] && check_map "hole map in the replay" "$seen"
  # A key during the replay keeps the menu once it ends, as during the shot.
  sleep 0.5
  hold_menu
  if ! reached "$at replay end"; then
    missing+=("$at replay end")
    return 1
  fi
  confirmed+=("$at replay end")
  DISPLAY=$display xdotool key x  # the menu back is held as before
  sleep 1
  step=$((step + 1))
  seen=$dir/$step-replayed-menu.png
  shot "$step-replayed-menu"
  if ! menu_on_screen "$seen" replayed-menu; then
    echo "$at replay end: the after-shot menu is not back in $seen" >&2
    missing+=("$at menu after the replay")
    return 1
  fi
  confirmed+=("$at menu after the replay")
}

# Replay with no key: chosen from a later shot's open after-shot menu (in
# the screenshot given) and watched without a touch, it must end on that
# menu again, as one watched with a key does ("... menu after a replay
# without a key"); with Fast Play the stroke used to be taken and the next
# turn come instead. The screenshot of the menu back is in `seen`.
replayed_without_key=""
replay_without_key() {  # replay_without_key AT MENU_PNG NEXT_TURN_STAGE
  local at=$1 box
  replayed_without_key=$at
  click_continue "$2" 1 || { missing+=("$at menu after a replay without a key"); return 1; }
  if ! reached "$at replay" || ! reached "$at replay end"; then
    missing+=("$at menu after a replay without a key")
    return 1
  fi
  sleep 1.5  # the menu back is drawn
  step=$((step + 1))
  seen=$dir/$step-replayed-without-a-key.png
  shot "$step-replayed-without-a-key"
  box=$(gold_row "$seen")
  if [ -z "$box" ] || [ "${box%% *}" -le 1 ] || stage_line "$3" >/dev/null; then
    echo "$at replay end: no after-shot menu after a replay without a key in $seen" >&2
    missing+=("$at menu after a replay without a key")
    return 1
  fi
  confirmed+=("$at menu after a replay without a key")
}

# Whether the stage's ball lies outside the picture-in-picture window (the
# top right of the 800 x 600 page: 460 to 780 across, 20 to 260 down).
ball_outside_inset() {
  local line
  line=$(stage_line "$1")
  [[ $line =~ \ at\ (-?[0-9]+),(-?[0-9]+)$ ]] || return 1
  local x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]}
  ! { [ "$x" -ge 460 ] && [ "$x" -lt 780 ] && [ "$y" -ge 20 ] && [ "$y" -lt 260 ]; }
}

# Whether the main view of two screenshots differs: the page left of the
# inset and above the HUD bar, past the hole map (150 to 450 across, 20 to
# 540 down).
main_view_differs() {
  local n
  n=$(pixels_apart "$1" "$2" 300x520+150+20 3%) && [ "$n" -gt 500 ]
}

# How many pixels of an area (WxH+X+Y) of two screenshots differ by more
# than the fuzz given; fails when a picture is not named.
pixels_apart() {
  local n
  [ -n "$1" ] && [ -n "$2" ] || return 1
  convert "$1" -crop "$3" +repage "$config/area-a.png" 2>/dev/null
  convert "$2" -crop "$3" +repage "$config/area-b.png" 2>/dev/null
  n=$(compare -metric AE -fuzz "$4" "$config/area-a.png" "$config/area-b.png" null: 2>&1)
  awk -v n="${n%% *}" 'BEGIN { printf "%d", n + 0 }'
}

# A key once the ball is surely in flight (at its half): on a loaded
# machine the one pressed as the flight stage shows was seen not to keep
# the menu, and without one the menu does not wait.
hold_menu() {
  DISPLAY=$display xdotool key x
}

# A swing by Space: the start, the power stop once the game tells that the
# needle has reached the stroke's power, the accuracy stop once it tells
# that the needle has come down to the accuracy mark. The game runs the
# roads' swing (QRL_SWING_HOLD=1): its needle waits at each mark for the
# press, so a press however late on a loaded machine gives the stroke its
# power and no hook, and the hole is played alike on any machine. A mark
# that is not told is missing, and the stroke is not played.
swing() {
  DISPLAY=$display xdotool key space
  reached "$1 power mark" || { missing+=("$1 power mark"); return 1; }
  DISPLAY=$display xdotool key space
  reached "$1 accuracy mark" || { missing+=("$1 accuracy mark"); return 1; }
  DISPLAY=$display xdotool key space
}

# ---- the bar's club part through the in-game menu's dialogs ----------------
# The bar's club part (the club icon, the club and its yards, the arrows and
# the shot type's caption, at the bottom right of the page) is in a picture:
# the white of the club's text (690 to 750 across, 574 to 594 down), of the
# caption (548 to 628, 546 to 564) and of the icon's club (478 to 508, 572 to
# 598) is there.
white_in() {
  convert "$1" -crop "$2" +repage -fx '(r>0.75&&g>0.75&&b>0.75)?1:0' \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
club_part_shown() {
  local text caption icon
  text=$(white_in "$1" 60x20+690+574)
  caption=$(white_in "$1" 80x18+548+546)
  icon=$(white_in "$1" 30x26+478+572)
  if [ "${text:-0}" -ge 30 ] && [ "${caption:-0}" -ge 40 ] && [ "${icon:-0}" -ge 5 ]; then return 0; fi
  echo "the bar's club part in $1: club text ${text:-unread}, caption ${caption:-unread}, icon ${icon:-unread} white pixels" >&2
  return 1
}
# A stage whose picture must show the bar's club part.
see_club_part() {
  local stage=$1 name=$2
  step=$((step + 1))
  shot "$step-$name"
  if club_part_shown "$dir/$step-$name.png"; then confirmed+=("$stage"); else missing+=("$stage"); fi
}
# At the first address, before the swing: the in-game menu opened by the I
# key as a player opens it, Game options chosen and left by its Cancel; then
# the menu opened by its icon, Camera settings chosen and left by its OK.
# After each the bar's club part is there. (The menu's rows stand 17 pixels
# apart from y 390: Camera settings the third, Game options the fourth; the
# dialogs' buttons stand where an 800 x 600 page puts them.)
# A dialog of the in-game menu: the row at (60, row) chosen once the menu
# is open, the dialog's stage awaited and pictured, its button at (x, y)
# clicked, then the bar's club part looked for.
menu_dialog() {
  local at=$1 row=$2 what=$3 x=$4 y=$5 stage=$6
  sleep 1.5
  click 60 "$row"
  if ! reached "$at $what"; then
    missing+=("$what from the menu")
    return 1
  fi
  sleep 1.5
  step=$((step + 1))
  shot "$step-${what// /-}"
  click "$x" "$y"
  sleep 2
  see_club_part "$stage" "after-${what// /-}"
}
dialogs_over_the_bar() {
  local at=$1
  DISPLAY=$display xdotool mousemove 400 300 key i
  menu_dialog "$at" 441 "game options" 480 445 "bar after Game options, Cancel" || return
  click 30 584  # the settings icon
  menu_dialog "$at" 424 "camera settings" 640 431 "bar after Camera settings, OK" || return
  aim_ribbon_over_the_view "$at"
}

# ---- the aim's ribbon through the in-game menu -------------------------------
# The aim's ribbon (yellow green over the grass, from the ball up the
# fairway) crosses 320 to 420 across and 300 to 500 down at the first
# address. The menu left by its Close row, and Camera settings left by its
# Cancel, leave it whole: at least 90 per cent of its pixels there at the
# address. (Both once left it gone, or cut where the dialog had stood.)
ribbon_in() {
  convert "$1" -crop 100x200+320+300 +repage -fx '(r>0.23&&b<r/4&&g>r)?1:0' \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
ribbon_kept() {
  local stage=$1 picture=$2 now
  now=$(ribbon_in "$picture")
  if [ "${now:-0}" -ge $((ribbon_at_address * 9 / 10)) ]; then
    confirmed+=("$stage")
  else
    echo "$stage: ${now:-unread} ribbon pixels in $picture, ${ribbon_at_address} at the address" >&2
    missing+=("$stage")
  fi
}
aim_ribbon_over_the_view() {
  local at=$1
  ribbon_at_address=$(ribbon_in "$seen")
  if [ "${ribbon_at_address:-0}" -lt 500 ]; then
    echo "aim ribbon at the first address: ${ribbon_at_address:-unread} pixels in $seen" >&2
    missing+=("aim ribbon at the first address")
    return
  fi
  click 30 584  # the settings icon
  sleep 1.5
  click 60 527  # the menu's Close row, its tenth
  sleep 2
  take after-close-menu
  ribbon_kept "aim ribbon after Close menu" "$seen"
  click 30 584
  menu_dialog "$at" 424 "camera settings" 640 456 "bar after Camera settings, Cancel" || return
  ribbon_kept "aim ribbon after Camera settings, Cancel" "$dir/$step-after-camera-settings.png"
}

# ---- the bag's list over the bar --------------------------------------------
# At the next address C opens the bag's list above the bar's club part: once
# its rows show (white text above the strip, 680 to 780 across and 330 to
# 560 down, well more than the address showed there) the club's text under
# it is still whole ("club text under the bag list"); C again closes it.
# The list's erase once brought the swing meter back over the text, all of
# it but the tail of its last letter.
bag_list_over_the_bar() {
  bag_list_look "$1"
  DISPLAY=$display xdotool key c
  sleep 1
  seen=$1  # the turn's picture, for what follows at this address
}
bag_list_look() {
  local turn=$1 t0=$SECONDS before rows text
  before=$(white_in "$turn" 100x230+680+330)
  DISPLAY=$display xdotool mousemove 300 330 key c
  while :; do
    take bag-list
    rows=$(white_in "$seen" 100x230+680+330)
    [ "${rows:-0}" -ge $((${before:-0} + 200)) ] && break
    if [ $((SECONDS - t0)) -ge "$wait_s" ]; then
      echo "club text under the bag list: no list in $seen" >&2
      missing+=("club text under the bag list")
      return
    fi
    sleep 0.5
  done
  text=$(white_in "$seen" 60x20+690+574)
  if [ "${text:-0}" -ge 30 ]; then
    confirmed+=("club text under the bag list")
  else
    echo "club text under the bag list: ${text:-unread} white pixels of it in $seen" >&2
    missing+=("club text under the bag list")
  fi
}

# ---- G and the green reader -------------------------------------------------
# At the first turn whose green reader the game drew off the green, and at
# the first putt: G puts the reader away (its place, the top right of the
# page from 508 to 790 across and 12 to 225 down, shows the scene behind
# it) and G again brings it back; then, the pointer kept away from it, the
# reader fades from its place within the seconds the game gives it.
reader_region_differs() {
  local n
  n=$(pixels_apart "$1" "$2" 282x213+508+12 3%) && [ "$n" -gt 2000 ]
}
# The reader back: its place differs from the picture without it (first)
# and shows what the turn showed (third) in the second.
reader_back() { reader_region_differs "$1" "$2" && ! reader_region_differs "$3" "$2"; }
# A picture as the next step, named, into `seen`.
take() {
  step=$((step + 1))
  seen=$dir/$step-$1.png
  shot "$step-$1"
}
# The stage confirmed when the test after the reason holds, else missing
# with the reason told.
judge() {
  local stage=$1 why=$2
  shift 2
  if "$@"; then confirmed+=("$stage"); else echo "$stage: $why" >&2; missing+=("$stage"); fi
}
reader_keys_done=""
green_reader_keys() {
  local at=$1 turn=$2 where=$3 off on
  stage_line "$at green reader" >/dev/null || return 0
  DISPLAY=$display xdotool mousemove 300 330 key g
  reached "$at green reader off" || { missing+=("G puts the reader away $where"); return; }
  sleep 1
  take green-reader-off
  off=$seen
  judge "G puts the reader away $where" "its place in $off is as the turn showed it" reader_region_differs "$turn" "$off"
  DISPLAY=$display xdotool key g
  reached "$at green reader on" || { missing+=("G brings the reader back $where"); return; }
  sleep 1
  take green-reader-on
  on=$seen
  judge "G brings the reader back $where" "its place in $on is not the turn's reader" reader_back "$off" "$on" "$turn"
  # Five seconds with the pointer away, then its fade's frames.
  sleep 8
  take green-reader-faded
  judge "the reader fades $where" "still in $seen with the pointer away" reader_region_differs "$on" "$seen"
}

# ---- the hole map through the flight and the rest ---------------------------
# The hole map (at the left of the page, 8 to 138 across and 120 to 420
# down) is in a picture as the first turn showed it: its course pixels are
# the same whatever scene lies behind them (a moving ball and its shadow
# change a few).
map_shown_as_in() {
  local n
  n=$(pixels_apart "$1" "$2" 130x300+8+120 6%) && [ "$n" -lt 8000 ]
}
check_map() {
  local stage=$1 picture=$2
  if map_shown_as_in "$turn1" "$picture"; then
    confirmed+=("$stage")
  else
    echo "$stage: the map of the first turn is not in $picture" >&2
    missing+=("$stage")
  fi
}

# The first hole by the game's own input: every turn is told with the ball
# inside the picture (the view behind the ball), Space three times swings
# (start, the power stop, the accuracy stop on the way down), a key while
# the ball flies keeps the after-shot menu open, its Continue row is
# clicked; the hole ends holed or at the stroke limit and the second hole's
# first tee comes. A turn on the green is a putt, swung softer. A stage
# missed on the way (a picture that does not show what it must) is counted
# and the hole played on, so that one run tells everything after it too;
# only a turn, an after-shot menu or a replay that does not come, or a
# Continue that cannot be clicked, ends the hole there.
turn1="" flight1="" rest1="" menu1="" rest1_after_menu=0
play_hole() {
  local n=1 at putts=0
  # Two golfers play the hole, each at most 15 strokes.
  while [ $n -le 34 ]; do
    at="hole 1 shot $n"
    if ! reached "$at turn" "hole 2 shot 1 turn"; then
      missing+=("$at turn")
      return
    fi
    [ "$came" = "hole 2 shot 1 turn" ] && break
    sleep 0.5  # the turn's picture is presented
    see "$at turn" "shot-$n-turn"
    [ $n -eq 1 ] && turn1=$seen
    if stage_line "$at putt" >/dev/null; then
      putts=$((putts + 1))
      if [ $putts -eq 1 ]; then
        check_green "$seen" "$at turn"
        check_pin "$seen" "$at turn"
      fi
    fi
    # The dialogs over the bar at the first address; the bar at the next.
    if [ $n -eq 1 ]; then
      club_part_shown "$seen" && confirmed+=("bar at the first address") || missing+=("bar at the first address")
      dialogs_over_the_bar "$at"
    elif [ $n -eq 2 ]; then
      club_part_shown "$seen" && confirmed+=("bar at the next address") || missing+=("bar at the next address")
      bag_list_over_the_bar "$seen"
    fi
    # G at the first address with the reader off the green, and at the first putt.
    if stage_line "$at putt" >/dev/null; then
      [ $putts -eq 1 ] && green_reader_keys "$at" "$seen" "on the green"
    elif [ -z "$reader_keys_done" ] && stage_line "$at green reader" >/dev/null; then
      reader_keys_done=1
      green_reader_keys "$at" "$seen" "off the green"
    fi
    swing "$at" || return
    # A key while the ball flies keeps the after-shot menu open.
    reached "$at flight" && DISPLAY=$display xdotool key x
    # The tee shot's flight half-way, its ball in the picture; a later
    # shot's (a high pitch from close behind it) may have left the picture.
    if reached "$at half flight"; then
      if [ $n -eq 1 ]; then
        see "$at half flight" "shot-$n-half-flight"
        flight1=$seen
        hold_menu
        # The picture follows the ball: its main view is not the tee's, and
        # the ball is not under the inset.
        if ball_outside_inset "$at half flight" && main_view_differs "$turn1" "$flight1"; then
          confirmed+=("$at half flight followed")
        else
          echo "$at half flight: the main view did not follow the ball ($(stage_line "$at half flight"))" >&2
          missing+=("$at half flight followed")
        fi
      else
        step=$((step + 1))
        shot "$step-shot-$n-half-flight"
        hold_menu
        confirmed+=("$at half flight")
      fi
    else
      missing+=("$at half flight")
    fi
    if reached "$at rest"; then
      sleep 0.5
      see "$at rest" "shot-$n-rest"
      # On a busy machine the menu may open before the rest is pictured:
      # the two pictures are then told apart only when the rest came first.
      if [ $n -eq 1 ]; then
        rest1=$seen
        stage_line "$at after-shot menu" >/dev/null && rest1_after_menu=1
        check_map "hole map in flight" "$flight1"
        # The last picture of the camera that filmed the landing keeps the
        # map as the flight had it.
        check_map "hole map at rest" "$rest1"
      fi
    else
      missing+=("$at rest")
    fi
    # A holed ball, or a stroke that reached the hole's limit, is settled
    # by the game at once, with no menu: the next turn comes instead. The
    # first shot must open its menu (its replay is chosen there).
    if ! reached "$at after-shot menu" "hole 1 shot $((n + 1)) turn" "hole 2 shot 1 turn"; then
      missing+=("$at after-shot menu")
      return
    elif [ "$came" != "$at after-shot menu" ] && [ $n -gt 1 ]; then
      echo "$at: no after-shot menu, the game went on to \"$came\"" >&2
    elif [ "$came" = "$at after-shot menu" ]; then
      # A key on the open menu holds it (with the automatic-continue option
      # it would take Continue by itself after 15 s, which a loaded machine
      # spends on the screenshots).
      DISPLAY=$display xdotool key x
      sleep 0.5
      see "$at after-shot menu" "shot-$n-after-shot-menu"
      menu_on_screen "$seen" "shot-$n-after-shot-menu"
      local menu=$seen
      if [ $n -eq 1 ]; then
        menu1=$menu
        check_menu_drawn "$menu"
        # Replay, from the menu, back to the menu.
        if replay_from_menu "$at" "$menu"; then menu=$seen; else return; fi
      elif [ -z "$replayed_without_key" ]; then
        # The next shot's replay, watched without a key: a menu that does
        # not come back leaves the game on the next turn.
        if replay_without_key "$at" "$menu" "hole 1 shot $((n + 1)) turn"; then
          menu=$seen
        else
          n=$((n + 1))
          continue
        fi
      fi
      click_continue "$menu" || { missing+=("$at continue"); return; }
    else
      missing+=("$at after-shot menu")
      return
    fi
    n=$((n + 1))
  done
  if [ "$came" != "hole 2 shot 1 turn" ]; then
    missing+=("hole 2 shot 1 turn")
    return
  fi
  [ $putts -gt 0 ] && confirmed+=("a putt") || missing+=("a putt")
  [ -n "$replayed_without_key" ] || missing+=("a menu after a replay without a key")
  if stage_line "hole 1 end" >/dev/null; then confirmed+=("hole 1 end"); else missing+=("hole 1 end"); fi
  sleep 0.5
  see "hole 2 shot 1 turn" "next-tee"
  club_part_shown "$seen" && confirmed+=("bar on the next hole") || missing+=("bar on the next hole")
  # The first shot's stages as the whole stroke told them.
  for stage in shot flight rest "after-shot menu"; do
    if stage_line "$stage" >/dev/null; then confirmed+=("$stage"); else missing+=("$stage"); fi
  done
  quit_during_replay
  # Its flight, rest and menu are three pictures, not one.
  if differ "$flight1" "$rest1" && differ "$flight1" "$menu1" &&
    { [ "$rest1_after_menu" = 1 ] || differ "$rest1" "$menu1"; }; then
    confirmed+=("shot 1 pictures differ")
  else
    missing+=("shot 1 pictures differ")
  fi
}

# The second hole's tee shot, its Replay chosen from the after-shot menu,
# and SIGTERM while the replay plays: the game must end with exit code 0
# within 2 seconds.
quit_during_replay() {
  local at="hole 2 shot 1" menu t
  swing "$at" || return
  reached "$at flight" && DISPLAY=$display xdotool key x
  reached "$at half flight" && hold_menu
  if ! reached "$at after-shot menu"; then
    missing+=("$at after-shot menu")
    return
  fi
  DISPLAY=$display xdotool key x
  sleep 1
  step=$((step + 1))
  menu=$dir/$step-hole-2-after-shot-menu.png
  shot "$step-hole-2-after-shot-menu"
  menu_on_screen "$menu" hole-2-after-shot-menu
  menu=$seen
  click_continue "$menu" 1 || { missing+=("$at replay"); return; }
  if ! reached "$at replay"; then
    missing+=("$at replay")
    return
  fi
  sleep 0.5  # the replay is under way
  # The signal must come while the replay plays: one that found it over
  # would prove nothing about a replay.
  if stage_line "$at replay end" >/dev/null; then
    echo "SIGTERM during a replay: the replay had ended before the signal" >&2
    missing+=("SIGTERM during a replay")
    return
  fi
  # The end is timed by the wall clock, less the time the game's main
  # thread waited for a processor (the kernel's account of it): on a loaded
  # machine each pause of the wait takes longer than it asks, and a count
  # of them would allow more than the limit; what other work holds the
  # processors is not the game's, while every wait of its own counts.
  local t0 took own q0 q
  t0=$(date +%s.%N)
  q0=$(queued_ns "$game")
  q=$q0
  kill -TERM "$game" 2>/dev/null
  t=0
  while kill -0 "$game" 2>/dev/null && [ $t -lt $(((quit_limit + 30) * 10)) ]; do
    q=$(queued_ns "$game" || echo "$q")
    sleep 0.1
    t=$((t + 1))
  done
  if kill -0 "$game" 2>/dev/null; then
    echo "SIGTERM during a replay: the game still runs 30 s past the limit of $quit_limit s" >&2
    missing+=("SIGTERM during a replay")
    return
  fi
  wait "$game"
  local code=$?
  game=""
  took=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
  own=$(awk -v t="$took" -v a="${q0:-0}" -v b="${q:-0}" 'BEGIN { printf "%.2f", t - (b - a) / 1e9 }')
  echo "SIGTERM during a replay: exit $code after $took s ($own s less the waits for a processor)"
  if [ "$code" -ne 0 ]; then
    echo "SIGTERM during a replay: exit code $code" >&2
    missing+=("SIGTERM during a replay")
  elif ! awk -v t="$own" -v l="$quit_limit" 'BEGIN { exit !(t <= l) }'; then
    echo "SIGTERM during a replay: ended after $own s of its own, over $quit_limit s" >&2
    missing+=("SIGTERM during a replay")
  else
    confirmed+=("SIGTERM during a replay")
  fi
}

# The nanoseconds a process's main thread has waited on a run queue for a
# processor (the second field of /proc/PID/schedstat); nothing once it is
# gone.
queued_ns() {
  local ran queued
  read -r ran queued _ 2>/dev/null <"/proc/$1/schedstat" && echo "$queued"
}

# Every call the game made reached real code: no stage of the trace says
# something is not built yet.
check_all_built() {
  if grep -q "is not built yet" "$trace"; then
    grep "is not built yet" "$trace" >&2
    missing+=("nothing not built")
  else
    confirmed+=("nothing not built")
  fi
}

# Whether two screenshots differ in more than 500 pixels.
differ() {
  [ -n "$1" ] && [ -n "$2" ] || return 1
  local n
  n=$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1)
  awk -v n="${n%% *}" 'BEGIN { exit !(n + 0 > 500) }'
}

# The stages after the game starts: the tee, the hole, then the whole hole.
play_stages() {
  for stage in "$@"; do
    if [ "${confirmed[*]:-}" = "" ]; then
      missing+=("$stage")  # no menu: nothing after it can come
      continue
    fi
    check "$stage"
    # Once a stage has not come, the later ones have had their time.
    [ ${#missing[@]} -gt 0 ] && wait_s=5
  done
  [ ${#missing[@]} -eq 0 ] && [ "$road" != intro ] && play_hole
}
after_start=("game start" "hole" "hud bar" "swing meter" "ball")

# The menu's screenshot against its reviewed picture: the page is the top
# left 800 x 600 of the screen.
check_menu_picture() {
  local reference psnr
  reference=$(dirname "$0")/../tests/frontend/references/main_menu.png
  convert "$1" -crop 800x600+0+0 +repage "$dir/main-menu-page.png" 2>/dev/null
  psnr=$(compare -metric PSNR "$dir/main-menu-page.png" "$reference" null: 2>&1 | awk '{print int($1)}')
  echo "main menu picture: PSNR ${psnr:-none} dB against $reference"
  if [ "${psnr:-0}" -ge 30 ] 2>/dev/null; then
    confirmed+=("main menu picture")
  else
    missing+=("main menu picture")
  fi
}

# Whether the box in the screenshot given (its inside, 150-550 across,
# 300-450 down) has left the screen within $2 seconds: screenshots are
# taken until that part of the page is another picture.
wait_box_gone() {
  local t0=$SECONDS n
  convert "$1" -crop 400x150+150+300 +repage "$config/box-up.png" 2>/dev/null
  while [ $((SECONDS - t0)) -lt "$2" ]; do
    shot box-now
    convert "$dir/box-now.png" -crop 400x150+150+300 +repage "$config/box-now.png" 2>/dev/null
    n=$(compare -metric AE -fuzz 5% "$config/box-up.png" "$config/box-now.png" null: 2>&1)
    awk -v n="${n%% *}" 'BEGIN { exit !(n + 0 > 20000) }' && return 0
    sleep 0.5
  done
  return 1
}

# ---- the highlights -----------------------------------------------------------
# From the saved-game browser its Highlights button (500, 543) opens the
# saved shots; the first (selected as the screen opens) is played by Tee
# Off (730, 568) twice, each viewing told "highlight N turn", "... flight",
# "... half flight", "... rest", "... after-shot menu". In each the golfer
# stands in the picture from the address until the ball flies (the pink of
# the sample golfer's shirt, at least 300 pixels of it round and above the
# ball: "highlight N golfer"), and the ball is seen in flight: its half
# flight told inside the page and outside the inset, the main view then
# another picture than at the address ("highlight N ball in flight").
# Enter takes the after-shot menu's Continue, which brings the highlights
# back ("highlights 2", "highlights 3"); Back then leaves for the browser.
# A saved shot that never flew told no flight; one seen again showed the
# tee without the golfer.
golfer_pixels() {  # golfer_pixels PNG X Y: the shirt's pink round the ball
  convert "$1" -crop "160x200+$(($2 - 80))+$(($3 - 200))" +repage -fx '(r>0.7&&g<0.4&&b>0.35)?1:0' \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
highlight_viewing() {
  local n=$1 line x y most=0 k pink address=""
  click 730 568
  if ! reached "highlight $n turn"; then
    missing+=("highlight $n golfer" "highlight $n ball in flight")
    return 1
  fi
  line=$(stage_line "highlight $n turn")
  if [[ $line =~ \ at\ (-?[0-9]+),(-?[0-9]+)$ ]]; then
    x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]}
    # Pictures until the ball flies (the swing hands the picture over to
    # the camera that follows it): the golfer is in one of them.
    for k in 1 2 3 4 5 6 7 8; do
      take "highlight-$n-address-$k"
      [ -n "$address" ] || address=$seen
      pink=$(golfer_pixels "$seen" "$x" "$y")
      [ "${pink:-0}" -gt "$most" ] && most=$pink
      [ "$most" -ge 300 ] && break
      stage_line "highlight $n half flight" >/dev/null && break
      sleep 0.2
    done
  else
    echo "highlight $n golfer: $line (the ball not in the picture at the address)" >&2
  fi
  judge "highlight $n golfer" "no golfer at the address in the pictures up to $seen (${most} pink pixels)" \
    test "$most" -ge 300
  if reached "highlight $n half flight"; then
    take "highlight-$n-half-flight"
    judge "highlight $n ball in flight" "the ball not seen: $(stage_line "highlight $n half flight") in $seen" \
      eval 'ball_inside "highlight $n half flight" && ball_outside_inset "highlight $n half flight" && main_view_differs "$address" "$seen"'
  else
    missing+=("highlight $n ball in flight")
  fi
  reached "highlight $n after-shot menu" || { missing+=("highlight $n after-shot menu"); return 1; }
  sleep 1
  take "highlight-$n-after-shot-menu"
  DISPLAY=$display xdotool key Return
  reached "highlights $((n + 1))" || { missing+=("highlights $((n + 1))"); return 1; }
  sleep 1.5
}
highlights_road() {
  click 500 543
  check "highlights"
  [ "$came" = highlights ] || return
  highlight_viewing 1 && highlight_viewing 2
  click 40 568  # Back: the browser again
  sleep 2
}

# A click on a main-menu button, confirmed by the button's trace line.
menu_button() {
  local name=$1 x=$2 y=$3
  click "$x" "$y"
  check "main menu: $name"
}

check "main menu"
if [ "$road" = intro ]; then
  if [ ${#missing[@]} -eq 0 ]; then
    # The pointer off the menu, the logo's first play over.
    DISPLAY=$display xdotool mousemove 300 220
    sleep 3
    shot main-menu-after-intro
    check_menu_picture "$dir/main-menu-after-intro.png"
    # The captions end at the right edge x given and stand on rows 38 apart.
    menu_button "Online Games" 700 365
    # The connection screen (the sample data's network golfer), left by Back.
    check "network connection"
    click 40 568
    sleep 2
    menu_button "Team Cup" 720 403
    # The cup's venue, left by Back.
    check "team cup venue"
    click 40 568
    sleep 2
    menu_button "Saved Games" 690 441
    # The sample saved games: the browser; its Highlights played twice,
    # then Back to the browser, left with its Cancel.
    check "saved games"
    highlights_road
    click 40 568
    sleep 2
    menu_button "Options" 650 517
    # The preferences screen, left with its Cancel.
    check "preferences"
    click 40 568
    sleep 2
    menu_button "Behind the Game" 620 479
    # No film on the disc: the prompt for it, answered OK (its left button),
    # then the wait for the disc, whose Cancel must end it at once: the
    # next click is taken within seconds, not after the wait's 15.
    click 320 470
    sleep 1
    shot behind-the-game-waiting
    click 400 470
    # The box must be gone within 12 seconds (more than a loaded machine
    # takes, less than the wait's 15) before the next click: a box that
    # ends drops the clicks already queued behind it, and on a loaded
    # machine the next click was queued before the game took the Cancel.
    if wait_box_gone "$dir/behind-the-game-waiting.png" 12; then
      confirmed+=("disc wait cancelled")
    else
      missing+=("disc wait cancelled")
    fi
    menu_button "Exit" 36 571
    click 480 470  # the question's Cancel
    menu_button "New Game" 730 327
    check "game mode"
    click 40 568  # Back to the menu
    sleep 2
    menu_button "Play Now" 720 289
  fi
  play_stages "${after_start[@]}"
elif [ "$road" = newgame ]; then
  if [ ${#missing[@]} -eq 0 ]; then
    click 730 324   # New Game: its caption ends at x 780 on the row from y 311
    check "game mode"
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    click 260 288   # stroke play: the third row of the list from y 237, 20 pixels a row
    click 730 568   # Continue: its caption ends at x 780 on the row from y 555
    check "golfer select"
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    click 220 281   # the roster's first golfer (list from y 273)
    click 450 300   # the right arrow at (435, 290)
    check "golfer added"
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    click 730 568   # Continue
    check "golfers chosen"
    check "course select"
  else
    missing+=("golfers chosen" "course select")
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    click 200 264   # the first course (list from y 256, 20 pixels a row)
    click 730 568   # Tee Off: its caption ends at x 780 on the row from y 555
    check "tee off"
  else
    missing+=("tee off")
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    play_stages "${after_start[@]}"
  else
    missing+=("${after_start[@]}")
  fi
else
  if [ ${#missing[@]} -eq 0 ]; then
    # Play Now: its caption ends at x 779 on the row from y 273.
    click 720 286
  fi
  play_stages "${after_start[@]}"
fi

check_all_built

echo "confirmed: ${confirmed[*]:-none}"
echo "not confirmed: ${missing[*]:-none}"
echo "screenshots and trace in $dir"
[ ${#missing[@]} -eq 0 ]
