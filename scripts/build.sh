#!/usr/bin/env bash
# Configures (once) and builds the given preset (default: default).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-default}
"$top/scripts/ensure-packages.sh"
# The browser build's libraries (and emscripten's settings) come from a cache of their own.
[[ "$preset" == web ]] && eval "$("$top/scripts/web-deps.sh")"
cd "$top"
dir=build
[[ "$preset" == default ]] || dir="build-$preset"
[[ -f "$dir/CMakeCache.txt" ]] || cmake --preset "$preset" >&2
cmake --build --preset "$preset" -j "$(nproc)" >&2
