#!/usr/bin/env bash
# Sets up, builds and runs every test: first the builds that the tests use but do not
# make (the fuzz targets with clang, the web page with Emscripten), then the project
# once in a normal build and once more with AddressSanitizer and
# UndefinedBehaviorSanitizer, each with all its tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" test
jobs="${BIOMORPH_JOBS:-$(nproc)}"   # BIOMORPH_JOBS: fewer jobs on a shared machine
export BIOMORPH_JOBS="$jobs"

# A build that cannot be had here (status 77: no clang, no Emscripten) leaves its tests
# skipped; a build that fails fails the run.
fuzz_build="$root/build-test-fuzz"
web_build="$root/build-test-web"
echo "== fuzz build"
status=0
bash "$root/scripts/fuzz.sh" --build-only --build-dir "$fuzz_build" || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"
echo "== web build"
status=0
BIOMORPH_WEB_BUILD="$web_build" bash "$root/scripts/web.sh" --build || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"

for variant in normal sanitize; do
  build="$root/build-test-$variant"
  sanitize=OFF
  [ "$variant" = sanitize ] && sanitize=ON
  echo "== $variant build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIOMORPH_SANITIZE=$sanitize -DBIOMORPH_WERROR=ON \
    -DBIOMORPH_TEST_FUZZ_BUILD="$fuzz_build" -DBIOMORPH_TEST_WEB_SITE="$web_build/site" >/dev/null
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
done
