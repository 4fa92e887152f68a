#!/usr/bin/env bash
# Builds the threading tests with ThreadSanitizer in a folder of their own
# and runs them; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QRL_TSAN_BUILD:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRL_TSAN=ON -DQRL_BUILD_BENCH=OFF
cmake --build "$build" --target test_syscore test_foundation test_ui test_renderer test_sockets_tsan test_net test_frontend
export TSAN_OPTIONS=halt_on_error=1
ctest --no-tests=error --test-dir "$build" --output-on-failure -R '^(syscore|foundation)$'
# The renderer module: its drawing threads take the triangle queue while the
# program goes on setting up the frame and building textures.
ctest --no-tests=error --test-dir "$build" --output-on-failure -R '^renderer$'
# Of the interface tests, the busy pump's: its thread runs the screen while
# the test's main thread is held.
"$build"/tests/test_ui --gtest_filter='Pump.*'
# The wait screen over a stalled banner fetch: closing it stops the pump
# (which ends the fetch) before the screen goes; and a whole wait, its
# banners run by the program's idle frame on the pump while the main
# thread waits for the shot.
# The front end's cases by filter, through its shards and its parts of their
# own (each named case runs in the one test that holds it): a filter that
# names no case fails the run.
frontend() {
  if [ -z "$("$build"/tests/test_frontend --gtest_list_tests --gtest_filter="$1" | grep '^  ')" ]; then
    echo "tsan.sh: no front end test is named by $1" >&2
    exit 1
  fi
  QRL_TEST_FILTER=$1 ctest --no-tests=error --test-dir "$build" --output-on-failure -R '^frontend/'
}
frontend 'WaitScreenTest.ItClosesWhileAFetchStalls:WaitRun.*'
# The sockets: handlers on the notification thread, sends from several
# threads, a socket closed while its handler runs.
"$build"/tests/test_sockets_tsan
# The network, whole: the sockets and the comm layer with its threads, the
# sessions, and the members, machines and copies in processes of their own
# (each built here with the sanitizer too); then the front end's network
# screens: the lobby, the clubhouse, the host and join copies, a match
# resumed, the VORN screens and rounds, the logins and the network waits.
ctest --no-tests=error --test-dir "$build" --output-on-failure -R '^net/'
frontend 'Lobby*:Connection*:Clubhouse*:NetGame*:NetModes*:GamePasswords*:InternetLogin*:InternetHosting*:AccountLogin*:NetWaitPopupTest*:Vorn*'
# The copies, one test a run: under the sanitizer a test of several program
# copies takes minutes, and the front end's time limit is for a whole run.
copies=$("$build"/tests/test_frontend --gtest_list_tests \
  --gtest_filter='LobbyCopies*:HostJoinCopies*:HostJoinInternet*:MatchResumeCopies*' |
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
for test in $copies; do
  frontend "$test"
done
