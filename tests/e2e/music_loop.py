#!/usr/bin/env python3
"""Records each theme of the score through the game's --audio-out and checks the
recording: it is not silent, it repeats exactly one loop later (no gap), and the
waveform has no step at the loop point (no click).

Usage: music_loop.py BINARY SCORE
"""

import array
import json
import os
import subprocess
import sys
import tempfile
import wave

RATE = 48000


def record(binary, script, data, out):
    with open(os.path.join(data, "script.txt"), "w") as f:
        f.write(script)
    subprocess.run([binary, "--headless", "--data-dir", data, "--script", os.path.join(data, "script.txt"),
                    "--audio-out", out], check=True, stdout=subprocess.DEVNULL)
    with wave.open(out) as w:
        assert w.getframerate() == RATE and w.getnchannels() == 2 and w.getsampwidth() == 2, "unexpected format"
        pcm = array.array("h", w.readframes(w.getnframes()))
    return [pcm[i] / 32768 for i in range(0, len(pcm), 2)]  # left


def check(name, x, start, loop):
    """`start`: the sample where the theme began; `loop`: its length in samples."""
    first = x[start:start + loop]
    rms = (sum(v * v for v in first) / len(first)) ** 0.5
    assert rms > 0.01, f"{name}: silent (rms {rms:.4f})"
    # One loop later the same samples come again (a 16-bit step either way at most).
    span = RATE
    worst = max(abs(x[start + loop + i] - x[start + i]) for i in range(span))
    assert worst <= 2 / 32768, f"{name}: the second loop differs from the first by {worst:.4f}"
    # A click is a step the waveform does not take around it: compare the second
    # difference across the loop point with its largest value in the 20 ms either side.
    def d2(i):
        return abs(x[i] - 2 * x[i - 1] + x[i - 2])
    at = start + loop
    seam = max(d2(i) for i in range(at - 2, at + 3))
    near = RATE // 50
    rest = max(d2(i) for i in list(range(at - near, at - 2)) + list(range(at + 3, at + near)))
    assert seam <= 2 * rest, f"{name}: a step at the loop point ({seam:.5f} against {rest:.5f} around it)"
    print(f"{name}: {loop / RATE:.2f} s loop, rms {rms:.3f}, step at the loop {seam:.5f} (largest around it {rest:.5f})")


def main():
    binary, score = sys.argv[1], sys.argv[2]
    with open(score) as f:
        themes = json.load(f)["themes"]
    seconds = {n: t["bars"] * t["beatsPerBar"] * 60 / t["tempo"] for n, t in themes.items()}
    with tempfile.TemporaryDirectory() as data:
        # The title theme starts with the run; the day theme when the day starts.
        title = record(binary, f"wait {seconds['title'] + 1.5:.2f}\n", data, os.path.join(data, "title.wav"))
        check("title", title, 0, round(seconds["title"] * RATE))
        day = record(binary, f"wait 1\npress playbt\nwait {seconds['day'] + 1.5:.2f}\n", data,
                     os.path.join(data, "day.wav"))
        # The day theme begins in the frame after the press: at the first sample the title theme's
        # pattern stops and the day's begins; find it as the first frame boundary after 1 s where
        # the recording repeats one day loop later.
        loop = round(seconds["day"] * RATE)
        frame = RATE / 60
        start = next(s for s in (round(1 * RATE + k * frame) for k in range(1, 10))
                     if all(abs(day[s + loop + i] - day[s + i]) <= 2 / 32768 for i in range(0, RATE, 97)))
        check("day", day, start, loop)


if __name__ == "__main__":
    main()
