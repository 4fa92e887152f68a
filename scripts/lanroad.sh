#!/usr/bin/env bash
# The LAN road: two copies of the game, each in a real window on a virtual
# X display of its own, play a LAN game as two players on two machines
# would, driven by real mouse and key events (xdotool). Ann (the host)
# creates a tournament with a game password; Robin finds it in the lobby,
# types a wrong password (refused: "box That password is not right."), then
# the right one and lands in the clubhouse. A line Robin types into the
# clubhouse chat shows on both clubhouses, whose Pro Shop, On the Tee and
# chat lists must be written on the page (their screenshots are read for
# the lists' ink). The game is played on the seaside course in clear
# weather, each stroke by the roads' swing (QRL_SWING_HOLD=1: the needle
# waits at each mark for Space, so no stroke depends on how late a press
# arrives). Ann puts Robin on the tee and tees off; the hole's first
# two strokes (whoever's turn they are: the ball farthest from the pin
# plays) are shown on both copies, each stroke's distance the same in both
# traces, and neither copy leaves a keep-alive of the other unanswered
# ("Keep-alive: 2 requests unanswered"). The next two are played to the
# fairway beside the pond, past the trees that wall its near bank off from
# the first leg, and the fifth is aimed across into the pond (clicked on
# the hole map) and dropped: the drop chooser stays open until
# the watching copy has asked twice whether the player is still there; each
# asking must be answered, the link must hold (no "connection to the other
# players was lost"), the ball must be dropped where the player clicks on
# the inset and the next turn must come. The player then on turn, his
# window's keyboard focus taken away, clicks the green on the hole map 0.2
# to 1 second after his copy tells the turn: the click gives the window the
# focus back, and the turn must still take his swing. The standings both copies show
# before the round are closed with their button, and nothing of them stays
# on either screen. Once Ann's turn has come, Robin's
# copy is killed: Ann's copy must say "All the other players have left the
# game." (the road says how soon), go on, and end cleanly on SIGTERM.
# A stranger at a third address (build-test/tests/lan_stranger) hears Ann's
# game announced and lies about it to the whole LAN before Robin joins: the
# game renamed and the game withdrawn, both in Ann's name. Robin's copy must
# drop both ("a game announced by another than its host", its connection
# debug channel) and join Ann's game where Ann is.
#   scripts/lanroad.sh DIR
# Every stage waits at most QRL_LANROAD_WAIT seconds (default 60); the
# first that does not come ends the road with the stage's name, the copy it
# waited for, and where the screenshots (DIR/<step>-<copy>-<stage>.png) and
# traces (DIR/ann.trace, DIR/robin.trace; their debug output in
# DIR/ann.out, DIR/robin.out) are. Exit 0 only when every stage came.
# QRL_EXE names the program (default build/bin/qrl3d), QRL_LAN_STRANGER
# the stranger (default beside the program's build: tests/lan_stranger).
#
# The road runs in a network namespace of its own (unshare; as root, or with
# a user namespace otherwise): its loopback, the LAN port and every address
# on it are the road's alone, so a road beside another run, or beside tests
# holding their loopback blocks, neither hears nor disturbs anything. The
# displays are found free as scripts/mainroad.sh finds its one.
# Needs xvfb, xdotool, imagemagick, iproute2 (scripts/setup.sh installs them).
set -uo pipefail
dir=${1:?usage: scripts/lanroad.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${QRL_LANROAD_NETNS:-}" ]; then
  own=(unshare --net)
  [ "$(id -u)" -eq 0 ] || own=(unshare --net --map-root-user)
  if "${own[@]}" true 2>/dev/null; then
    exec "${own[@]}" env QRL_LANROAD_NETNS=1 "$here/lanroad.sh" "$@"
  fi
  # A machine that gives no namespace (a container without the right) runs
  # the road on its own loopback: alone, as CI runs it.
  echo "lanroad: no network namespace of its own here; the road runs on the machine's loopback" >&2
  export QRL_LANROAD_NETNS=shared
fi
if [ "$QRL_LANROAD_NETNS" = 1 ] && ! ip link set lo up; then
  echo "lanroad: the road's own loopback could not be brought up" >&2
  exit 1
fi

exe=${QRL_EXE:-build/bin/qrl3d}
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
program=$(dirname "$exe")
stranger=${QRL_LAN_STRANGER:-$program/../tests/lan_stranger}
wait_s=${QRL_LANROAD_WAIT:-60}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
rm -f "$dir"/*.png "$dir"/*.trace "$dir"/*.out
work=$(mktemp -d)
ann_at=127.0.0.2 robin_at=127.0.0.3 stranger_at=127.0.0.9
password=Gull7

# Two displays, one a player.
declare -A display xvfb pid trace out chat_before presser presser_pid
free_display() {
  local n=$1
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  echo "$n"
}
start_display() {
  local who=$1 n
  for _ in 1 2 3 4 5; do
    n=$(free_display $((140 + RANDOM % 200)))
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb[$who]=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "${xvfb[$who]}" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "${xvfb[$who]}" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      display[$who]=:$n
      return 0
    fi
  done
  return 1
}

cleanup() {
  local who
  for who in ann robin; do
    if [ -n "${pid[$who]:-}" ]; then
      kill "${pid[$who]}" 2>/dev/null
      for _ in $(seq 10); do kill -0 "${pid[$who]}" 2>/dev/null || break; sleep 0.2; done
      kill -9 "${pid[$who]}" 2>/dev/null
    fi
  done
  [ -n "${stranger_pid:-}" ] && kill "$stranger_pid" 2>/dev/null
  for who in ann robin; do
    [ -n "${presser_pid[$who]:-}" ] && kill "${presser_pid[$who]}" 2>/dev/null
  done
  for who in ann robin; do
    [ -n "${xvfb[$who]:-}" ] && kill "${xvfb[$who]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

step=0
shot() {
  local who=$1 name=$2
  step=$((step + 1))
  DISPLAY=${display[$who]} import -window root "$dir/$(printf %02d $step)-$who-${name// /-}.png" 2>/dev/null
  last_shot=$dir/$(printf %02d $step)-$who-${name// /-}.png
}
fail() {
  local who=$1 what=$2
  echo "lanroad: FAILED at \"$what\" ($who)" >&2
  [ -n "$who" ] && [ -n "${display[$who]:-}" ] && shot "$who" "failed $what"
  echo "lanroad: screenshots in $dir, traces in $dir/ann.trace and $dir/robin.trace (debug output: $dir/*.out)" >&2
  exit 1
}

# The trace line of a stage (its name as the game tells it, a regular
# expression's worth), from a copy's trace.
stage_line() { grep -m 1 -E "^qrl3d: stage $2\$" "${trace[$1]}"; }
# Waits for a stage of a copy; fails the road when it does not come.
await() {
  local who=$1 stage=$2 limit=${3:-$wait_s} t=0
  while ! stage_line "$who" "$stage" >/dev/null; do
    if ! kill -0 "${pid[$who]}" 2>/dev/null; then
      stage_line "$who" "$stage" >/dev/null && break
      fail "$who" "$stage (the copy has ended)"
    fi
    [ $t -ge $((limit * 10)) ] && fail "$who" "$stage"
    sleep 0.1
    t=$((t + 1))
  done
}
say() { echo "lanroad: [${SECONDS} s] $*"; }

# The player's window on its display.
window_of() { DISPLAY=${display[$1]} timeout 5 xdotool search --onlyvisible --pid "${pid[$1]}" 2>/dev/null | head -n 1; }
# Clicks at a point of the 800 x 600 page (the window's top left), the
# button held a moment as a hand holds it.
click() {
  local who=$1 x=$2 y=$3 w
  w=$(window_of "$who")
  if [ -n "$w" ]; then
    DISPLAY=${display[$who]} xdotool mousemove --window "$w" "$x" "$y" sleep 0.3 mousedown 1 sleep 0.15 mouseup 1
  else
    DISPLAY=${display[$who]} xdotool mousemove "$x" "$y" sleep 0.3 mousedown 1 sleep 0.15 mouseup 1
  fi
  sleep 0.5
}
# The pixels of a rectangle (W H X Y) of a player's window (its id in
# area_window), as a digest.
area_window=root
area() {
  DISPLAY=${display[$1]} import -window "$area_window" -crop "$2x$3+$4+$5" +repage rgb:- 2>/dev/null |
    md5sum | cut -d' ' -f1
}
# The rectangle's digest once two looks half a second apart agree (the
# pointer's hover drawn), or after ten seconds as it then stands.
steady() {
  local a b n
  a=$(area "$@")
  for n in $(seq 20); do
    sleep 0.5
    b=$(area "$@")
    [ "$a" = "$b" ] && break
    a=$b
  done
  echo "$a"
}
# A click (button 1 or 3) on a dialog's row that changes what the row shows
# in the rectangle W H X Y: the pointer brought there first and its hover
# let settle, then the click, and the road waits until the row shows
# something else. A loaded machine takes the click late, or drops it where
# the click before it ran its action only then (an action drops the clicks
# that came before it ran): nothing changed in half the road's wait, the
# click is made once more.
click_changing() {
  local who=$1 what=$2 x=$3 y=$4 button=$5 rect=("${@:6:4}") before attempt t w
  w=$(window_of "$who")
  area_window=${w:-root}
  DISPLAY=${display[$who]} xdotool mousemove --window "$w" "$x" "$y"
  before=$(steady "$who" "${rect[@]}")
  for attempt in 1 2; do
    DISPLAY=${display[$who]} xdotool mousedown "$button" sleep 0.15 mouseup "$button"
    for t in $(seq $((wait_s * 5))); do
      [ "$(area "$who" "${rect[@]}")" != "$before" ] && return 0
      sleep 0.1
    done
  done
  fail "$who" "$what"
}
key() { DISPLAY=${display[$1]} xdotool key --delay 60 "${@:2}"; }
type_text() { DISPLAY=${display[$1]} xdotool type --delay 60 "$2"; }

# The pixels of a screenshot's rectangle (W H X Y) written in a list's
# colours (normal, dim, chosen and pressed), which the lists' own panels
# and the page's art around them do not hold.
ink() {
  local total=0 colour n crop=$work/ink.png
  convert "$1" -crop "$2x$3+$4+$5" +repage "$crop" 2>/dev/null || { echo 0; return; }
  for colour in '#00308F' '#5B5B5B' '#D40139' '#6C000E'; do
    n=$(convert "$crop" -fuzz 12% -fill black +opaque "$colour" -fill white -opaque "$colour" \
      -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

# ---- the two players' machines -----------------------------------------------------------------

# Each copy has settings and a data folder of its own: its LAN address in
# the settings, and of the sample network golfers only its own.
setup_copy() {
  local who=$1 address=$2 golfer=$3 f
  mkdir -p "$work/$who/config" "$work/$who/home" "$work/$who/data/qrl3d/Players"
  for f in "$program"/Players/*.net; do
    [ "$(basename "$f")" = "$golfer" ] || : >"$work/$who/data/qrl3d/Players/.gone.$(basename "$f")"
  done
  # The registry's header and record lines: the key, then the text value with its
  # closing zero byte in hex.
  local hex
  hex=$(printf '%s' "$address" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)00
  printf 'qrl3d registry 1\nK %s\nV LanAddress 1 %s\n' "$registry_key" "$hex" >"$work/$who/config/registry.txt"
  chmod 600 "$work/$who/config/registry.txt"
}
start_copy() {
  local who=$1
  trace[$who]=$dir/$who.trace
  out[$who]=$dir/$who.out
  DISPLAY=${display[$who]} SDL_AUDIODRIVER=dummy QRL_TRACE=1 QRL_SWING_HOLD=1 PRINT_CHANNEL=connection \
    QRL_CONFIG_DIR=$work/$who/config HOME=$work/$who/home XDG_CONFIG_HOME=$work/$who/home/.config \
    XDG_DATA_HOME=$work/$who/data XDG_RUNTIME_DIR=$work/$who/home \
    "$exe" /NOINTRO /NODEMO >"${out[$who]}" 2>"${trace[$who]}" &
  pid[$who]=$!
}

export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../tests/renderer/lsan_sdl.supp}
# The game's settings key of the network ("SOFTWARE\KV Sports\qrl3d\Network",
# its blank written %20 as the store writes it).
registry_key='SOFTWARE\KV%20Sports\qrl3d\Network'
for who in ann robin; do
  start_display "$who" || fail "" "a virtual display for $who"
done
setup_copy ann "$ann_at" "^ann.net"
setup_copy robin "$robin_at" "^robin hale.net"
start_copy ann
start_copy robin
for who in ann robin; do await "$who" "main menu"; done
say "both copies at the main menu"

# ---- the lobby ----------------------------------------------------------------------------------

# From the main menu to the first course's room of the LAN lobby: Online
# Games, Local Network, the golfer selection's Continue, the lobby's help
# put away, the room drop-down's first course.
into_the_room() {
  local who=$1
  click "$who" 700 365  # Online Games
  await "$who" "network connection"
  click "$who" 720 383  # Local Network
  await "$who" "golfer select"
  click "$who" 740 570  # Continue
  await "$who" "network lobby"
  await "$who" "lobby help"
  sleep 0.5
  key "$who" Escape
  sleep 0.5
  click "$who" 540 207  # the room button opens its drop-down
  click "$who" 560 279  # its second row, the first course
  click "$who" 540 207
  click "$who" 560 310  # its third row, the seaside course
}
for who in ann robin; do into_the_room "$who"; done
sleep 1
for who in ann robin; do shot "$who" "lobby"; done
say "both copies in the seaside course's room"

# ---- Ann hosts a tournament with a game password -----------------------------------------------

# The stranger listens for Ann's game before she opens it, for as long as
# the road may take to open it (three stages and the clicks between them:
# a loaded machine took more than a minute over them).
"$stranger" "$stranger_at" "$ann_at" 53139 $((wait_s * 4)) >"$dir/stranger.out" 2>&1 &
stranger_pid=$!
game_name="Harbour Open"
click ann 560 248  # the games list's create row
click ann 440 356  # the action button under the list
await ann "create game"
# The create dialog (its page at 80,60): the mode three back to the
# tournament, the password choice to yes, the name typed, OK. Each row's
# click waits for the row to show its new value (the value's text right
# of x 400).
for n in 1 2 3; do
  click_changing ann "the create dialog's game, back $n" 404 186 3 200 20 400 180
done
click_changing ann "the create dialog's password: yes" 404 366 1 120 20 400 360
# The weather on from Random to Clear: no wind moves a stroke.
click_changing ann "the create dialog's weather: clear" 437 399 1 120 20 400 390
click ann 300 426  # the name
type_text ann "$game_name"
sleep 0.3
shot ann "create game"
click ann 320 480  # OK
await ann "game password 1"
click ann 430 281
type_text ann "$password"
click ann 430 343
type_text ann "$password"
shot ann "game password"
click ann 430 398  # OK
await ann "clubhouse host"
sleep 1
shot ann "clubhouse alone"
ann_alone=$last_shot
say "Ann hosts \"$game_name\""

# The stranger heard it and lied about it, twice, in Ann's name.
for _ in $(seq $((wait_s * 10))); do kill -0 "$stranger_pid" 2>/dev/null || break; sleep 0.1; done
wait "$stranger_pid"
stranger_code=$?
stranger_pid=""
[ "$stranger_code" -eq 0 ] && grep -qx "sent 2" "$dir/stranger.out" ||
  fail "" "the stranger's lies about Ann's game (exit $stranger_code, see $dir/stranger.out)"

# ---- Robin joins: a wrong password first -------------------------------------------------------

# Ann's game is the games list's row under the create row; the action
# button joins it.
# Ann's game reaches Robin's list over the LAN as soon as his machine gets
# to it: the row (495-725 across, 271-287 down) is looked at every second
# until it holds text, at most QRL_LANROAD_WAIT.
join_attempt() {
  local typed=$1 n=$2 t0=$SECONDS written=0
  while [ $((SECONDS - t0)) -le "$wait_s" ]; do
    shot robin "games list before $n"
    written=$(ink "$last_shot" 230 16 495 271)
    [ "${written:-0}" -ge 40 ] && break
    sleep 1
  done
  [ "${written:-0}" -ge 40 ] || fail robin "Ann's game in the games list ($last_shot)"
  click robin 575 279
  sleep 0.5
  shot robin "games list $n"
  click robin 455 356
  await robin "game password $n"
  click robin 430 343
  type_text robin "$typed"
  click robin 430 398  # OK
}
join_attempt "${password,,}" 1
await robin "box That password is not right."
sleep 0.5
shot robin "wrong password"
key robin Return
sleep 1
join_attempt "$password" 2
await robin "clubhouse guest"
say "Robin refused on a wrong password, taken on the right one"
# Robin's copy dropped both lies (the connection channel's debug output).
lies=$(grep -c "dropped: a game announced by another than its host" "${out[robin]}")
[ "${lies:-0}" -ge 2 ] || fail robin "both lies about Ann's game dropped (dropped ${lies:-0}, see ${out[robin]})"
grep -q "Stranger's Game" "${trace[robin]}" && fail robin "no stranger's game listed"
say "the stranger's lies dropped; Robin joined Ann's game where Ann is"

# ---- the clubhouses ----------------------------------------------------------------------------

# Robin says a line in the clubhouse chat; both clubhouses must show it,
# with Ann and Robin in the Pro Shop or On the Tee. The lists are read in
# the screenshots: the Pro Shop's rows (175-415 across, 240-370 down, right
# of its scroll bar), On the Tee's (540-785, 240-305) and the chat's
# (175-785, 412-495) must hold text in the lists' colours.
# The line and the other copy's player reach a clubhouse over the LAN, as
# soon as the machine gets to it: each copy's clubhouse is looked at again
# every second or so until both are shown (at most QRL_LANROAD_WAIT).
min_ink=${QRL_LANROAD_MIN_INK:-40}
declare -A shop tee chat
read_clubhouse() {
  local who=$1 picture=$2
  shop[$who]=$(ink "$picture" 240 130 175 240)
  tee[$who]=$(ink "$picture" 245 65 540 240)
  chat[$who]=$(ink "$picture" 610 83 175 412)
}
clubhouse_shown() {
  local who=$1 before=${2:-0}
  [ "${shop[$who]:-0}" -ge "$min_ink" ] && [ "${tee[$who]:-0}" -ge "$min_ink" ] &&
    [ "${chat[$who]:-0}" -ge $((before + min_ink)) ]
}
sleep 1
for who in ann robin; do
  shot "$who" "clubhouse before the chat"
  chat_before[$who]=$(ink "$last_shot" 610 83 175 412)
done
click robin 300 535  # the chat line
type_text robin "Fore!"
key robin Return
looked=$SECONDS
for who in ann robin; do
  while :; do
    sleep 1
    shot "$who" "clubhouse"
    read_clubhouse "$who" "$last_shot"
    clubhouse_shown "$who" "${chat_before[$who]:-0}" && break
    [ $((SECONDS - looked)) -lt "$wait_s" ] && continue
    clubhouse_shown "$who" ||
      fail "$who" "the clubhouse's Pro Shop, On the Tee and chat written ($last_shot: ${shop[$who]:-?}, ${tee[$who]:-?}, ${chat[$who]:-?} pixels)"
    fail "$who" "Robin's chat line shown (chat text ${chat_before[$who]:-?} pixels before, ${chat[$who]:-?} after)"
  done
  say "$who's clubhouse: Pro Shop ${shop[$who]}, On the Tee ${tee[$who]}, chat ${chat[$who]} pixels of text"
done
say "both clubhouses show who is there and Robin's line"

# ---- Tee Off -------------------------------------------------------------------------------------

click ann 200 249  # Robin in the Pro Shop
click ann 450 254  # the arrow onto the tee
sleep 0.5
shot ann "robin on the tee"
click ann 740 568  # Tee Off
for who in ann robin; do await "$who" "hole"; done
# A stage of a shot, wherever its ball lies.
at='( at -?[0-9]+,-?[0-9]+| behind the eye)?'
# The standings before the round, on both copies: closed with their Close
# button while they are up (they close themselves after 20 seconds in a
# network round). Once closed nothing of them may stay on either copy:
# Ann's turn then comes over the round, and Robin, watching it, must not
# keep them on his screen. The board's pale art is counted in a part of
# it that no HUD panel covers (400-700 across, 140-390 down).
board_art() {
  local total=0 colour n
  for colour in '#D8DECD' '#CAD2BD'; do
    n=$(convert "$1" -crop 300x250+400+140 +repage -fuzz 6% -fill black +opaque "$colour" -fill white \
      -opaque "$colour" -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
declare -A standings_art
for who in ann robin; do await "$who" "standings .*"; done
sleep 1
for who in ann robin; do
  shot "$who" "first tee standings"
  standings_art[$who]=$(board_art "$last_shot")
  [ "${standings_art[$who]}" -ge 40000 ] || fail "$who" "the standings shown (${standings_art[$who]} pixels of their art)"
done
for who in ann robin; do click "$who" 229 495; done  # Close
await ann "hole 1 shot 1 turn$at"
sleep 2
for who in ann robin; do
  shot "$who" "standings closed"
  left=$(board_art "$last_shot")
  say "$who's first tee: the standings' art ${standings_art[$who]} pixels while up, $left once closed"
  [ "$left" -le $((standings_art[$who] / 20)) ] || fail "$who" "nothing of the closed standings left ($left pixels of their art)"
done
say "both copies at the first tee"

# ---- the first hole -----------------------------------------------------------------------------

# A stroke of a copy's player, at the copy's `n`th turn of the hole (the
# host's copy tells every player's turns, a guest's its own): Space starts
# the swing, stops the power once the game says the needle has reached it
# and the accuracy once it says the needle has come down to its mark. The
# copies run the roads' swing (QRL_SWING_HOLD=1): the needle waits at
# each mark for the press, so a press however late on a loaded machine
# gives the stroke its power and no hook (pressed as soon as the game
# told the marks, a press reached a copy on a busy machine late enough to
# send three strokes in a row past the pond). Once the after-shot menu is
# up, its default row (Continue, or the drop for a ball in the water) is
# taken with Enter. An aim (a function given the copy) is taken before
# the swing.
stroke() {
  local who=$1 n=$2 aim=${3:-}
  await "$who" "hole 1 shot $n turn$at"
  sleep 0.5
  [ -n "$aim" ] && "$aim" "$who"
  shot "$who" "shot $n turn"
  key "$who" space
  await "$who" "hole 1 shot $n power mark$at"
  key "$who" space
  await "$who" "hole 1 shot $n accuracy mark$at"
  key "$who" space
  await "$who" "hole 1 shot $n rest$at"
  await "$who" "hole 1 shot $n after-shot menu$at"
  sleep 1
  shot "$who" "shot $n after-shot menu"
  key "$who" Return
}
# Every stroke's distance, the same on both copies.
same_distance() {
  local k=$1 a r
  await ann "hole 1 stroke $k distance [0-9.]+"
  await robin "hole 1 stroke $k distance [0-9.]+"
  a=$(stage_line ann "hole 1 stroke $k distance [0-9.]+")
  r=$(stage_line robin "hole 1 stroke $k distance [0-9.]+")
  [ "$a" = "$r" ] || fail "" "the same distance of stroke $k on both copies (Ann: \"${a#qrl3d: stage }\", Robin: \"${r#qrl3d: stage }\")"
  say "stroke $k: ${a##* } yards on both copies"
}
# The player whose ball lies farthest from the pin plays next: the road
# waits for the first copy to tell its player's next turn and plays it. The
# hole's first two strokes are shown on both copies, each at the same
# distance. Meanwhile each copy answers the other's keep-alives.
# A message box the game puts up on the way to a turn (the shot prediction
# that does not come to rest says so in one) is answered as a player
# answers it, with Enter, and told in the road's log.
declare -A turns=([ann]=0 [robin]=0)
declare -A boxes=([ann]=0 [robin]=0)
answer_boxes() {
  local who=$1 n
  n=$(grep -c '^qrl3d: stage box ' "${trace[$who]}" || true)
  while [ "${n:-0}" -gt "${boxes[$who]}" ]; do
    boxes[$who]=$((boxes[$who] + 1))
    say "$who's copy showed a box: \"$(grep '^qrl3d: stage box ' "${trace[$who]}" | sed -n "${boxes[$who]}p" | sed 's/^qrl3d: stage box //')\"; answered with Enter"
    sleep 0.5
    key "$who" Return
  done
}
# Once the road's own drop is made, a later stroke that ends in the water
# (a tree round the pond turns it back) opens the drop chooser again: it is
# answered as the road's drop was, on the allowed ground of the inset.
declare -A drops=([ann]=0 [robin]=0)
answering_drops=""
answer_drops() {
  local who=$1 n at_drop
  [ -n "$answering_drops" ] || return 0
  n=$(grep -c '^qrl3d: stage hole 1 shot [0-9]* drop chooser' "${trace[$who]}" || true)
  [ "${n:-0}" -gt "${drops[$who]}" ] || return 0
  drops[$who]=$n
  sleep 1
  shot "$who" "drop chooser again"
  at_drop=$(drop_point "$last_shot")
  [ -n "$at_drop" ] || fail "$who" "allowed ground on the drop inset ($last_shot)"
  set -- $at_drop
  say "$who's stroke came down in the water again: dropped at $1,$2 on the inset"
  click "$who" "$1" "$2"
}
next_turn() {
  local t=0 who
  while [ $t -lt $((wait_s * 10)) ]; do
    for who in "$@"; do
      stage_line "$who" "hole 1 shot $((turns[$who] + 1)) turn$at" >/dev/null && { turn_of=$who; return 0; }
      answer_boxes "$who"
      answer_drops "$who"
    done
    sleep 0.1
    t=$((t + 1))
  done
  fail ann "the next turn of the hole (after stroke $k)"
}
# The player on turn plays his next stroke, both copies show it the same,
# and the road waits for the turn after it.
play_turn() {
  turns[$turn_of]=$((turns[$turn_of] + 1))
  stroke "$turn_of" "${turns[$turn_of]}" "${1:-}"
  k=$((k + 1))
  same_distance $k
  next_turn ann robin
}

# ---- a drop -------------------------------------------------------------------------------------

# The hole is the seaside course's first, a par 5: both tee shots are aimed
# on the hole map down its first leg, a hundred pixels (some 190 yards)
# short of a pond (about 20 yards across, 36 long down the leg) right of
# the fairway past the bend: the default aim's straight drive went out of
# bounds. The pond cannot be reached from the first leg: the trees of the
# heavy rough at its near end (12 to 20 yards tall, their crowns some 6
# yards either side of their trunks) stand across every line from there to
# the water, and a stroke at it meets them 127-132 yards out. So each
# player's second stroke is aimed on the hole map at the second leg's
# fairway short of the pond and left of it (fifteen pixels, some 28 yards,
# left of its middle column and fifteen above its near bank), a line with
# no tree near it: the ball runs on down the fairway and rests 15 to 30
# yards left of the water's middle and 10 to 30 short of it (a golfer's
# own draw or fade moves it some yards). The player then on turn (the ball
# farthest from the pin) aims at the pond as a player aims at a spot he
# sees: he clicks it on the hole map (the map shows the hole whole at the
# left of the screen, the water in its own colour), a little on this side
# of its middle, and the game takes the club and the power for that
# distance: a pitch of 20 to 40 yards with no tree within 15 yards of its
# line. The map takes an aim within 45 degrees of the view, which faces
# the pin down the second leg, and the pond may lie a little further round:
# the player clicks a second time, the view having turned to the first.
# The point lies below the ball's marker on the map (the marker reaches 5
# pixels below the ball, and a click on it previews the shot instead).
# With the roads' swing and no wind a stroke carries its aim's distance
# give or take a few yards (a pitch comes down some yards past it), and
# the pitch comes down in the water; the after-shot menu's default is then
# the drop, and the drop chooser opens on that copy.
# The pond on the map (in the screenshot's map area, 0-124 across, 105-444
# down): the middle of its pixels, and the first of them down the middle
# column, the pond's near bank seen from the first leg.
pond_on_map() {
  convert "$1" -crop 125x340+0+105 +repage txt:- 2>/dev/null |
    awk -F'[,: ]+' '/#10305A/ { x[n] = $1; y[n] = $2; sx += $1; sy += $2; n++ }
      END {
        if (n < 20) exit
        cx = int(sx / n + 0.5); top = 1000
        for (i = 0; i < n; i++) if (x[i] == cx && y[i] < top) top = y[i]
        printf "%d %d %d %d\n", cx, 105 + int(sy / n + 0.5), 105 + top, n
      }'
}
# An aim: the hole map clicked (`clicks` times) at a point found from the
# pond on it (a function given the pond's middle, its near bank and its
# size, that prints the point), and told in the road's log as `what`. The
# pond is found on the first turn's map, where no ball's marker covers it
# yet: the map does not move over the hole.
pond_at=""
aim_from_pond() {
  local who=$1 what=$2 where=$3 clicks=${4:-1} point
  shot "$who" "before the aim $what"
  if [ -z "$pond_at" ]; then
    pond_at=$(pond_on_map "$last_shot")
    [ -n "$pond_at" ] || fail "$who" "the pond on the hole map ($last_shot)"
  fi
  point=$("$where" $pond_at)
  set -- $point $pond_at
  say "$who aims $what on the hole map: $1,$2 (the pond's middle $3,$4, its near bank at $5, $6 pixels of water)"
  for _ in $(seq "$clicks"); do
    DISPLAY=${display[$who]} xdotool mousemove --window "$(window_of "$who")" "$1" "$2" sleep 0.3 mousedown 1 sleep 0.15 mouseup 1
    sleep 1.5
  done
}
# A tee shot's aim: the pond's middle column a hundred pixels short of its
# middle, the fairway of the first leg.
down_the_fairway() { echo "$1 $(($2 - 100))"; }
aim_down_the_fairway() { aim_from_pond "$1" "down the fairway" down_the_fairway; }
# The second strokes' aim: the second leg's fairway short of the pond and
# left of it.
beside_the_pond() { echo "$(($1 - 15)) $(($3 - 15))"; }
aim_beside_the_pond() { aim_from_pond "$1" "beside the pond" beside_the_pond; }
# The pond itself: two pixels (some 4 yards) up and left of its middle,
# toward the ball. The water reaches 12 yards and more past that point
# along every line from where the ball lies, and 6 short of it.
into_the_pond() { echo "$(($1 - 2)) $(($2 - 2))"; }
aim_at_pond() { aim_from_pond "$1" "at the pond" into_the_pond 2; }
# The tee shots, then each player's second stroke beside the pond.
k=0
# Boxes before the hole (the wrong password's) were the road's own to answer.
for who in ann robin; do boxes[$who]=$(grep -c '^qrl3d: stage box ' "${trace[$who]}" || true); done
next_turn ann robin
while [ $k -lt 2 ]; do
  play_turn aim_down_the_fairway
done
while [ $k -lt 4 ]; do
  play_turn aim_beside_the_pond
done

# The stroke at the pond: the player on turn aims at it, and the road waits
# for the drop chooser or the next turn, whichever the game comes to. A
# next turn is a stroke that stayed dry: the road fails and says where it
# came to rest.
who=$turn_of
turns[$who]=$((turns[$who] + 1))
n=${turns[$who]}
stroke "$who" "$n" aim_at_pond
k=$((k + 1))
same_distance $k
dropper="" t0=$SECONDS
while [ $((SECONDS - t0)) -le "$wait_s" ]; do
  stage_line "$who" "hole 1 shot $n drop chooser$at" >/dev/null && { dropper=$who; break; }
  stage_line ann "hole 1 shot $((turns[ann] + 1)) turn$at" >/dev/null && break
  stage_line robin "hole 1 shot $((turns[robin] + 1)) turn$at" >/dev/null && break
  sleep 0.2
done
if [ -z "$dropper" ]; then
  shot "$who" "stroke at the pond stayed dry"
  fail "$who" "the drop chooser after the stroke at the pond (stroke $k, $(stage_line "$who" "hole 1 stroke $k distance [0-9.]+" | sed 's/.* //') yards, came to rest out of the water: see $last_shot)"
fi
say "stroke $k came down in the pond"
# The other copy, watching, asks every 15 seconds whether the player on
# turn is still there, and gives him up after six unanswered
# ("Keep-alive: N requests unanswered" counts them): the chooser is held
# open until it has asked twice, so that its first question's answer
# shows, then a point of the inset is clicked.
watcher=ann
[ "$dropper" = ann ] && watcher=robin
asked_before=$(grep -c "Keep-alive:" "${trace[$watcher]}")
sleep 1
shot "$dropper" "drop chooser"
opened=$SECONDS
for _ in $(seq $((wait_s * 10))); do
  [ "$(grep -c "Keep-alive:" "${trace[$watcher]}")" -ge $((asked_before + 2)) ] && break
  kill -0 "${pid[$watcher]}" 2>/dev/null || fail "$watcher" "waiting on the drop (the copy has ended)"
  sleep 0.1
done
[ "$(grep -c "Keep-alive:" "${trace[$watcher]}")" -ge $((asked_before + 2)) ] ||
  fail "$watcher" "two keep-alive requests while $dropper chooses the drop"
if grep -E "Keep-alive: [2-9][0-9]* requests unanswered|connection to the other players was lost" "${trace[$watcher]}" >&2; then
  fail "$watcher" "every keep-alive answered while $dropper chooses the drop"
fi
shot "$watcher" "watching the drop"
say "$dropper's drop chooser open $((SECONDS - opened)) s; $watcher's copy asked twice and was answered"
# The ground where the drop is allowed is drawn on the inset (281-640
# across, 205-474 down at 800 x 600) in its surface's colour lightened
# halfway to white, which no other ground, the water, the outline nor the
# arrow is: the player clicks that ground, at its point nearest the middle
# of it that has such ground a few pixels round it on every side (the help
# line along the top is left out). The ball is dropped there and the next
# turn comes.
drop_point() {
  convert "$1" -crop 360x270+281+205 +repage txt:- 2>/dev/null |
    awk -F'[(),: ]+' 'NR > 1 && $2 >= 14 && $3 >= 100 && $4 >= 100 && $5 >= 100 { on[$1 "," $2] = 1; sx += $1; sy += $2; n++ }
      END {
        if (n < 20) exit
        cx = sx / n; cy = sy / n; best = -1
        for (p in on) {
          split(p, q, ",")
          x = q[1] + 0; y = q[2] + 0
          if (!((x - 4) "," y in on) || !((x + 4) "," y in on) || !(x "," (y - 4) in on) || !(x "," (y + 4) in on)) continue
          d = (x - cx) ^ 2 + (y - cy) ^ 2
          if (best < 0 || d < best) { best = d; bx = x; by = y }
        }
        if (best >= 0) printf "%d %d %d\n", 281 + bx, 205 + by, n
      }'
}
shot "$dropper" "drop chooser held"
at_drop=$(drop_point "$last_shot")
[ -n "$at_drop" ] || fail "$dropper" "allowed ground on the drop inset ($last_shot)"
set -- $at_drop
click "$dropper" "$1" "$2"
await "$dropper" "hole 1 shot $n drop chosen"
shot "$dropper" "dropped"
say "$dropper dropped the ball"
for who in ann robin; do drops[$who]=$(grep -c '^qrl3d: stage hole 1 shot [0-9]* drop chooser' "${trace[$who]}" || true); done
answering_drops=1
next_turn ann robin
say "the next turn came: $turn_of's"

# ---- a click on the hole map as a turn comes ----------------------------------------------------

# On a loaded machine a turn once took no input at all (its HUD said "Click
# to swing", but Space, Escape, a drag or a click on the meter did nothing)
# when its player had clicked the hole map within a second of the turn's
# coming: the copy's window had lost the display's keyboard focus, the
# copy was inactive (no frame, every key to no window) and nothing on a
# display without a window manager gave the focus back. The player now on
# turn has his window's focus taken away, then aims at the green as it
# shows on the hole map (the club for the distance taken): the click comes
# 0.2 to 1 second after the copy tells the turn, while the turn is still
# being set up on a busy machine, and must give the window the focus back.
# Space must then start the swing, and both copies must show the stroke
# alike.
# The green on the map (its art's colour, in the map area of a screenshot
# taken before: 0-124 across, 105-444 down): the middle of its pixels.
green_on_map() {
  convert "$1" -crop 125x340+0+105 +repage txt:- 2>/dev/null |
    awk -F'[,: ]+' -v colour="$map_green" '$0 ~ colour { sx += $1; sy += $2; n++ }
      END { if (n >= 20) printf "%d %d %d\n", int(sx / n + 0.5), 105 + int(sy / n + 0.5), n }'
}
map_green='#296D20'
map_before=$(ls "$dir"/*-turn.png 2>/dev/null | tail -n 1)
at_green=$(green_on_map "$map_before")
[ -n "$at_green" ] || fail "$turn_of" "the green on the hole map ($map_before)"
# The display's keyboard focus first leaves the copy's window (given to the
# display's root) as the turn comes: the copy goes inactive, draws no frame
# and its keys reach no window, and this display, with no window manager,
# would never give the focus back. The player's click on the map must bring
# the window back, and then his Space must start the swing.
click_green_now() {
  local who=$1 w root
  set -- $at_green
  w=$(window_of "$who")
  root=$(DISPLAY=${display[$who]} timeout 5 xdotool search --maxdepth 0 "" 2>/dev/null | head -n 1)
  [ -n "$root" ] || fail "$who" "the display's root window"
  DISPLAY=${display[$who]} xdotool windowfocus "$root"
  await "$who" "window inactive [0-9]+"
  say "$who's window lost the keyboard focus as the turn came"
  say "$who clicks the green on the hole map as the turn comes: $1,$2 ($3 pixels of green)"
  DISPLAY=${display[$who]} xdotool mousemove --window "$w" "$1" "$2" mousedown 1 sleep 0.15 mouseup 1
  await "$who" "window active [0-9]+"
  sleep 1.5
}
green_player=$turn_of green_drops=${drops[$turn_of]}
turns[$turn_of]=$((turns[$turn_of] + 1))
stroke "$turn_of" "${turns[$turn_of]}" click_green_now
k=$((k + 1))
same_distance $k
say "the turn clicked on the map as it came took its swing"
next_turn ann robin

# Robin plays on until Ann's turn comes (at most fourteen strokes in all):
# his copy is killed while Ann's copy shows her turn. The trees at the
# pond's far end (14 and 16 yards tall, 30-40 yards down the line to the
# pin from its banks) stand in the way of a dropped ball's stroke at the
# pin: a ball of Robin's dropped there is first played out to the second
# leg's fairway left of them (on the hole map 26 pixels left of the pond's
# middle column and 41 below its near bank, some 75 yards down the leg and
# 11 yards and more clear of every tree), then at the pin.
out_to_the_fairway() { echo "$(($1 - 26)) $(($3 + 41))"; }
aim_out_to_the_fairway() { aim_from_pond "$1" "out to the fairway" out_to_the_fairway; }
# Robin's ball lies at the pond while the stroke at the green, if it was
# his, came down in the water again.
out_from_the_drop=""
[ "$dropper" = robin ] && { [ "$green_player" != robin ] || [ "${drops[robin]}" -gt "$green_drops" ]; } &&
  out_from_the_drop=aim_out_to_the_fairway
while [ "$turn_of" = robin ] && [ $k -lt 14 ]; do
  play_turn $out_from_the_drop
  out_from_the_drop=""
done
[ "$turn_of" = ann ] || fail robin "Ann's turn within fourteen strokes"
if grep -E "Keep-alive: [2-9][0-9]* requests unanswered" "${trace[ann]}" "${trace[robin]}" >&2; then
  fail "" "every keep-alive answered"
fi

# ---- Robin's copy ends --------------------------------------------------------------------------

# Killed as a crash kills it, while Ann's copy shows her turn: Ann is told.
kill -9 "${pid[robin]}"
wait "${pid[robin]}" 2>/dev/null
pid[robin]=""
# With no other player left the game says so in a box and ends the round
# once Ann has read it (the main menu comes); her copy goes on, and ends
# cleanly when asked.
killed=$SECONDS
await ann "net message All the other players have left the game."
say "Ann was told Robin left after $((SECONDS - killed)) s"
shot ann "robin has left"
click ann 398 480  # OK
sleep 3
shot ann "after robin left"
kill -0 "${pid[ann]}" 2>/dev/null || fail "" "Ann's copy going on after Robin left (it has ended)"
kill -TERM "${pid[ann]}"
for _ in $(seq 100); do kill -0 "${pid[ann]}" 2>/dev/null || break; sleep 0.1; done
kill -0 "${pid[ann]}" 2>/dev/null && fail ann "Ann's copy ending on SIGTERM within 10 s"
wait "${pid[ann]}"
code=$?
pid[ann]=""
[ "$code" -eq 0 ] || fail "" "Ann's copy ending cleanly (exit code $code)"
say "Ann was told Robin left; her copy went on and ended cleanly"

# Every call the game made reached real code.
for who in ann robin; do
  if grep -q "is not built yet" "${trace[$who]}"; then
    grep "is not built yet" "${trace[$who]}" >&2
    fail "$who" "nothing not built"
  fi
done
say "the LAN road: every stage came (screenshots and traces in $dir)"
