#!/usr/bin/env bash
# The same script on the same seed gives the same transcript, byte for byte: a working
# day with walking, walkers, a berserk kick and a thrown item (physics, navigation,
# random draws and delayed calls all take part).
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/day.txt" <<'SCRIPT'
press playbt
stick 0.4 1
step 400
stick -1 0.2
step 300
press HakyoBt
press Attack
step 120
stick 0 -1
step 700
get taichi
objects man
objects rag_
field "Main Camera" camera HumanCount
get "Main Camera"
SCRIPT
for run in 1 2; do
  "$bin" --headless --seed 7 --data-dir "$work/data$run" --script "$work/day.txt" >"$work/out$run.txt" 2>"$work/err$run.txt" || {
    echo "replay_same: run $run failed"; cat "$work/err$run.txt" "$work/out$run.txt"; exit 1; }
done
if ! cmp -s "$work/out1.txt" "$work/out2.txt"; then
  echo "replay_same: the two runs differ"; diff "$work/out1.txt" "$work/out2.txt" | head -20; exit 1
fi
grep -q '"frame":1520' "$work/out1.txt" || { echo "replay_same: the day did not run its frames"; cat "$work/out1.txt"; exit 1; }
echo "replay_same: two runs of $(wc -l <"$work/out1.txt") replies agree"
