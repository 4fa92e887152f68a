#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, writes
# the sample data and runs every test:
#   scripts/test.sh [setup|configure|build|test]...   (default: all four)
# The tree is clang's (QRL_TEST_BUILD, default build-test); the fuzz targets
# are built in the same tree, on the same libraries (scripts/fuzz.sh), so the
# libraries carry the fuzzer's coverage too.
#   scripts/test.sh --play-tree [setup|configure|build|test]...
# does the same in the player's build (QRL_PLAY_BUILD, default build: gcc,
# RelWithDebInfo, as scripts/play.sh makes it) with the tests built in: every
# test passes there too, without a sanitizer's slower pace and its
# quarantine of freed memory.
set -euo pipefail
cd "$(dirname "$0")/.."
play=0
if [ "${1:-}" = --play-tree ]; then
  play=1
  shift
fi
if ((play)); then
  build=${QRL_PLAY_BUILD:-build}
else
  build=${QRL_TEST_BUILD:-build-test}
fi
steps=("$@")
((${#steps[@]})) || steps=(setup configure build test)
for step in "${steps[@]}"; do
  case $step in
    setup) ./scripts/setup.sh ;;
    configure)
      if ((play)); then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRL_BUILD_TESTS=ON -DQRL_BUILD_BENCH=OFF
      else
        CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DQRL_SANITIZE=ON -DQRL_BUILD_FUZZ=ON -DQRL_BUILD_BENCH=OFF -DQRL_WERROR=ON
      fi ;;
    build) cmake --build "$build" ;;
    test)
      export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
      export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
      # Two slots a core: a test that keeps a core busy takes two, one that
      # mostly waits on other processes one (cmake/qrl.cmake).
      ctest --test-dir "$build" --output-on-failure -j "$((2 * $(nproc)))" ;;
    *) echo "test.sh: unknown step '$step' (setup, configure, build or test)" >&2; exit 2 ;;
  esac
done
