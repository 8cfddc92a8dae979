#!/usr/bin/env bash
# Builds the libraries of the browser build for WebAssembly, from Debian's source packages of the very
# versions the native build links, into a cache outside the clone; prints the environment lines
# (EM_CONFIG, OB_WEB_PREFIX, NODE_PATH) to source. Built once per key (versions + this script) and reused.
#
# Sources come through a private apt configuration made at run time from the machine's own package
# sources (as deb-src), with its own lists and cache, so the system's apt state is left untouched.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/ensure-packages.sh" "$here/packages-web.txt"

# The native build's -dev packages whose libraries the browser build needs; each is built from its source
# package at the version installed. (libpng stays out: the page encodes screenshots through its canvas,
# and FreeType is built without compressed fonts, so zlib stays out too.)
devs=(libsdl2-dev libbullet-dev librecast-dev libfreetype-dev libsqlite3-dev)
declare -A src ver
for d in "${devs[@]}"; do
  line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$d")
  src[$d]=${line% *}
  ver[$d]=${line#* }
done

cache=${XDG_CACHE_HOME:-$HOME/.cache}/office-boss/web-deps
emver=$(dpkg-query -W -f='${Version}' emscripten)
key=$({ for d in "${devs[@]}"; do echo "${src[$d]}=${ver[$d]}"; done; echo "emscripten=$emver"; cat "$0"; } |
      sha256sum | cut -c1-16)
prefix=$cache/$key
jobs=${OB_JOBS:-$(nproc)}

# Emscripten's own system libraries are built on first use into a cache of ours: Debian's configuration
# freezes the system one.
emcfg=$cache/emscripten-$emver.cfg
mkdir -p "$cache/emcache-$emver"
{ grep -v '^FROZEN_CACHE' /usr/share/emscripten/.emscripten; echo "CACHE = '$cache/emcache-$emver'"; } > "$emcfg.tmp"
mv "$emcfg.tmp" "$emcfg"
export EM_CONFIG=$emcfg
# emscripten's JavaScript tools load Debian's node modules (acorn) from here.
export NODE_PATH=/usr/share/nodejs

emit() {
  echo "export EM_CONFIG='$emcfg'"
  echo "export NODE_PATH='$NODE_PATH'"
  echo "export OB_WEB_PREFIX='$prefix'"
}
if [[ -f "$prefix/.complete" ]]; then emit; exit 0; fi

echo "web-deps: building the wasm libraries into $prefix (once)" >&2
work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"

# --- sources through a private apt configuration ---
apt=$cache/apt
rm -rf "$apt/sources.list.d" && mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/archives/partial" "$apt/state"
: > "$apt/sources.list"
shopt -s nullglob
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources.list.d/$(basename "$f")"
done
shopt -u nullglob
aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
         -o "Dir::State=$apt/state" -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=/var/lib/dpkg/status"
         -o "Dir::Cache=$apt" -o "Dir::Cache::archives=$apt/archives" -o "APT::Sandbox::User=$(id -un)")
apt-get "${aptopts[@]}" -qq update >&2
missing=()
for d in "${devs[@]}"; do
  (cd "$work" && apt-get "${aptopts[@]}" -qq source "${src[$d]}=${ver[$d]}" >&2) || missing+=("${src[$d]}=${ver[$d]}")
done
if ((${#missing[@]})); then
  echo "web-deps: the machine's package sources do not serve the source of: ${missing[*]}" >&2
  echo "web-deps: the browser build needs each of them at the version the native build links" >&2
  exit 1
fi
srcdir() {  # the unpacked tree of a source package
  local d
  for d in "$work/$1"-*/; do [[ -d $d ]] && { echo "${d%/}"; return; }; done
  echo "web-deps: no unpacked source of $1" >&2; exit 1
}

flags="-O2"
cm() {  # configure, build and install one CMake project for wasm
  local dir=$1; shift
  emcmake cmake -S "$dir" -B "$dir/build-wasm" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_POLICY_DEFAULT_CMP0077=NEW "$@" >&2
  cmake --build "$dir/build-wasm" -j "$jobs" >&2
  cmake --install "$dir/build-wasm" >&2
}

cm "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

cm "$(srcdir bullet)" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
  -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
  -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF

cm "$(srcdir recastnavigation)" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
  -DRECASTNAVIGATION_EXAMPLES=OFF

cm "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF

# SQLite: Debian ships the canonical tree; its configure makes the amalgamation with tools built for the
# host (gcc) and the host's tclsh.
s=$(srcdir sqlite3)
mkdir -p "$s/build-wasm"
(cd "$s/build-wasm" && CFLAGS="$flags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0" \
   BUILD_CC=gcc emconfigure ../configure --build="$(gcc -dumpmachine)" --host=wasm32-unknown-emscripten \
     --disable-shared --enable-static --disable-tcl --disable-readline --disable-load-extension \
     --disable-threadsafe --prefix="$prefix" >&2 &&
   gcc -O2 -o lemon ../tool/lemon.c && cp ../tool/lempar.c . &&  # Debian's makefile builds it for the target
   emmake make -j "$jobs" sqlite3.c >&2 &&
   emcc $flags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -c sqlite3.c -o sqlite3.o >&2 &&
   emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$prefix/include/")

# nlohmann-json is header-only: the native package's headers and CMake files are the ones to use.
cp -r /usr/include/nlohmann "$prefix/include/"
mkdir -p "$prefix/share/cmake" && cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

{ for d in "${devs[@]}"; do echo "${src[$d]} ${ver[$d]}"; done; echo "emscripten $emver"; } > "$prefix/.complete"
rm -rf "$work"
emit
