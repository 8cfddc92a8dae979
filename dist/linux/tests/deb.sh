#!/usr/bin/env bash
# Builds the .deb with CPack and checks it with dpkg-deb: its control fields, the
# dependencies dpkg-shlibdeps found for the binary and the ones it opens at run time, the
# files it holds; then extracts it into a throwaway root and runs the game from there.
# Usage: deb.sh BUILD_DIR APP_ID "NAME VERSION"
set -euo pipefail
build=$1 id=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb: $*"; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/office-boss_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "expected one office-boss_*.deb, found: ${debs[*]}"
deb=${debs[0]}

[[ $(dpkg-deb -f "$deb" Package) == office-boss ]] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "${version##* }" ]] || fail "version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libc6 libstdc++6 libsdl2-2.0-0 libbullet libsqlite3-0 libfreetype6 libfontconfig1 libpng16-16 \
    librecast libgl1 libegl1 fonts-ipafont-gothic; do
  [[ $depends == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents.txt"
for f in ./usr/bin/office-boss ./usr/share/office-boss/scenes/office.json ./usr/share/office-boss/navmesh.cache \
    ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/{48x48,64x64,128x128,256x256,512x512}/apps/$id.png ./usr/share/doc/office-boss/copyright; do
  grep -qxF "$f" "$work/contents.txt" || fail "$f is not in the package"
done
# The window module, which the binary opens for a window.
grep -qE '^\./usr/lib/.*office-boss/window\.so$' "$work/contents.txt" || fail "the window module is not in the package"
# Nothing of the build's tests or tools comes along.
if grep -E 'unit_tests|shot-check|benchmarks|include/' "$work/contents.txt"; then fail "the package holds more than the game"; fi

dpkg-deb -x "$deb" "$work/root"
[[ $("$work/root/usr/bin/office-boss" --version) == "$version" ]] || fail "--version from the package: $("$work/root/usr/bin/office-boss" --version)"
reply=$(echo "press playbt" | "$work/root/usr/bin/office-boss" --headless --data-dir "$work/data")
[[ $reply == *'"ok":true'* ]] || fail "the packaged game did not start a day: $reply"
# The stripped binary takes the packaged mesh as made from its own scene.
[[ ! -e $work/data/navmesh.cache ]] || fail "the packaged navigation mesh was not used: the game built its own"
echo "deb: ok ($(basename "$deb"))"
