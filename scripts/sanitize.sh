#!/usr/bin/env bash
# Builds the asan preset (Debug with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; any report fails its test) and runs the whole CTest suite
# under it. Arguments go to ctest, e.g. scripts/sanitize.sh -R Store.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/build.sh" asan
cd "$top"
ctest --preset asan "$@"
