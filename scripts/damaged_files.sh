#!/usr/bin/env bash
# Runs the damaged-files loop (fuzz/damaged_files.cpp) in the sanitizer tree:
# the data tool's saved games, saved shots and golfer profiles, each damaged
# a few hundred ways (cut short, bits flipped, extreme words, bytes put in
# or taken out), through the program's loaders and screens. It fails on the
# first file that crashes or hangs the game or has an impossible value
# shown; that file is left in the build's fuzz/damaged folder.
#   scripts/damaged_files.sh [files per kind, default 500] [seed, default 1]
# Like the fuzz targets it keeps its saves and settings in folders of its
# own, never the user's.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-500}
seed=${2:-1}
build=${QRL_FUZZ_BUILD:-${QRL_TEST_BUILD:-build-test}}
if [ ! -f "$build/build.ninja" ]; then
  QRL_TEST_BUILD=$build ./scripts/test.sh configure >/dev/null
fi
cmake --build "$build" --target damaged_files qrl_sample_data
own=$(cd "$build" && pwd)/fuzz/own/damaged_files
mkdir -p "$own"
cd "$build/fuzz"
env HOME="$own/home" XDG_CONFIG_HOME="$own/config" XDG_DATA_HOME="$own/data" XDG_RUNTIME_DIR="$own/run" \
  QRL_CONFIG_DIR="$own/settings" ./damaged_files "$count" "$seed" 2>damaged_files.log
