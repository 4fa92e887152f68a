#!/bin/sh
# Runs one test program in a folder of its own (its home, settings, data,
# runtime and temporary folders lie below it), made afresh for this run of
# CTest: RUNS/run-<CTest's process>/<test>. Two runs in one tree, or a run
# beside a test started by hand, never share a folder, so none empties
# another's. A passed test's folder is removed, and its run's folder with
# the last of them; a failed test's folder stays for a look (a picture that
# did not match its reference is in its tmp) until a run started after its
# own has ended.
#   [QRL_TEST_FILTER=FILTER] run_in_own_folder.sh RUNS TEST PROGRAM [ARGUMENT]...
runs=$1
name=$2
shift 2
# CTest starts this shell itself: its parent is the run, alive as long as
# the run is. Folders of runs whose CTest has ended are done with.
run=$runs/run-$PPID
for old in "$runs"/run-*; do
  [ -d "$old" ] || continue
  [ -d "/proc/${old##*/run-}" ] || rm -rf "$old" 2>/dev/null
done
folder=$run/$name
rm -rf "$folder"
# The home and the folders below it are there, as a player's are: a copy of
# the game a test starts finds them as it would at home. A test of the same
# run that passed meanwhile may take the run's folder away while it is still
# empty: the folders are made again then.
tries=0
until mkdir -p "$folder/tmp" "$folder/home" "$folder/config" "$folder/data" "$folder/cache" "$folder/state" \
  "$folder/run" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -ge 20 ]; then
    echo "the test's folder $folder cannot be made" >&2
    exit 1
  fi
done
chmod 700 "$folder/run"
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/data" \
  XDG_CACHE_HOME="$folder/cache" XDG_STATE_HOME="$folder/state" XDG_RUNTIME_DIR="$folder/run" \
  QRL_CONFIG_DIR="$folder" TMPDIR="$folder/tmp" TEST_TMPDIR="$folder/tmp" QRL_TEST_FOLDER="$folder"
# QRL_TEST_FILTER narrows the run to the cases it names among those the
# test's own filter in the environment gives it (a part of its own its long
# case, the shards every other): a flag on the command line would replace
# that filter, and a case of a part of its own would run in a shard too, or
# a part run every case named. The cases both filters name are listed and
# run by name; with shards, each named case still runs in one shard. A test
# none of whose cases is named runs none and passes.
cases() {
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'
}
status=0
if [ -n "${QRL_TEST_FILTER:-}" ]; then
  own=$folder/own-cases
  named=$folder/named-cases
  if "$@" --gtest_list_tests >"$folder/listed" && cases <"$folder/listed" >"$own" &&
    "$@" --gtest_list_tests "--gtest_filter=$QRL_TEST_FILTER" >"$folder/listed" && cases <"$folder/listed" >"$named"; then
    both=$(grep -Fxf "$own" "$named" | paste -sd: -)
    "$@" "--gtest_filter=${both:--*}" || status=$?
  else
    echo "the test's cases cannot be listed" >&2
    status=1
  fi
else
  "$@" || status=$?
fi
if [ "$status" -eq 0 ]; then
  rm -rf "$folder"
  rmdir "$run" "$runs" 2>/dev/null
  exit 0
fi
echo "the test's folder is kept: $folder" >&2
if [ "$status" -gt 128 ]; then
  # Ended by a signal: this shell ends by the same one, so CTest names it.
  signal=$(kill -l "$status")
  trap - "$signal"
  kill -s "$signal" $$
fi
exit "$status"
