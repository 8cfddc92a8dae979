#!/usr/bin/env bash
# Opens the real window under a virtual X server with Mesa's software OpenGL,
# runs a few frames of a small scene, takes a screenshot and checks the picture
# against window_smoke.expect: its size and orientation, the camera's sky, lit
# shapes, a hidden shape left out, a red button and light text on the score panel.
# Usage: window_smoke.sh OFFICE_BOSS SHOT_CHECK
set -euo pipefail
bin=$1 check=$2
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
replies=$(grep -c . "$work/replies.txt" || true)
good=$(grep -c '^{.*"ok":true' "$work/replies.txt" || true)
if [[ $replies != 3 || $good != 3 ]]; then
  echo "window_smoke: expected 3 ok replies, got:"; cat "$work/replies.txt"; exit 1
fi
exec "$check" --images "$work" "$here/window_smoke.expect"
