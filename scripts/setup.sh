#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Run as root,
# or as a user who may use sudo. Packages already installed are left alone.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  libspng-dev zlib1g-dev     # PNG pictures
  console-setup-linux        # the public-domain console fonts the 8 x 8 font is made from
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev               # the command line
  libhwy-dev libsleef-dev    # --render's fast arithmetic: vectors, and sin, cos, sinh, cosh, exp on them
  clang libclang-rt-14-dev   # the fuzz targets (libFuzzer), built in a tree of their own
  # displays
  libsdl2-dev                # the window display
  # end-to-end tests of the displays
  tmux xvfb xterm xdotool x11-apps imagemagick
  kitty konsole mlterm python3-numpy  # the other emulators the sessions run in; comparing their screenshots
  libx11-dev python3         # the window session test: its close-the-window tool and its script
  # packaging and the tests of the installed programs
  dpkg-dev lintian           # cpack's dependencies of the .deb (dpkg-shlibdeps), and its check
  man-db bash-completion desktop-file-utils  # manual pages, completion and desktop entries as installed
  # the web page: its build and its tests in a real browser
  emscripten bzip2           # bzip2: zlib's source archive, unpacked by scripts/web.sh
  chromium chromium-driver python3-selenium
)

missing=()
for package in "${packages[@]}"; do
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
