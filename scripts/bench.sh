#!/usr/bin/env bash
# Builds the benchmarks in the build a player gets (scripts/play.sh's tree and
# flags) and runs every benchmark program:
#   scripts/bench.sh [--smoke] [benchmark options...]
# --smoke runs each benchmark once, briefly: it checks that every program
# builds, sets up and runs (CI does not run them), and its figures mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=0
if [ "${1:-}" = --smoke ]; then smoke=1; shift; fi
build=${QRL_BENCH_BUILD:-build}
./scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRL_BUILD_TESTS=OFF -DQRL_BUILD_BENCH=ON
cmake --build "$build"
# The benchmarks run the game's own code: their settings and saves stay in
# the build folder, never the user's (the build above keeps the user's
# compiler cache).
own=$(cd "$build" && pwd)/bench/own
export HOME=$own/home XDG_CONFIG_HOME=$own/config XDG_DATA_HOME=$own/data \
  XDG_RUNTIME_DIR=$own/run QRL_CONFIG_DIR=$own/settings
args=("$@")
((smoke)) && args=(--benchmark_min_time=0 "${args[@]}")
failed=()
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if ((smoke)); then
    "$b" "${args[@]}" >"$b.log" 2>&1 || { tail -n 30 "$b.log"; failed+=("$(basename "$b")"); continue; }
    grep -c '^BM_\|^[A-Za-z].*/' "$b.log" | sed 's/^/   benchmarks run: /' || true
  else
    "$b" "${args[@]}" || failed+=("$(basename "$b")")
  fi
done
if ((${#failed[@]})); then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
