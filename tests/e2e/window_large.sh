#!/usr/bin/env bash
# The window at the largest documented screen, 16384x16384, under a virtual X server with
# Mesa's software OpenGL: the driver cannot hold that frame multisampled, so the window
# draws it with fewer samples (or refuses the size with status 2 and a message) rather
# than dying of an uncaught exception.
# Usage: window_large.sh OFFICE_BOSS
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
scene=$here/../fixtures/desktop/showcase.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v xvfb-run >/dev/null || { echo "window_large: xvfb-run is missing (Debian package xvfb)"; exit 1; }

printf 'step 2\nget "Main Camera"\nquit\n' >"$work/script.txt"
status=0
LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy timeout 240 \
  xvfb-run -a -s "-screen 0 1280x720x24" \
  "$bin" --scene "$scene" --script "$work/script.txt" --data-dir "$work/data" --screen 16384x16384 \
  >"$work/replies.txt" 2>"$work/stderr.txt" || status=$?
case $status in
  0)
    good=$(grep -c '^{.*"ok":true' "$work/replies.txt" || true)
    [[ $good == 3 ]] || { echo "window_large: expected 3 ok replies, got:"; cat "$work/replies.txt"; exit 1; }
    grep -q '"frame":2' "$work/replies.txt" || { echo "window_large: the frames did not run:"; cat "$work/replies.txt"; exit 1; }
    ;;
  2)
    [[ ! -s $work/replies.txt ]] || { echo "window_large: a refused size still answered:"; cat "$work/replies.txt"; exit 1; }
    grep -q 'cannot open the window' "$work/stderr.txt" ||
      { echo "window_large: status 2 without saying why:"; cat "$work/stderr.txt"; exit 1; }
    ;;
  *)
    echo "window_large: office-boss ended with status $status"; cat "$work/stderr.txt" "$work/replies.txt"; exit 1
    ;;
esac
