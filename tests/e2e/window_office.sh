#!/usr/bin/env bash
# The office scene in the real window under a virtual X server with Mesa's software
# OpenGL: window_office.script takes screenshots of the title, the day and an open desk
# question, its replies are checked, then the pictures against window_office.expect.
# Usage: window_office.sh OFFICE_BOSS SHOT_CHECK
set -euo pipefail
bin=$1 check=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v xvfb-run >/dev/null || { echo "window_office: xvfb-run is missing (Debian package xvfb)"; exit 1; }

cd "$work"
if ! LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy timeout 600 \
    xvfb-run -a -s "-screen 0 1280x720x24" \
    "$bin" --script "$here/window_office.script" --data-dir "$work/data" --screen 1280x720 --seed 1 --lang ja \
    >"$work/replies.txt" 2>"$work/stderr.txt"; then
  echo "window_office: office-boss failed"; cat "$work/stderr.txt" "$work/replies.txt"; exit 1
fi
commands=$(grep -cv '^\s*\(#\|$\)' "$here/window_office.script")
fail() { echo "window_office: $1"; cat "$work/replies.txt"; exit 1; }
[[ $(grep -c . replies.txt) == "$commands" ]] || fail "expected $commands replies"
[[ $(grep -c '"ok":true' replies.txt) == "$commands" ]] || fail "a command failed"
grep -q '"value":true' replies.txt || fail "the boss is not seated"
grep -q '"text":"何をしますか？"' replies.txt || fail "no desk question is open"
grep -q '"text":"新規顧客に営業メールを送る"' replies.txt || fail "the first answer is not shown"
exec "$check" --images "$work" "$here/window_office.expect"
