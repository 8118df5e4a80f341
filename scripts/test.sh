#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build, then once more with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" test
jobs="${BIOMORPH_JOBS:-$(nproc)}"   # BIOMORPH_JOBS: fewer jobs on a shared machine
for variant in normal sanitize; do
  build="$root/build-test-$variant"
  sanitize=OFF
  [ "$variant" = sanitize ] && sanitize=ON
  echo "== $variant build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIOMORPH_SANITIZE=$sanitize -DBIOMORPH_WERROR=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
done
