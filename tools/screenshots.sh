#!/usr/bin/env bash
# Retakes the pictures under docs/screenshots/ in the real window under a virtual X server
# with Mesa's software OpenGL, at 1280x720 and seed 1, from the driver scripts in
# tools/screenshots/ (one run each; each script names its picture).
# Usage: tools/screenshots.sh [BUILD_DIR]   (default: build; the game must be built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/bin/office-boss
out=$root/docs/screenshots
[[ -x $bin ]] || { echo "screenshots: $bin is missing (build the game first)"; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (Debian package xvfb)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$out"
for script in "$root"/tools/screenshots/*.txt; do
  name=$(basename "$script" .txt)
  if ! LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy timeout 600 \
      xvfb-run -a -s "-screen 0 1280x720x24" \
      "$bin" --script "$script" --data-dir "$work/$name" --screen 1280x720 --seed 1 \
      >"$work/$name.replies" 2>"$work/$name.stderr"; then
    echo "screenshots: $name failed"; cat "$work/$name.stderr" "$work/$name.replies"; exit 1
  fi
  echo "screenshots: $name done"
done
ls -l "$out"/*.png
