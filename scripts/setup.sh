#!/usr/bin/env bash
# Installs the Debian packages that a profile needs. Run as root, or as a user who may
# use sudo. Packages already installed are left alone.
#
# Usage: scripts/setup.sh [PROFILE]...   (default: test)
#   run    building and running the programs, the window display included (scripts/run.sh)
#   web    building the web page (scripts/web.sh)
#   fuzz   building and running the fuzz targets (scripts/fuzz.sh)
#   test   everything the tests need: run, web and fuzz, and the tests' own tools (scripts/test.sh)
#
# To add a package, add it to the list of the profile that needs it, with why.
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  libspng-dev zlib1g-dev     # PNG pictures (libspng's source, compiled in, from apt-get source)
  console-setup-linux        # the public-domain console fonts the 8 x 8 font is made from
  libcli11-dev               # the command line
  libhwy-dev libsleef-dev    # --render's fast arithmetic: vectors, and sin, cos, sinh, cosh, exp on them (SLEEF loaded when needed)
  libsdl2-dev                # the window display
  libx11-dev                 # the window display's handler for a lost X server
  nettle-dev                 # SHA-256 for --fingerprint and films (loaded when needed)
  libvips-dev                # --join into BigTIFF and Deep Zoom posters (the poster module)
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev  # films: video files (H.264, VP9, FFV1), SHA-256
)
web_packages=(
  build-essential cmake zlib1g-dev console-setup-linux  # the build-time font converter, built natively
  emscripten bzip2           # bzip2: zlib's source archive, unpacked by scripts/web.sh
)
fuzz_packages=(
  "${run_packages[@]}"
  clang libclang-rt-14-dev   # the fuzz targets (libFuzzer), built in a tree of their own
)
test_packages=(
  "${run_packages[@]}" "${web_packages[@]}" "${fuzz_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  libdeflate-dev             # the PNG encoder benchmark: libdeflate against zlib
  # end-to-end tests of the displays
  tmux xvfb xterm xdotool x11-apps imagemagick
  kitty konsole mlterm python3-numpy  # the other emulators the sessions run in; comparing their screenshots
  python3                    # the test scripts (standard library only, but for numpy in the emulator test)
  pngcheck                   # the --render tests: every file passes it
  ffmpeg                     # the films' tests: ffprobe and ffmpeg read the videos back
  # packaging and the tests of the installed programs
  dpkg-dev lintian           # cpack's dependencies of the .deb (dpkg-shlibdeps), and its check
  man-db bash-completion desktop-file-utils  # manual pages, completion and desktop entries as installed
  fuse3 fusefat exfat-fuse exfatprogs dosfstools  # files written on filesystems without hard links (FAT, exFAT)
  # posters: the joined BigTIFF read back, and a real Slurm cluster in network namespaces
  libvips-tools slurm-wlm munge iproute2
  # the web page's tests in a real browser
  chromium chromium-driver python3-selenium
)

profiles=("$@")
[ ${#profiles[@]} -gt 0 ] || profiles=(test)
wanted=()
for profile in "${profiles[@]}"; do
  case "$profile" in
    run) wanted+=("${run_packages[@]}") ;;
    web) wanted+=("${web_packages[@]}") ;;
    fuzz) wanted+=("${fuzz_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    *) echo "setup: unknown profile '$profile' (run, web, fuzz or test)" >&2; exit 2 ;;
  esac
done

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
