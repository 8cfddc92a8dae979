#!/usr/bin/env python3
"""Every ratio of bench/ with its goal, as one table.

Times: each ratio's two sides run in separate processes, interleaved (A B A B ...), and
the ratio is the median of the pair ratios, so that a burst of load on a shared machine
meets both sides of a pair alike. Instruction counts (callgrind, the timed loops alone:
bench::Counted) for the headless pairs, and for the whole-process day and start-up.

  bench/ratios.py BUILD_DIR [ROUNDS]          (the drawn frame needs a display: xvfb-run)
"""
import json, os, re, statistics, subprocess, sys, tempfile, time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
if rounds < 1:
    sys.exit("ratios.py: ROUNDS must be at least 1")
engine = os.path.join(build, "bin", "benchmarks")
render = os.path.join(build, "bin", "render_benchmarks")
game = os.path.join(build, "bin", "office-boss")
here = os.path.dirname(os.path.abspath(__file__))

# (what, binary, ours, reference, goal): ours / reference must stay at or below the goal.
PAIRS = [
    ("physics tick, boss walking / bare Bullet step", engine, "BM_OfficePhysicsStep/walkers:15/boss:1",
     "BM_BarePhysicsStep/walkers:15/boss:1", 1.25),
    ("physics tick, boss standing / bare Bullet step", engine, "BM_OfficePhysicsStep/walkers:15/boss:0",
     "BM_BarePhysicsStep/walkers:15/boss:0", 1.25),
    ("day frame, 15 walkers / bare Bullet step", engine, "BM_OfficeDayFrame/walkers:15",
     "BM_BarePhysicsStep/walkers:15/boss:1", 1.6),
    ("10,000 updates: world frame / virtual calls", engine, "BM_DispatchWorldFrame", "BM_DispatchVirtualLoop", 1.5),
    ("path query: agent / Detour", engine, "BM_OfficePathAgent", "BM_OfficePathDetour", 1.2),
    ("day frame, 200 walkers / 15 walkers", engine, "BM_OfficeDayFrame/walkers:200", "BM_OfficeDayFrame/walkers:15",
     8.0),
]
# Instructions: the same pairs, but the growth over whole seconds of the day (a few frames
# hold more or fewer physics steps than their share).
COUNTED_PAIRS = PAIRS[:-1] + [
    ("day second, 200 walkers / 15 walkers", engine, "BM_OfficeDaySecond/walkers:200",
     "BM_OfficeDaySecond/walkers:15", 8.0),
]
RENDER_PAIRS = [
    ("drawn frame, no multisampling / static draw", render, "BM_RenderFrame/samples:0/real_time",
     "BM_RenderStaticDraw/samples:0/real_time", 1.3),
    ("drawn frame, 4 samples / static draw", render, "BM_RenderFrame/samples:4/real_time",
     "BM_RenderStaticDraw/samples:4/real_time", 1.3),
]

rows = []  # (what, value text, goal text, met)


def row(what, value, goal, met):
    rows.append((what, value, goal, "met" if met else "MISSED"))
    print(f"  {what}: {value} (goal {goal}) {'met' if met else 'MISSED'}", flush=True)


def bench_filter(name):
    return "^" + re.escape(name) + "$"


def seconds(binary, name):
    """One process, one benchmark: its time per iteration in seconds."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([binary, "--benchmark_filter=" + bench_filter(name), "--benchmark_min_time=0.2",
                        "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = open(out.name).read()
        runs = [b for b in json.loads(text)["benchmarks"] if b.get("run_type") == "iteration"] if text else []
    if not runs or runs[0].get("error_occurred"):
        sys.exit(f"ratios.py: {name} did not run")
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
    return runs[0]["real_time"] * unit


def instructions(binary, name):
    """Instructions per iteration of the benchmark's timed loop."""
    p = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=/dev/null",
                        binary, "--benchmark_filter=" + bench_filter(name), "--benchmark_min_time=0.01"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    total = int(re.search(r"Collected : (\d+)", p.stderr).group(1))
    iterations = int(re.search(r"counted iterations: (\d+)", p.stderr).group(1))
    return total / iterations


def interleaved(pairs):
    for what, binary, ours, ref, goal in pairs:
        ratios, a, b = [], [], []
        for _ in range(rounds):
            ta = seconds(binary, ours)
            tb = seconds(binary, ref)
            a.append(ta)
            b.append(tb)
            ratios.append(ta / tb)
        r = statistics.median(ratios)
        row(f"{what} (time)", f"{r:.2f}  [{statistics.median(a) * 1e6:.0f} / {statistics.median(b) * 1e6:.0f} us, "
            f"pairs {min(ratios):.2f}-{max(ratios):.2f}]", f"<= {goal}", r <= goal)


def counted(pairs):
    for what, binary, ours, ref, goal in pairs:
        ia, ib = instructions(binary, ours), instructions(binary, ref)
        r = ia / ib
        row(f"{what} (instructions)", f"{r:.2f}  [{ia / 1e3:.0f}k / {ib / 1e3:.0f}k]", f"<= {goal}", r <= goal)


DAY = os.path.join(here, "day.txt")


def run_day(data):
    start = time.perf_counter()
    p = subprocess.run([game, "--headless", "--data-dir", data, "--script", DAY], check=True,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    wall = time.perf_counter() - start
    replies = [json.loads(l) for l in p.stdout.splitlines() if l.strip()]
    if not replies or not all(r.get("ok") for r in replies):
        sys.exit("ratios.py: the day's script failed")
    return max(r.get("time", 0) for r in replies) / wall


def first_reply(data):
    r, w = os.pipe()
    os.write(w, b"get taichi\n")
    start = time.perf_counter()
    p = subprocess.Popen([game, "--headless", "--data-dir", data], stdin=r, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    os.close(r)
    p.stdout.readline()
    answered = time.perf_counter() - start
    os.write(w, b"quit\n")
    os.close(w)
    p.stdout.read()
    if p.wait() != 0:
        sys.exit("ratios.py: the start-up run failed")
    return answered


def callgrind_game(args, stdin=None):
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", game, "--headless"] + args,
                       input=stdin, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(re.search(rb"Collected : (\d+)", p.stderr).group(1))


def whole_process():
    with tempfile.TemporaryDirectory() as kept:
        run_day(kept)  # the store and the mesh cache exist from here on
        speeds = [run_day(kept) for _ in range(rounds)]
        row("headless day, real time over wall time", f"{statistics.median(speeds):.0f}x", ">= 300x",
            statistics.median(speeds) >= 300)
        starts = []
        for _ in range(rounds):
            starts.append(first_reply(kept))
        with tempfile.TemporaryDirectory() as parent:
            firsts = []
            for i in range(rounds):
                fresh = os.path.join(parent, str(i))
                firsts.append(first_reply(fresh))
        s, f = statistics.median(starts) * 1e3, statistics.median(firsts) * 1e3
        row("start-up to the first reply, existing store", f"{s:.1f} ms", "<= 30 ms", s <= 30)
        row("start-up to the first reply, first launch", f"{f:.1f} ms", "<= 40 ms", f <= 40)
        day = callgrind_game(["--data-dir", kept, "--script", DAY])
        row("headless day, instructions (existing store)", f"{day / 1e6:.0f}M", "<= 2450M", day <= 2450e6)
        up = callgrind_game(["--data-dir", kept], stdin=b"get taichi\nquit\n")
        row("start-up and quit, instructions (existing store)", f"{up / 1e6:.0f}M", "(no goal)", True)


print(f"== bench/ratios.py {build}, {rounds} rounds", flush=True)
interleaved(PAIRS)
counted(COUNTED_PAIRS)
if os.environ.get("DISPLAY"):
    interleaved(RENDER_PAIRS)
else:
    print("  (no display: the drawn frame is left out; run under xvfb-run)")
whole_process()

width = max(len(r[0]) for r in rows)
print()
print("================ ratios and goals ================")
for what, value, goal, verdict in rows:
    print(f"{what:<{width}}  {value:<44}  {goal:<10}  {verdict}")
