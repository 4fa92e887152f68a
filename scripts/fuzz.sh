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
seeds_of() {
  case $1 in
    fuzz_bigfile) echo fuzz/corpus/bigfile ;;
    fuzz_holefiles) echo fuzz/corpus/holefiles ;;
    fuzz_bmp) echo fuzz/corpus/bmp ;;
    fuzz_madframe) echo fuzz/corpus/madframe ;;
    fuzz_dct) echo fuzz/corpus/dct ;;
    fuzz_golferrecord) echo fuzz/corpus/golferrecord ;;
    fuzz_tilemasks) echo fuzz/corpus/tilemasks ;;
    fuzz_shapes) echo fuzz/corpus/shapes ;;
    fuzz_fonts) echo fuzz/corpus/fonts ;;
    fuzz_holedesc) echo fuzz/corpus/holedesc ;;
    fuzz_catalogue) echo fuzz/corpus/catalogue ;;
    fuzz_bank) echo fuzz/corpus/bank ;;
    fuzz_mixdata) echo fuzz/corpus/mixdata ;;
    fuzz_stream) echo fuzz/corpus/stream ;;
    fuzz_session) echo fuzz/corpus/session ;;
    fuzz_soundstream) echo fuzz/corpus/soundstream ;;
    fuzz_savedgame) echo fuzz/corpus/savedgame ;;
    fuzz_savedshot) echo fuzz/corpus/savedshot ;;
    fuzz_profile) echo fuzz/corpus/profile ;;
    *) echo fuzz/corpus/unpack ;;
  esac
}
# One target: new inputs go to a scratch folder, the seeds in the tree stay
# as they are.
# The readers run the game's own code: any setting or save it keeps goes to
# the target's own folders, never the user's, and so does what it puts in a
# temporary folder (libFuzzer's time limit ends a target before it cleans
# up). This run's folders are made afresh and removed at its end.
own_root=$(mkdir -p "$build/fuzz" && mktemp -d "$(cd "$build/fuzz" && pwd)/own.XXXXXX")
trap 'rm -rf "$own_root"' EXIT
run_one() {
  local t=$1 seeds own=$own_root/$1
  seeds=$(seeds_of "$t")
  mkdir -p "$build/fuzz/work/$t" "$own/tmp"
  (cd "$build/fuzz" && env HOME="$own/home" XDG_CONFIG_HOME="$own/config" XDG_DATA_HOME="$own/data" \
    XDG_RUNTIME_DIR="$own/run" QRL_CONFIG_DIR="$own/settings" TMPDIR="$own/tmp" \
    "./$t" -max_total_time="$seconds" "work/$t" "$OLDPWD/$seeds") >"$build/fuzz/$t.log" 2>&1
}
# As many targets at once as there are processors.
slots=$(nproc)
failed=()
declare -A pid_of
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= slots)); do wait -n || true; done
  run_one "$t" &
  pid_of[$t]=$!
done
for t in "${targets[@]}"; do
  if wait "${pid_of[$t]}"; then
    echo "== $t (${seconds}s): $(tail -n 1 "$build/fuzz/$t.log")"
  else
    failed+=("$t")
  fi
done
for t in "${failed[@]}"; do
  echo "== $t"
  tail -n 40 "$build/fuzz/$t.log"
  echo "fuzz: $t stopped on a finding; its input is in $build/fuzz"
done
((${#failed[@]} == 0))
