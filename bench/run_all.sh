#!/usr/bin/env bash
# Every benchmark, each side by side with its reference, then all the ratios together:
# the engine and office benchmarks, the drawn frame under software OpenGL in a virtual
# X server, and the whole-process runs of the game; last, bench/ratios.py's one table
# (each ratio from interleaved runs of its two sides, instruction counts, goals).
#
#   bench/run_all.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 5)
#
# Needs the benchmarks, render_benchmarks and office-boss targets built in BUILD_DIR
# (RelWithDebInfo: the default preset) and xvfb-run for the drawn frame.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build}
reps=${2:-5}
for bin in benchmarks render_benchmarks office-boss; do
  if [[ ! -x $build/bin/$bin ]]; then
    echo "run_all.sh: no $bin in $build/bin (cmake --build $build --target benchmarks render_benchmarks office-boss)" >&2
    exit 2
  fi
done
command -v xvfb-run >/dev/null || { echo "run_all.sh: xvfb-run is missing (Debian package xvfb)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "run_all.sh: valgrind is missing (Debian package valgrind)" >&2; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Repetitions run back to back, and each reference is registered next to its side, so
# that the two meet nearly the same load on a shared machine. (Google Benchmark's
# random interleaving spreads them over the whole run instead: on a busy machine that
# gave wider spreads, references slower than our sides included.)
repeat=(--benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true)

echo "== engine and office ($build/bin/benchmarks)"
"$build/bin/benchmarks" "${repeat[@]}" | tee "$out/engine.txt"
echo
echo "== drawn frame, software OpenGL at 1280x720 ($build/bin/render_benchmarks)"
LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
  "$build/bin/render_benchmarks" "${repeat[@]}" | tee "$out/render.txt"
echo
echo "== whole process (bench/run_game.sh)"
"$top/bench/run_game.sh" "$build" 5 | tee "$out/game.txt"

echo
echo "== every ratio, its two sides interleaved, with instruction counts (bench/ratios.py)"
LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
  python3 "$top/bench/ratios.py" "$build" "$reps"
