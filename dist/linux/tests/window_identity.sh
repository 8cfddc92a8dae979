#!/usr/bin/env bash
# The real window under a virtual X server has the class the desktop entry's
# StartupWMClass names (so the desktop ties the window to its launcher) and carries
# the game's icon, 128 px square.
# Usage: window_identity.sh OFFICE_BOSS DESKTOP_ENTRY
set -euo pipefail
bin=$1 entry=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in xvfb-run xdotool xprop; do
  command -v $tool >/dev/null || { echo "window_identity: $tool is missing (Debian packages xvfb, xdotool, x11-utils)"; exit 1; }
done
class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ -n $class ]] || { echo "window_identity: $entry has no StartupWMClass"; exit 1; }

cat >"$work/look.sh" <<'LOOK'
#!/usr/bin/env bash
set -euo pipefail
bin=$1 work=$2 class=$3
"$bin" --data-dir "$work/data" --screen 640x360 >"$work/game.log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null; wait $game 2>/dev/null || true' EXIT
wid=$(timeout 60 xdotool search --sync --classname "^$class\$" | head -1)
[[ -n $wid ]] || { echo "no window of class $class"; cat "$work/game.log"; exit 1; }
xprop -id "$wid" WM_CLASS
# The icon is set just after the window maps: on a loaded machine it can come late.
for _ in $(seq 600); do
  xprop -id "$wid" -notype 32c _NET_WM_ICON >"$work/icon.txt"
  grep -q '^_NET_WM_ICON = ' "$work/icon.txt" && break
  sleep 0.1
done
LOOK
chmod +x "$work/look.sh"
SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 timeout 120 xvfb-run -a -s "-screen 0 1280x720x24" \
  "$work/look.sh" "$bin" "$work" "$class" >"$work/props.txt" 2>&1 || { cat "$work/props.txt"; exit 1; }
grep -qxF "WM_CLASS(STRING) = \"$class\", \"$class\"" "$work/props.txt" ||
  { echo "window_identity: the window's class is not $class:"; cat "$work/props.txt"; exit 1; }
# Width, height, then 128 x 128 ARGB pixels, not all of them clear.
pixels=$(sed 's/^_NET_WM_ICON = //' "$work/icon.txt" | tr -d ' ' | tr ',' '\n')
[[ $(head -2 <<<"$pixels" | tr '\n' ' ') == "128 128 " && $(wc -l <<<"$pixels") == $((2 + 128 * 128)) ]] &&
  grep -qv '^0$' <<<"$(tail -n +3 <<<"$pixels")" ||
  { echo "window_identity: the window has no 128 px icon:"; head -c 300 "$work/icon.txt"; exit 1; }
echo "window_identity: ok ($class)"
