#!/usr/bin/env bash
# Whole-process benchmarks of the real game, headless:
# - a scripted day (title, start, the boss walking while the walkers come in, a
#   question answered, the day's result, back to the title, quit), run several times,
#   each with a fresh settings store: game seconds played against wall seconds, from
#   exec to exit;
# - start-up: from exec to the first reply line of the driver (one query command on
#   standard input), and the peak resident memory of that process (wait4).
# Prints each run, then the ratios with their targets. Fails if the game exits non-zero
# or a reply is not "ok"; a missed target is printed, not an error.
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

script=$top/bench/day.txt  # the scripted day, shared with bench/ratios.py

python3 - "$game" "$script" "$runs" <<'PY'
import json, os, statistics, subprocess, sys, tempfile, time

game, script, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def check(run, code, replies, err):
    failed = [r for r in replies if not r.get("ok")]
    if code != 0 or failed or not replies:
        err.seek(0)
        sys.stderr.write(f"{run}: exit status {code}, failed replies: {failed}\n{err.read().decode()}")
        sys.exit(1)

# The day.
speeds, walls, peaks = [], [], []
for run in range(1, runs + 1):
    with tempfile.TemporaryDirectory() as data, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        p = subprocess.Popen([game, "--headless", "--data-dir", data, "--script", script], stdout=out, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
        out.seek(0)
        replies = [json.loads(line) for line in out.read().decode().splitlines() if line.strip()]
        check(f"day run {run}", os.waitstatus_to_exitcode(status), replies, err)
    game_seconds = max((r["time"] for r in replies if "time" in r), default=0)
    frames = max((r["frame"] for r in replies if "frame" in r), default=0)
    peak = usage.ru_maxrss / 1024  # kilobytes on Linux
    speeds.append(game_seconds / wall)
    walls.append(wall)
    peaks.append(peak)
    print(f"day run {run}: {frames} frames, {game_seconds:.1f} game s in {wall * 1000:.1f} ms wall "
          f"({usage.ru_utime + usage.ru_stime:.3f} s cpu), {game_seconds / wall:.0f}x real time, {peak:.1f} MiB peak RSS")

# Start-up: the command is waiting on standard input before the process starts.
starts, start_peaks = [], []
for run in range(1, runs + 1):
    with tempfile.TemporaryDirectory() as data, tempfile.TemporaryFile() as err:
        r, w = os.pipe()
        os.write(w, b"get taichi\n")
        start = time.perf_counter()
        p = subprocess.Popen([game, "--headless", "--data-dir", data], stdin=r, stdout=subprocess.PIPE, stderr=err)
        os.close(r)
        first = p.stdout.readline()
        answered = time.perf_counter() - start
        os.write(w, b"quit\n")
        os.close(w)
        rest = p.stdout.read()
        _, status, usage = os.wait4(p.pid, 0)
        replies = [json.loads(line) for line in (first + rest).decode().splitlines() if line.strip()]
        check(f"start-up run {run}", os.waitstatus_to_exitcode(status), replies, err)
    peak = usage.ru_maxrss / 1024
    starts.append(answered)
    start_peaks.append(peak)
    print(f"start-up run {run}: first reply after {answered * 1000:.1f} ms, {peak:.1f} MiB peak RSS")

def verdict(ok):
    return "met" if ok else "MISSED"

speed = statistics.median(speeds)
start = statistics.median(starts)
peak = max(start_peaks)
print()
print("--- whole-process figures against their targets (medians of %d runs) ---" % runs)
print(f"headless day: {speed:.0f}x real time, wall {statistics.median(walls) * 1000:.0f} ms "
      f"(target >= 300x) {verdict(speed >= 300)}")
print(f"headless start-up to the first reply: {start * 1000:.1f} ms (target <= 100 ms) {verdict(start <= 0.1)}")
print(f"headless start-up peak memory: {peak:.1f} MiB (target <= 40 MB = {40e6 / 2**20:.1f} MiB) "
      f"{verdict(peak * 2**20 <= 40e6)}")
print(f"peak memory over the whole day: {max(peaks):.1f} MiB")
PY
