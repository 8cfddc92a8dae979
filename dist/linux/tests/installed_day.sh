#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere and plays a
# scripted working day headless from there (tests/e2e/day_result.txt, checked as the
# e2e tests are). The installed binary names no path of the build machine; without its
# data it names the place it looked, and OFFICE_BOSS_ASSETS points it at data elsewhere.
# Usage: installed_day.sh BUILD_DIR SOURCE_DIR APP_ID "NAME VERSION" check|skip
# (skip: the build paths are not looked for, in a sanitizer build that records them)
set -euo pipefail
build=$1 src=$2 id=$3 version=$4 paths=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed_day: $*"; exit 1; }

cmake --install "$build" --prefix "$work/first" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }
mv "$work/first" "$work/moved"
top=$work/moved
bin=$top/bin/office-boss
for f in bin/office-boss share/office-boss/scenes/office.json share/office-boss/navmesh.cache share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg share/doc/office-boss/copyright \
    share/icons/hicolor/{48x48,64x64,128x128,256x256,512x512}/apps/$id.png; do
  [[ -f $top/$f ]] || fail "$f was not installed"
done
compgen -G "$top/lib*/office-boss/window.so" >/dev/null || compgen -G "$top/lib/*/office-boss/window.so" >/dev/null ||
  fail "the window module was not installed"
# The desktop entry, metainfo and icon agree with each other as installed.
appstreamcli validate-tree --no-net "$top" || fail "the installed tree does not validate"

if [[ $paths == check ]] && strings -a "$bin" | grep -F -e "$src" -e "$build"; then
  fail "the binary names the build machine's paths above"
fi
[[ $("$bin" --version) == "$version" ]] || fail "--version printed '$("$bin" --version)', not '$version'"

python3 "$src/tests/e2e/check.py" "$bin" "$src/tests/e2e/day_result.txt" "$work/data" || fail "the day did not play"
# The mesh installed with the data was made from this very scene: the first launch loaded it,
# so it built none and kept none beside its store.
[[ -f $work/data/settings.db ]] || fail "the day kept no store in $work/data"
[[ ! -e $work/data/navmesh.cache ]] || fail "the installed navigation mesh was not used: the game built its own"

# The data gone: exit 2, naming where it was looked for.
mv "$top/share/office-boss" "$work/data-elsewhere"
set +e
"$bin" --headless </dev/null 2>"$work/stderr.txt"
status=$?
set -e
[[ $status == 2 ]] || fail "without its data the game exited $status, not 2"
grep -qF "$top/share/office-boss" "$work/stderr.txt" || { cat "$work/stderr.txt"; fail "the error names no place searched"; }

# The variable finds it.
reply=$(echo "press playbt" | OFFICE_BOSS_ASSETS="$work/data-elsewhere" "$bin" --headless --data-dir "$work/data2")
[[ $reply == *'"ok":true'* ]] || fail "OFFICE_BOSS_ASSETS: $reply"
echo "installed_day: ok"
