#!/usr/bin/env bash
# Retakes the pictures under docs/screenshots/ in the real window under a virtual X server
# with Mesa's software OpenGL, with seed 1, from the driver scripts in tools/screenshots/
# (one run each; each script names its picture). At 1280x720 every script but turn.txt (taken
# at 720x1280) runs and keeps its picture's name; the title, the office, the question and the settings panel are taken
# at 720x1280 and 2560x1440 too, as NAME-WxH.png, and the title, the question, the result
# board, the settings panel and the first day's guide in English at 1280x720, as NAME-en.png.
# A script's "#args:" lines give options of its own (the guide's --guide).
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
shoot() {  # SCRIPT SIZE SUFFIX [OPTION...]; a script's "#args:" lines add options of its own
  local script=$1 size=$2 suffix=$3 name
  shift 3
  name=$(basename "$script" .txt)
  # shellcheck disable=SC2207
  local own=($(sed -n 's/^#args://p' "$script"))
  mkdir -p "$work/$size"
  if ! (cd "$work/$size" && LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy timeout 600 \
      xvfb-run -a -s "-screen 0 ${size}x24" \
      "$bin" --script "$script" --data-dir "$work/$name-$size$suffix" --screen "$size" --seed 1 "${own[@]}" "$@" \
      >"$work/$name-$size.replies" 2>"$work/$name-$size.stderr"); then
    echo "screenshots: $name$suffix at $size failed"; cat "$work/$name-$size.stderr" "$work/$name-$size.replies"; exit 1
  fi
  for png in "$work/$size"/*.png; do mv "$png" "$out/$(basename "$png" .png)$suffix.png"; done
  echo "screenshots: $name$suffix at $size done"
}
for script in "$root"/tools/screenshots/*.txt; do
  [[ $(basename "$script") == turn.txt ]] || shoot "$script" 1280x720 "" --lang ja
done
# The prompt to turn the phone shows on an upright screen only.
shoot "$root/tools/screenshots/turn.txt" 720x1280 "" --lang ja
for size in 720x1280 2560x1440; do
  for name in title office question settings; do shoot "$root/tools/screenshots/$name.txt" "$size" "-$size" --lang ja; done
done
for name in title question result settings guide; do shoot "$root/tools/screenshots/$name.txt" 1280x720 -en --lang en; done
ls -l "$out"/*.png
