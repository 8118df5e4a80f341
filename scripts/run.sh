#!/usr/bin/env bash
# Sets up, builds and runs one of the programs:
#   scripts/run.sh [biomorph|radiolar] [OPTION]...
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
program=biomorph
if [ $# -gt 0 ] && { [ "$1" = biomorph ] || [ "$1" = radiolar ]; }; then program="$1"; shift; fi
build="$root/build"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --target "$program" -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run: the build failed" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec "$build/$program/$program" "$@"
