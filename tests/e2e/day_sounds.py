#!/usr/bin/env python3
"""Records a few seconds of a day through the game's --audio-out, the music turned
down to silence with the BGM slider's handler, and checks the sound effects in the
recording: silence where nothing happens, sound where the boss picks up a binder,
and from its throw to its hit on a walker.

Usage: day_sounds.py BINARY
"""

import array
import json
import os
import subprocess
import sys
import tempfile
import wave

RATE = 48000

# The steps of walkers_throw.txt. A `mark NAME` line names the game time of the reply
# before it: the frame before the press (`pickup`), before the throw's press (the throw
# itself half a second later) and the end of the span in which the binder meets the walker.
SCRIPT = """call "Main Camera" camera SetBGM -80
press playbt
step 5
place taichi -2.6 -4.3 0.5 0 90 0
step 2
stick 0 0.5
step 15
mark pickup
press Canvas/LayUpBt
stick 0 0
wait 1
place taichi -5.2 -4.3 8.5 0 90 0
step 5
rand 4 0
stick 0 0.5
wait 1
stick 0 0
press Canvas/HakyoBt
step 353
rand 0 12
step 120
mark attack
press Canvas/Attack
step 44
mark landed
wait 1
cues
"""


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as data:
        commands, marks = [], {}
        for line in SCRIPT.splitlines():
            if line.startswith("mark "):
                marks[line[5:]] = len(commands) - 1
            else:
                commands.append(line)
        script, out = os.path.join(data, "day.txt"), os.path.join(data, "day.wav")
        with open(script, "w") as f:
            f.write("\n".join(commands) + "\n")
        run = subprocess.run([binary, "--headless", "--data-dir", data, "--script", script, "--audio-out", out],
                             check=True, capture_output=True, text=True)
        replies = [json.loads(r) for r in run.stdout.splitlines()]
        assert all(r["ok"] for r in replies), run.stdout
        cues = replies[-1]["cues"]
        assert cues.get("pickup") == 1 and cues.get("throw") == 1 and cues.get("thrown.staff") == 1, cues
        at = {name: replies[i]["time"] for name, i in marks.items()}
        with wave.open(out) as w:
            pcm = array.array("h", w.readframes(w.getnframes()))
        left, right = pcm[0::2], pcm[1::2]

    def rms(side, t0, t1):
        part = side[int(t0 * RATE):int(t1 * RATE)]
        return (sum(v * v for v in part) / len(part)) ** 0.5 / 32768

    # The start button's click is over long before the pickup; nothing sounds until then.
    quiet = max(rms(left, 0.15, at["pickup"] - 0.03), rms(right, 0.15, at["pickup"] - 0.03))
    assert quiet < 1e-4, f"sound before the pickup: rms {quiet}"
    # The throw's whoosh and the hit overlap: one span from the throw to just after the landing.
    spans = {"pickup": (at["pickup"], at["pickup"] + 0.1), "throw and hit": (at["attack"] + 0.5, at["landed"] + 0.1)}
    for name, (t0, t1) in spans.items():
        level = rms(left, t0, t1) + rms(right, t0, t1)
        assert level > 0.01, f"{name} from {t0:.2f} s to {t1:.2f} s is silent (rms {level})"
        print(f"{name} from {t0:.2f} s to {t1:.2f} s: rms {level:.3f}")


if __name__ == "__main__":
    main()
