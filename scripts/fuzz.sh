#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one briefly on its seed corpus,
# so a target that no longer builds, crashes on a seed or finds something in
# a few seconds stops CI. Findings are left in the build folder.
#   scripts/fuzz.sh [seconds per target, default 5] [build|run]
# The targets are built in the test tree (scripts/test.sh's, configured with
# clang and the fuzz targets on), linked with its libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
step=${2:-all}
build=${QRL_FUZZ_BUILD:-${QRL_TEST_BUILD:-build-test}}
targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
if [ "$step" != run ]; then
  if [ ! -f "$build/build.ninja" ]; then
    QRL_TEST_BUILD=$build ./scripts/test.sh configure >/dev/null
  fi
  cmake --build "$build" --target "${targets[@]}"
fi
[ "$step" = build ] && exit 0
for t in "${targets[@]}"; do
  case $t in
    fuzz_bigfile) seeds=fuzz/corpus/bigfile ;;
    fuzz_holefiles) seeds=fuzz/corpus/holefiles ;;
    fuzz_bmp) seeds=fuzz/corpus/bmp ;;
    fuzz_madframe) seeds=fuzz/corpus/madframe ;;
    fuzz_dct) seeds=fuzz/corpus/dct ;;
    fuzz_golferrecord) seeds=fuzz/corpus/golferrecord ;;
    fuzz_tilemasks) seeds=fuzz/corpus/tilemasks ;;
    *) seeds=fuzz/corpus/unpack ;;
  esac
  # New inputs go to a scratch folder; the seeds in the tree stay as they are.
  mkdir -p "$build/fuzz/work/$t"
  log="$build/fuzz/$t.log"
  echo "== $t (${seconds}s)"
  if ! (cd "$build/fuzz" && "./$t" -max_total_time="$seconds" "work/$t" "$OLDPWD/$seeds") >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $t stopped on a finding; its input is in $build/fuzz"
    exit 1
  fi
  tail -n 1 "$log"
done
