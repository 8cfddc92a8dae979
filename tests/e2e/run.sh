#!/usr/bin/env bash
# Runs one driver script headless on a fresh data directory and checks its transcript
# (header lines and assertions are described in check.py and docs/driver.md).
set -euo pipefail
bin=$1 script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
python3 "$(dirname "$0")/check.py" "$bin" "$script" "$data"
