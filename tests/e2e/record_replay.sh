#!/usr/bin/env bash
# A live window session under a virtual X server, played with real X key and
# mouse events (xdotool) and recorded with --record, then replayed headless on
# a fresh data directory: the replay must run every recorded command, leave the
# boss, the camera, the store and the frame count as the live run did (a second
# day is left mid-walk, so that the boss's end depends on every frame) (the "#>"
# lines the window wrote at its end, checked by run.sh), and book the same day
# totals that a headless `prefs` reads from the live run's data directory.
# Usage: record_replay.sh OFFICE_BOSS
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in xvfb-run xdotool; do
  command -v $tool >/dev/null || { echo "record_replay: $tool is missing (Debian packages xvfb, xdotool)"; exit 1; }
done
fail() { echo "record_replay: $*"; for f in "$work"/*.txt "$work"/*.log; do [[ -f $f ]] && { echo "--- $f"; tail -40 "$f"; }; done; exit 1; }

# Where the buttons are on a 1280x720 screen (pixels from the lower left), asked headless.
printf 'press playbt\nstep 3\nget Attack\nget ExitBt\nget Kekka\n' |
  timeout 60 "$bin" --headless --data-dir "$work/probe" >"$work/where.log" 2>&1
pos() { grep "\"name\":\"$1\"" "$work/where.log" | sed 's/.*"position":\[\([0-9.]*\),\([0-9.]*\),.*/\1 \2/' |
  awk '{printf "%d %d", $1, 720 - $2}'; }
read -r attackX attackY <<<"$(pos Attack)"
read -r exitX exitY <<<"$(pos ExitBt)"
read -r resultX resultY <<<"$(pos Kekka)"
[[ -n $attackX && -n $exitX && -n $resultX ]] || fail "could not find the buttons"

# The player: runs inside the virtual display. Generous sleeps: a software
# renderer draws about 15 frames a second, and every frame is recorded as it ran.
cat >"$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -euo pipefail
bin=$1 work=$2 attackX=$3 attackY=$4 exitX=$5 exitY=$6 resultX=$7 resultY=$8
"$bin" --record "$work/session.txt" --data-dir "$work/live" --screen 1280x720 >"$work/game.log" 2>&1 &
game=$!
wid=$(timeout 60 xdotool search --sync --name '^Office Boss$' | head -1)
[[ -n $wid ]] || { echo "no window"; kill $game; exit 1; }
sleep 4
xdotool windowfocus --sync "$wid" || true
xdotool mousemove --window "$wid" 640 360
sleep 1
act() { timeout 20 xdotool "$@"; }
act key Escape; sleep 1.5           # the promotion panel, topmost at the start, closes
act key Escape; sleep 1.5           # the settings panel opens on the title...
act key Escape; sleep 1.5           # ...and closes again
act key Return; sleep 3             # the start button: a working day
act keydown w; sleep 2.5; act keyup w
act keydown d; sleep 1.5; act keyup d
act keydown s keydown a; sleep 1; act keyup s keyup a
sleep 1
act mousemove --window "$wid" "$attackX" "$attackY" click 1; sleep 1.5
act key space; sleep 1.5
# A camera drag on the upper right of the screen.
act mousemove --window "$wid" 1000 200 mousedown 1; sleep 0.5
act mousemove --window "$wid" 940 215; sleep 0.5
act mousemove --window "$wid" 880 230; sleep 0.5
act mouseup 1; sleep 1
act mousemove --window "$wid" "$exitX" "$exitY" click 1; sleep 2.5      # the day ends, its result booked
act mousemove --window "$wid" "$resultX" "$resultY" click 1; sleep 2.5  # the board back to the title
# A second day, left mid-walk, so that where the boss and the camera end depends on the keys.
act key Return; sleep 1.5           # Enter on the promotion panel closes it
act key Return; sleep 3
act keydown w keydown d; sleep 2; act keyup d; sleep 1; act keyup w; sleep 1
kill -TERM $game                     # a close request, as the window's close button sends
timeout 60 tail --pid=$game -f /dev/null
wait $game
PLAY
chmod +x "$work/play.sh"
LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy timeout 300 xvfb-run -a -s "-screen 0 1280x720x24" \
  "$work/play.sh" "$bin" "$work" "$attackX" "$attackY" "$exitX" "$exitY" "$resultX" "$resultY" \
  >"$work/play.log" 2>&1 || fail "the live session failed"

rec=$work/session.txt
[[ -s $rec ]] || fail "nothing was recorded"
# The live run must have done things, or the comparison below would prove nothing.
grep -q '^#args: --seed [0-9]* --screen 1280x720$' "$rec" || fail "no replay options in the header"
awk '/^stick / && ($2 != 0 || $3 != 0) { held = 1 } END { exit !held }' "$rec" || fail "no key-driven stick in the script"
(( $(grep -c '^key escape$' "$rec") == 3 )) || fail "Escape did not close the promotion panel, open and close the settings"
(( $(grep -c '^key return$' "$rec") == 3 )) || fail "Enter did not start two days"
grep -q '^touch 0 began' "$rec" || fail "no mouse clicks in the script"
grep -q '^release$' "$rec" || fail "no pointer release in the script"
grep -Eq '^step [0-9]+ 0\.[0-9]+$' "$rec" || fail "no timed frames in the script"
grep -q '^get taichi$' "$rec" || fail "the window wrote no final boss position"
(( $(grep -c '^step ' "$rec") > 1 )) || fail "a single run of frames cannot be a live session"

# The day's result was booked in the live run's store.
printf 'prefs\n' | timeout 60 "$bin" --headless --data-dir "$work/live" >"$work/live_prefs.txt" 2>/dev/null ||
  fail "cannot read the live store"
printf 'prefs\n' | timeout 60 "$bin" --headless --data-dir "$work/fresh" >"$work/fresh_prefs.txt" 2>/dev/null
grep -q '"gold":' "$work/live_prefs.txt" || fail "the live day booked no totals"
! grep -q '"gold":' "$work/fresh_prefs.txt" || fail "a fresh store already has totals"

# The replay: every recorded command must succeed, and the final state match.
timeout 300 "$here/run.sh" "$bin" "$rec" >"$work/replay_check.txt" 2>&1 ||
  fail "the headless replay does not match the live run"
args=$(sed -n 's/^#args: //p' "$rec")
{ cat "$rec"; echo prefs; } >"$work/replay.txt"
# shellcheck disable=SC2086
timeout 300 "$bin" --headless $args --data-dir "$work/replay" --script "$work/replay.txt" >"$work/replay_out.txt" \
  2>"$work/replay_err.txt" || fail "the replay failed"
[[ $(tail -1 "$work/replay_out.txt") == "$(cat "$work/live_prefs.txt")" ]] ||
  fail "stored progress differs: replay $(tail -1 "$work/replay_out.txt"), live $(cat "$work/live_prefs.txt")"
echo "record_replay: $(grep -c '^step ' "$rec") runs of frames, $(grep -c '^touch ' "$rec") touches and" \
  "$(grep -c '^press ' "$rec") presses replayed to the same end; $(cat "$work/live_prefs.txt")"
