#!/usr/bin/env bash
# Sets up, builds and runs one of the programs:
#   scripts/run.sh [biomorph|radiolar] [OPTION]...
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
program=biomorph
if [ $# -gt 0 ] && { [ "$1" = biomorph ] || [ "$1" = radiolar ]; }; then program="$1"; shift; fi
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBIOMORPH_TESTS=OFF -DBIOMORPH_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "$program" -j "$(nproc)" >/dev/null
exec "$build/$program/$program" "$@"
