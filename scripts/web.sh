#!/usr/bin/env bash
# Sets up, builds both programs for the web into build-web/ and serves the page:
#   scripts/web.sh            build, then serve http://127.0.0.1:8000/ until Ctrl-C
#   scripts/web.sh --build    build only (scripts/test.sh builds the page so for the tests)
# BIOMORPH_WEB_BUILD: the build folder (default build-web); BIOMORPH_JOBS: the build's jobs.
# build-web/site/ is then a folder of static files that any web server can serve.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BIOMORPH_WEB_BUILD:-$root/build-web}"
serve=1
[ "${1:-}" = --build ] && serve=0

bash "$root/scripts/setup.sh" web || true
if ! command -v emcc >/dev/null; then
  echo "web: emscripten is not installed and cannot be installed here" >&2
  exit 77
fi
# Debian's emcc finds its JavaScript helpers (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

# zlib and libspng are compiled to WebAssembly from the same Debian source releases as
# the native libraries, so that a saved picture has the same bytes. apt fetches them
# with its own signature and checksum checks, through a private source list that
# leaves the system's apt configuration alone.
sources="$build/sources"
fetch_sources() {
  local apt="$build/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$sources"
  # The sources come from the same Debian mirror as the system's own packages.
  local suite mirror
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  mirror="$(grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | awk '{print $2}' | head -n 1)"
  [ -n "$mirror" ] || mirror="$(grep -h -E '^deb ' /etc/apt/sources.list 2>/dev/null | grep -v security | awk '{print $2}' | head -n 1)"
  if [ -z "$mirror" ]; then
    echo "web: no Debian mirror found in the apt configuration" >&2
    exit 1
  fi
  echo "deb-src $mirror $suite main" >"$apt/sources.list"
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${options[@]}" -qq update
  local download
  download="$(mktemp -d "$build/download.XXXXXX")"
  (cd "$download" && apt-get "${options[@]}" -qq source --download-only zlib libspng >/dev/null)
  local name
  for name in zlib libspng; do
    local archive
    archive="$(ls "$download"/${name}_*.orig.tar.* | head -n 1)"
    rm -rf "$sources/$name.new"
    mkdir -p "$sources/$name.new"
    tar -xf "$archive" -C "$sources/$name.new" --strip-components=1
    rm -rf "$sources/$name"
    mv "$sources/$name.new" "$sources/$name"
  done
  rm -rf "$download"
}
mkdir -p "$build"
if [ ! -f "$sources/zlib/deflate.c" ] || [ ! -f "$sources/libspng/spng/spng.c" ]; then
  echo "web: fetching the zlib and libspng sources" >&2
  fetch_sources
fi

# The font converter runs at build time, so it is built for this machine.
host="$build/host"
mkdir -p "$host"
if [ ! -x "$host/psf_to_cpp" ] || [ "$root/tools/font/psf_to_cpp.cpp" -nt "$host/psf_to_cpp" ] ||
   [ "$root/common/pc/code_page_437.cpp" -nt "$host/psf_to_cpp" ]; then
  c++ -std=c++20 -O2 -I "$root/common" "$root/tools/font/psf_to_cpp.cpp" "$root/common/pc/code_page_437.cpp" \
    -lz -o "$host/psf_to_cpp.new"
  mv "$host/psf_to_cpp.new" "$host/psf_to_cpp"
fi

emcmake cmake -S "$root" -B "$build/cmake" -DCMAKE_BUILD_TYPE=Release -DBIOMORPH_WERROR=ON \
  -DBIOMORPH_WEB_SOURCES="$sources" -DBIOMORPH_HOST_PSF_TO_CPP="$host/psf_to_cpp" \
  -DBIOMORPH_WEB_SITE="$build/site" >/dev/null
jobs="${BIOMORPH_JOBS:-$(nproc)}"; [ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build/cmake" -j "$jobs"
echo "web: the page is in $build/site"

if [ "$serve" = 1 ]; then
  echo "web: serving http://127.0.0.1:8000/ (Ctrl-C stops)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$build/site"
fi
