#!/usr/bin/env bash
# Runs one driver script headless on a fresh data directory and checks its transcript.
# A line "#> TEXT" after a command asserts that the command's reply contains TEXT.
set -euo pipefail
bin=$1 script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
exec python3 "$(dirname "$0")/check.py" "$bin" "$script" "$data"
