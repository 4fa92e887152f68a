#!/usr/bin/env bash
# Builds the benchmarks in the build a player gets (scripts/play.sh's tree and
# flags) and runs every benchmark program:
#   scripts/bench.sh [--smoke | --summary] [benchmark options...]
# --smoke runs each benchmark once, briefly: it checks that every program
# builds, sets up and runs (CI does not run them), and its figures mean nothing.
# A whole run ends with the summary: what a player notices most, each figure
# beside its peer with the ratio (the tee view without water and over the
# pond at 800 x 600 and 1600 x 1200, the shot film's median and worst frame,
# the start to the main loop, the mixer). --summary runs only the benchmarks
# of the summary and prints it. A figure missing from the summary fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=all
case "${1:-}" in
  --smoke) mode=smoke; shift ;;
  --summary) mode=summary; shift ;;
esac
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
[ "$mode" = smoke ] && args=(--benchmark_min_time=0 "${args[@]}")

# The summary's benchmarks, a program and a filter each.
declare -A summary_filter=(
  [bench_scene_frame]='^BM_(TeeViewAsPlayed|LlvmpipeSameTeeView)/[12]/'
  [bench_scene_water]='^BM_(WaterTeeViewAsPlayed/[12]/[01]|LlvmpipeSameWaterTeeView/[12])/'
  [bench_scene]='^BM_(FilmedFrameFullScreen|LlvmpipeSameFilmedWork)/'
  [bench_foundation]='^BM_StartToMainLoop/[01]/'
  [bench_audio]='^BM_SameMixAsSdlMixer'
)

failed=()
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && [[ $b != *.* ]] || continue
  name=$(basename "$b")
  rm -f "$b.json"
  case $mode in
    smoke)
      echo "== $name"
      "$b" "${args[@]}" >"$b.log" 2>&1 || { tail -n 30 "$b.log"; failed+=("$name"); continue; }
      grep -c '^BM_\|^[A-Za-z].*/' "$b.log" | sed 's/^/   benchmarks run: /' || true ;;
    summary)
      [ -n "${summary_filter[$name]:-}" ] || continue
      echo "== $name"
      "$b" --benchmark_filter="${summary_filter[$name]}" --benchmark_out="$b.json" --benchmark_out_format=json \
        "${args[@]}" || failed+=("$name") ;;
    all)
      echo "== $name"
      "$b" --benchmark_out="$b.json" --benchmark_out_format=json "${args[@]}" || failed+=("$name") ;;
  esac
done

# One figure of a benchmark's first run from a program's JSON report: the
# run whose name is `run` (its arguments in full) followed by nothing or by
# the run's settings ("/real_time", "/iterations:5"...). Empty when missing
# or failed.
figure() {
  local file=$1 run=$2 key=$3
  [ -f "$file" ] || return 0
  awk -v run="$run" -v key="$key" '
    function value(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); gsub(/"/, "", line); return line }
    /^ *"name": / {
      n = value($0)
      mine = n == run || (index(n, run "/") == 1 && substr(n, length(run) + 2, 1) ~ /[a-z_]/)
      next
    }
    mine && /^ *"error_occurred": true/ { exit }
    mine && index($0, "\"" key "\":") { print value($0); exit }
  ' "$file"
}

summary() {
  local dir=$build/bench missing=0
  # Rows: label, program, our run, peer's program, peer's run, key, unit (ms: less is
  # better; voices a core carries: more is), peer's name.
  local rows=(
    "tee view, hole 1, 800x600 median|bench_scene_frame|BM_TeeViewAsPlayed/1|bench_scene_frame|BM_LlvmpipeSameTeeView/1|median ms|ms|llvmpipe, same work"
    "tee view, hole 1, 1600x1200 median|bench_scene_frame|BM_TeeViewAsPlayed/2|bench_scene_frame|BM_LlvmpipeSameTeeView/2|median ms|ms|llvmpipe, same work"
    "tee view, pond 14, 800x600 median|bench_scene_water|BM_WaterTeeViewAsPlayed/1/1|bench_scene_water|BM_LlvmpipeSameWaterTeeView/1|median ms|ms|llvmpipe, same work"
    "tee view, pond 14, 1600x1200 median|bench_scene_water|BM_WaterTeeViewAsPlayed/2/1|bench_scene_water|BM_LlvmpipeSameWaterTeeView/2|median ms|ms|llvmpipe, same work"
    "shot film, 800x600 median frame|bench_scene|BM_FilmedFrameFullScreen|bench_scene|BM_LlvmpipeSameFilmedWork|median ms|ms|llvmpipe, same work"
    "shot film, 800x600 worst frame|bench_scene|BM_FilmedFrameFullScreen|bench_scene|BM_LlvmpipeSameFilmedWork|worst ms|ms|llvmpipe, same work"
    "start to the main loop|bench_foundation|BM_StartToMainLoop/0|bench_foundation|BM_StartToMainLoop/1|real_time|ms|the start measuring the clock"
    "mixer, 16 voices|bench_audio|BM_SameMixAsSdlMixer/16|bench_audio|BM_SameMixAsSdlMixer_PeerSdlMixer/16|voices_per_core|v/core|SDL_mixer, same mix"
    "mixer, 64 voices|bench_audio|BM_SameMixAsSdlMixer/64|bench_audio|BM_SameMixAsSdlMixer_PeerSdlMixer/64|voices_per_core|v/core|SDL_mixer, same mix"
  )
  echo
  echo "== summary (against the peer: how many times better ours is, the peer's time over ours or our"
  echo "   voices a core carries over the peer's; above 1 is better than the peer)"
  printf '%-36s %14s %14s %8s  %s\n' "figure" "ours" "peer" "vs peer" "peer"
  local row label prog run peerProg peerRun key unit peerName ours peer ratio
  for row in "${rows[@]}"; do
    IFS='|' read -r label prog run peerProg peerRun key unit peerName <<<"$row"
    ours=$(figure "$dir/$prog.json" "$run" "$key")
    peer=$(figure "$dir/$peerProg.json" "$peerRun" "$key")
    if [ -z "$ours" ] || [ -z "$peer" ]; then
      printf '%-36s %14s %14s %8s  %s\n' "$label" "${ours:-missing}" "${peer:-missing}" "-" \
        "$peerName (missing from the reports, or failed: $run, $peerRun)"
      missing=1
      continue
    fi
    ratio=$(awk -v a="$ours" -v b="$peer" -v u="$unit" 'BEGIN {
      if (u == "ms") { if (a > 0) printf "%.2fx", b / a; else print "-" }
      else { if (b > 0) printf "%.2fx", a / b; else print "-" } }')
    printf '%-36s %14s %14s %8s  %s\n' "$label" "$(printf '%.1f %s' "$ours" "$unit")" \
      "$(printf '%.1f %s' "$peer" "$unit")" "$ratio" "$peerName"
  done
  # The water's own cost: the pond's frames against the same frames taken dry.
  local size keyed dry
  for size in 1 2; do
    keyed=$(figure "$dir/bench_scene_water.json" "BM_WaterTeeViewAsPlayed/$size/1" "median ms")
    dry=$(figure "$dir/bench_scene_water.json" "BM_WaterTeeViewAsPlayed/$size/0" "median ms")
    [ -n "$keyed" ] && [ -n "$dry" ] &&
      awk -v k="$keyed" -v d="$dry" -v s="$([ $size = 1 ] && echo 800x600 || echo 1600x1200)" \
        'BEGIN { if (d > 0) printf "pond 14 at %s: water %.2f ms against the same frames dry %.2f ms, %.2fx\n", s, k, d, k / d }'
  done
  echo "(one run on $(nproc) processors this process may use; a shared machine's figures vary from run to run)"
  return $missing
}

if [ "$mode" != smoke ]; then
  summary || failed+=("summary")
fi
if ((${#failed[@]})); then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
