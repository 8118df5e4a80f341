#!/usr/bin/env bash
# Measures what the page's arithmetic gives: the pictures of pictures.cpp drawn natively
# (80-bit long double) and in WebAssembly with long double (quadruple precision in
# software), with long double rounded to the 80-bit significand at each operation
# (x87), with that but double for the formulas of the elementary functions (page, the
# page's choice), and with double, run by Node; prints the pixels that differ and
# the times. Needs a web build first (scripts/web.sh --build), for the generated font
# source.
#   measure.sh            the golden pictures' squares and 300 random ones
#   measure.sh EDGES      the squares of a file from edge_points.py, by formula
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BIOMORPH_WEB_BUILD:-$root/build-web}"
work="$build/arithmetic"
mkdir -p "$work"
export NODE_PATH=/usr/share/nodejs
sources=(web/arithmetic/pictures.cpp common/plot/plot.cpp common/plot/picture.cpp common/pc/cell_grid.cpp
         common/pc/graphics_screen.cpp common/pc/machine.cpp common/pc/console.cpp common/pc/numbers.cpp
         common/pc/code_page_437.cpp common/pc/utf8.cpp common/pc/key_codes.cpp "$build/cmake/common/font_8x8.cpp")
edges=()
by_choice=()
if [ $# -gt 0 ]; then
  edges=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")")
  by_choice=(--by-choice)
  # Node reads files through its own file system layer.
  node_fs=(-sNODERAWFS)
else
  node_fs=()
fi
cd "$root"
for program in biomorph radiolar; do
  flags=(-std=c++20 -O2 -ffp-contract=off -I common -I . -DPICTURES_PLOTTER_HEADER="\"$program/plotter.h\""
         -DPICTURES_NAMESPACE="$program")
  [ "$program" = biomorph ] && flags+=(-DPICTURES_BIOMORPH)
  c++ "${flags[@]}" "${sources[@]}" "$program/plotter.cpp" -o "$work/$program-native"
  "$work/$program-native" "${edges[@]}" >"$work/$program-native.txt.tmp"
  mv "$work/$program-native.txt.tmp" "$work/$program-native.txt"
  for variant in quad x87 page double; do
    extra=()
    [ "$variant" = x87 ] && extra=(-DBIOMORPH_X87_IN_SOFTWARE)
    [ "$variant" = page ] && extra=(-DBIOMORPH_X87_IN_SOFTWARE -DBIOMORPH_FUNCTIONS_IN_DOUBLE)
    [ "$variant" = double ] && extra=(-DBIOMORPH_EXTENDED_IS_DOUBLE)
    em++ "${flags[@]}" "${extra[@]}" "${sources[@]}" "$program/plotter.cpp" -sENVIRONMENT=node \
      -sWASM_ASYNC_COMPILATION=0 "${node_fs[@]}" -o "$work/$program-$variant.js"
    node "$work/$program-$variant.js" "${edges[@]}" >"$work/$program-$variant.txt.tmp"
    mv "$work/$program-$variant.txt.tmp" "$work/$program-$variant.txt"
    echo "$program, WebAssembly with $variant:"
    python3 "$root/web/arithmetic/compare.py" "$work/$program-native.txt" "$work/$program-$variant.txt" "${by_choice[@]}"
  done
done
