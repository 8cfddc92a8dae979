#!/usr/bin/env bash
# Configures (once, and again after a change of the presets) and builds the given preset (default: default).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-default}
"$top/scripts/ensure-packages.sh"
# The browser build's libraries (and emscripten's settings) come from a cache of their own.
[[ "$preset" == web ]] && eval "$("$top/scripts/web-deps.sh")"
cd "$top"
dir=build
[[ "$preset" == default ]] || dir="build-$preset"
# Configured again when the presets changed since, so that their settings (the
# optimisation level, say) reach a build directory made before.
if [[ ! -f "$dir/CMakeCache.txt" ]] || ! cmp -s CMakePresets.json "$dir/presets-configured.json"; then
  cmake --preset "$preset" >&2
  cp CMakePresets.json "$dir/presets-configured.json"
fi
cmake --build --preset "$preset" -j "$(nproc)" >&2
