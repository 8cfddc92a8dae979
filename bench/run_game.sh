#!/usr/bin/env bash
# Whole-process benchmark: a headless scripted day of the real game (start, walk,
# a question, the day's result, quit), run several times, each with a fresh
# settings store. Reports wall time and peak resident memory of each run.
#
#   bench/run_game.sh [BUILD_DIR] [RUNS]     (defaults: build, 5)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
game=$build/bin/office-boss
if [[ ! -x $game ]]; then
  echo "run_game.sh: no game at $game (build it first: cmake --build $build --target office-boss)" >&2
  exit 2
fi
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "run_game.sh: RUNS must be a whole number above 0, got \"$runs\"" >&2
  exit 2
fi

script=$(mktemp)
trap 'rm -f "$script"' EXIT
cat >"$script" <<'DAY'
# Title screen, then the start button on the default character.
step 30
press playbt
# The boss walks while walkers come in (one every 501 frames).
stick 0 1
step 600
stick 1 0
step 600
stick 0 0
# A question, answered.
call taichi player mondaii 1
press a1
wait 3
# The day's result, then back to the title.
press ExitBt
press Kekka
step 30
quit
DAY

# Python's wait4 gives each run's own peak resident set size.
python3 - "$game" "$script" "$runs" <<'PY'
import json, os, statistics, subprocess, sys, tempfile, time

game, script, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
walls, peaks = [], []
for run in range(1, runs + 1):
    with tempfile.TemporaryDirectory() as data, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        p = subprocess.Popen([game, "--headless", "--data-dir", data, "--script", script], stdout=out, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        out.seek(0)
        replies = [json.loads(line) for line in out.read().decode().splitlines() if line.strip()]
        failed = [r for r in replies if not r.get("ok")]
        if code != 0 or failed:
            err.seek(0)
            sys.stderr.write(f"run {run}: exit status {code}, failed replies: {failed}\n{err.read().decode()}")
            sys.exit(1)
        frames = max((r["frame"] for r in replies if "frame" in r), default=0)
    peak_mib = usage.ru_maxrss / 1024  # kilobytes on Linux
    walls.append(wall)
    peaks.append(peak_mib)
    print(f"run {run}: {wall * 1000:7.1f} ms wall, {usage.ru_utime + usage.ru_stime:6.3f} s cpu, "
          f"{peak_mib:6.1f} MiB peak RSS, {frames} frames")
print(f"{runs} runs: wall min {min(walls) * 1000:.1f} ms, median {statistics.median(walls) * 1000:.1f} ms, "
      f"max {max(walls) * 1000:.1f} ms; peak RSS max {max(peaks):.1f} MiB")
PY
