#!/usr/bin/env bash
# Opens the real window under a virtual X server with Mesa's software OpenGL,
# runs a few frames of a small scene, takes a screenshot and checks the
# picture: its size and orientation, the camera's sky, lit shapes, a hidden
# shape left out, a red button and light text on the score panel.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
scene=$here/../fixtures/desktop/showcase.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v xvfb-run >/dev/null || { echo "window_smoke: xvfb-run is missing (Debian package xvfb)"; exit 1; }

printf 'step 10\nscreenshot %s/shot.png\nquit\n' "$work" >"$work/script.txt"
if ! LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy timeout 240 \
    xvfb-run -a -s "-screen 0 1280x720x24" \
    "$bin" --scene "$scene" --script "$work/script.txt" --data-dir "$work/data" --screen 1280x720 \
    >"$work/replies.txt" 2>"$work/stderr.txt"; then
  echo "window_smoke: office-boss failed"; cat "$work/stderr.txt" "$work/replies.txt"; exit 1
fi

exec python3 - "$work/shot.png" "$work/replies.txt" <<'PY'
import json, struct, sys, zlib

shot, replies = sys.argv[1], sys.argv[2]
lines = [json.loads(l) for l in open(replies, encoding="utf-8") if l.strip()]
assert len(lines) == 3 and all(r.get("ok") for r in lines), f"replies: {lines}"

data = open(shot, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
pos, idat, width = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        assert (depth, colour, interlace) == (8, 2, 0), "expected 8-bit RGB without interlace"
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
assert (width, height) == (1280, 720), f"screenshot is {width}x{height}"

raw, stride = zlib.decompress(idat), width * 3
rows, prev = [], bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b, c = prev[i], prev[i - 3] if i >= 3 else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line

def px(x, y):  # y from the top, as in the image
    return tuple(rows[y][x * 3:x * 3 + 3])

failures = []
def check(what, ok):
    if not ok: failures.append(what)

sky = px(5, 5)
check(f"sky at the top left is the camera's background, got {sky}", all(abs(v - e) <= 3 for v, e in zip(sky, (158, 189, 219))))
r, g, b = px(1105, 545)
check(f"the Attack button at the lower right is red, got {(r, g, b)}", r > 190 and g < 120 and b < 110)
r, g, b = px(835, 520)
check(f"the lit ball is yellow, got {(r, g, b)}", r > 150 and g > 130 and b < 90)
magenta = sum(1 for y in range(0, height, 2) for x in range(0, width, 2)
              if (lambda p: p[0] > 200 and p[1] < 60 and p[2] > 200)(px(x, y)))
check(f"the hidden sphere is not drawn ({magenta} magenta pixels)", magenta == 0)
light = sum(1 for y in range(12, 50) for x in range(380, 900) if min(px(x, y)) > 215)
check(f"the score panel carries light text ({light} light pixels)", light > 300)
if failures:
    print("window_smoke:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("window_smoke: the picture checks out")
PY
