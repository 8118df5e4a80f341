#!/usr/bin/env bash
# Sets up, builds and runs one of the programs:
#   scripts/run.sh [biomorph|radiolar] [OPTION]...
# Both programs are built, into build/biomorph/biomorph and build/radiolar/radiolar. The
# first build says so and shows its progress; later builds are quiet unless they fail.
# The build's jobs follow CMAKE_BUILD_PARALLEL_LEVEL when it is set, else one a core.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" run   # only what building and running needs
program=biomorph
if [ $# -gt 0 ] && { [ "$1" = biomorph ] || [ "$1" = radiolar ]; }; then program="$1"; shift; fi
build="$root/build"

jobs=()
[ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || jobs=(-j "$(nproc)")

first_build=false
[ -x "$build/biomorph/biomorph" ] && [ -x "$build/radiolar/radiolar" ] || first_build=true

# The build's progress lines ("[ 42%] Building ..." or Ninja's "[12/80] ..."): on a
# terminal rewritten in place on one line, elsewhere one a line.
show_progress() {
  local line on_terminal=false width=80
  if [ -t 2 ]; then
    on_terminal=true
    width="$(tput cols 2>/dev/null || echo 80)"
  fi
  while IFS= read -r line; do
    [[ "$line" =~ ^\[\ *[0-9]+(%|/[0-9]+)\] ]] || continue
    if $on_terminal; then
      printf '\r\033[K%s' "${line:0:$((width - 1))}" >&2
    else
      printf '%s\n' "$line" >&2
    fi
  done
  if $on_terminal; then printf '\r\033[K' >&2; fi
}

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Once configured, the build reconfigures itself when a CMakeLists.txt changes.
configure() {
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DBIOMORPH_TESTS=OFF -DBIOMORPH_BENCHMARKS=OFF >"$log" 2>&1
}
build_programs() {
  configure &&
    cmake --build "$build" --target programs "${jobs[@]}" 2>&1 | tee -a "$log" | if $first_build; then show_progress; else cat >/dev/null; fi
}
if $first_build; then
  echo "run: building biomorph and radiolar in $build (the first build takes a minute or two)" >&2
fi
if ! build_programs; then
  cat "$log" >&2
  echo "run: the build failed" >&2
  exit 1
fi
if $first_build; then echo "run: built; starting $program" >&2; fi
rm -f "$log"
trap - EXIT
exec "$build/$program/$program" "$@"
