#!/usr/bin/env bash
# The driver's input and output at their edges, headless on the small driver scene:
# replies that cannot be written (standard output on a full device) end the run with
# status 3 and a message, and a line that never ends (--script /dev/zero) is refused
# once it passes the line-length limit, memory bounded, while the rest of it is skipped.
# Usage: driver_io.sh OFFICE_BOSS
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=("$bin" --headless --scene "$here/../fixtures/driver/basic.json" --data-dir "$work/data")
fail() { echo "driver_io: $*"; exit 1; }

status=0
printf 'step\nstep\n' | "${run[@]}" >/dev/full 2>"$work/stderr.txt" || status=$?
[[ $status == 3 ]] || fail "replies to /dev/full: expected status 3, got $status"
grep -q 'cannot write the replies: No space left on device' "$work/stderr.txt" ||
  fail "replies to /dev/full: no message on standard error: $(cat "$work/stderr.txt")"

"${run[@]}" --script /dev/zero >"$work/replies.txt" 2>"$work/stderr.txt" &
pid=$!
sleep 4
# Its peak memory after seconds of an endless line: without a limit the line alone grows by
# hundreds of megabytes a second.
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo gone)
kill "$pid" 2>/dev/null || fail "--script /dev/zero: ended by itself: $(cat "$work/stderr.txt")"
wait "$pid" || true
[[ $peak_kb != gone && $peak_kb -lt 512000 ]] || fail "--script /dev/zero: peak memory ${peak_kb} kB"
[[ $(cat "$work/replies.txt") == '{"error":"line longer than 1048576 bytes","ok":false}' ]] ||
  fail "--script /dev/zero: expected one refusal, got: $(head -c 300 "$work/replies.txt")"
