#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and UBSan) in a build
# tree of their own, and runs each over its seed corpus in fuzz/corpus/TARGET for a
# bounded number of runs, so that a run always takes about the same time. New inputs
# found go to a scratch folder, not into the tree; the seed corpus is only read.
#
# Usage: scripts/fuzz.sh [--runs N] [--build-dir DIR] [--build-only|--run-only] [TARGET...] [-- LIBFUZZER_OPTION...]
#   --runs N         runs per target (default 2000; -1 runs until stopped or a fault)
#   --build-dir DIR  the clang build tree (default build-fuzz)
#   --build-only     build the targets, run nothing (scripts/test.sh builds them so)
#   --run-only       run the targets already built in DIR (the tests run them so)
#   TARGET           only these targets (default all)
# Exit status 77 when clang is not installed, or with --run-only when a target is not built.
# The build's jobs: BIOMORPH_JOBS, else one a core up to 8.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=2000
build="$root/build-fuzz"
do_build=1
do_run=1
targets=()
options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --build-only) do_run=0; shift ;;
    --run-only) do_build=0; shift ;;
    --) shift; options=("$@"); break ;;
    *) targets+=("$1"); shift ;;
  esac
done
all=(fuzz_key_script fuzz_key_decoder fuzz_terminal_answers fuzz_numbers fuzz_line_input fuzz_headless_session)
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

if [ "$do_build" = 1 ]; then
  if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is not installed (scripts/setup.sh fuzz installs it)"
    exit 77
  fi
  jobs="${BIOMORPH_JOBS:-$(nproc)}"
  [ "$jobs" -gt 8 ] && jobs=8
  cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DBIOMORPH_SANITIZE=ON -DBIOMORPH_FUZZ=ON \
    -DBIOMORPH_TESTS=OFF -DBIOMORPH_BENCHMARKS=OFF -DBIOMORPH_WINDOW=OFF >/dev/null
  if ! cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1; then
    cat "$build/fuzz-build.log"
    exit 1
  fi
fi
[ "$do_run" = 1 ] || exit 0
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$target" ]; then
    echo "fuzz: $build/fuzz/$target is not built (scripts/fuzz.sh --build-only --build-dir $build builds it)"
    exit 77
  fi
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for target in "${targets[@]}"; do
  limits=(-max_len=4096 -timeout=10)
  [ "$target" = fuzz_headless_session ] && limits=(-max_len=1024 -timeout=30)
  mkdir -p "$scratch/$target"
  echo "== $target: $runs runs"
  # -seed fixes the run, so the test is the same every time; the scratch folder comes
  # first, so that it, not the corpus in the tree, takes the new inputs.
  (cd "$scratch" && "$build/fuzz/$target" -runs="$runs" -seed=1 "${limits[@]}" "${options[@]}" \
    "$scratch/$target" "$root/fuzz/corpus/$target")
done
