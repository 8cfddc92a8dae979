#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan + UBSan) and runs each for
# SECONDS (default 60), one after another; fails on the first crash, leak or time-out.
#   scripts/fuzz.sh [SECONDS] [scene|driver|store ...]
# Each target's corpus grows in build-fuzz/corpus/TARGET, starting from real inputs (the
# scenes, the e2e scripts, stores the game wrote); a crashing input lands in
# build-fuzz/crashes/TARGET/. FUZZ_JOBS=N runs N workers per target (a long local run).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(scene driver store)
jobs=${FUZZ_JOBS:-1}

"$top/scripts/build.sh" fuzz
cd "$top"
out=build-fuzz

# Real inputs of each target: scenes, driver scripts, stores the game wrote, inputs at and past
# the limits (fuzz/seeds), and the crash fixtures the unit tests replay.
seeds() {
  case $1 in
    scene) find tests/fixtures tests/alloc fuzz/seeds/scene -name '*.json' ;;
    driver) find tests/e2e fuzz/seeds/driver tests/fixtures/fuzz/driver -name '*.txt' ;;
    store) find fuzz/seeds/store tests/fixtures/fuzz/store -type f ;;
  esac 2>/dev/null | sort
}

status=0
for t in "${targets[@]}"; do
  bin=$out/bin/${t}_fuzzer
  [[ -x $bin ]] || { echo "fuzz: no target named $t" >&2; exit 2; }
  corpus=$out/corpus/$t crashes=$out/crashes/$t
  mkdir -p "$corpus" "$crashes"
  # Seeds are copied from where they live (named by their path); only inputs that add
  # coverage join the corpus.
  seed_dir=$out/seeds/$t
  rm -rf "$seed_dir" && mkdir -p "$seed_dir"
  while read -r f; do cp "$f" "$seed_dir/${f//\//_}"; done < <(seeds "$t")
  # The office scene itself is too large to mutate quickly: it comes in cuts (and nested past the limits).
  if [[ $t == scene ]]; then python3 fuzz/office_seeds.py assets/scenes/office.json "$seed_dir"; fi
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1
        -dict="fuzz/$t.dict" -artifact_prefix="$crashes/")
  echo "fuzz: $t for ${seconds}s ($(ls "$seed_dir" | wc -l) seeds, $jobs worker(s))" >&2
  if ((jobs > 1)); then
    args+=(-fork="$jobs")
  fi
  if ! "$bin" "${args[@]}" "$corpus" "$seed_dir" >"$out/$t.log" 2>&1; then
    echo "fuzz: $t failed; the input is in $crashes/, the report in $out/$t.log:" >&2
    grep -E -A30 '^==[0-9]+==ERROR|^fuzz: |runtime error|ERROR: libFuzzer' "$out/$t.log" | head -60 >&2 || tail -40 "$out/$t.log" >&2
    status=1
    continue
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$out/$t.log" | tail -2 >&2 || true
done
exit $status
