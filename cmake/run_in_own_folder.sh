#!/bin/sh
# Runs one test program in the folder of its own that CTest's environment
# gives it (its home, settings, data, runtime and temporary folders lie
# below it): emptied before the test, removed once it passed. A failed
# test's folder stays in the build tree for a look (a picture that did not
# match its reference is in its tmp); the next run empties it first.
#   [QRL_TEST_FILTER=FILTER] run_in_own_folder.sh FOLDER PROGRAM [ARGUMENT]...
folder=$1
shift
rm -rf "$folder"
# The home and the folders below it are there, as a player's are: a copy of
# the game a test starts finds them as it would at home.
mkdir -p "$folder/tmp" "$folder/home" "$folder/config" "$folder/data" "$folder/cache" "$folder/state" \
  "$folder/run" || exit 1
chmod 700 "$folder/run"
# QRL_TEST_FILTER narrows the run to the cases it names, over the filter the
# test's own part or shards give in the environment (a flag on the command
# line wins over it); with shards, each named case still runs in one shard.
if [ -n "${QRL_TEST_FILTER:-}" ]; then
  "$@" "--gtest_filter=$QRL_TEST_FILTER"
else
  "$@"
fi
status=$?
if [ "$status" -eq 0 ]; then
  rm -rf "$folder"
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
