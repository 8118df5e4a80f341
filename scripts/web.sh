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
# the native libraries, so that a saved picture has the same bytes.
mkdir -p "$build"
sources="$(bash "$root/scripts/debian_sources.sh" zlib libspng)"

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
