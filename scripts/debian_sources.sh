#!/usr/bin/env bash
# Fetches the source releases of Debian source packages and unpacks each into
# FOLDER/NAME (the upstream release, as the package builds it), then prints FOLDER. A
# package already there is left alone, so that every build folder of every checkout
# shares one fetch. FOLDER is $BIOMORPH_DEBIAN_SOURCES, by default
# ~/.cache/biomorph/debian-sources (under $XDG_CACHE_HOME when it is set). apt fetches them with its own signature and checksum checks,
# from the same Debian mirror as the system's own packages, through a private source
# list that leaves the system's apt configuration alone. Several runs may share a
# FOLDER at once: each unpacks into a folder of its own and moves it into place.
#
# Usage: scripts/debian_sources.sh NAME...   (e.g. zlib libspng)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: debian_sources.sh NAME..." >&2; exit 2; }
cache="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}"
folder="${BIOMORPH_DEBIAN_SOURCES:-$cache/biomorph/debian-sources}"
wanted=()
for name in "$@"; do
  [ -d "$folder/$name" ] || wanted+=("$name")
done
if [ ${#wanted[@]} -eq 0 ]; then
  echo "$folder"
  exit 0
fi

mkdir -p "$folder"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
mirror="$(grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | awk '{print $2}' | head -n 1)"
[ -n "$mirror" ] || mirror="$(grep -h -E '^deb ' /etc/apt/sources.list 2>/dev/null | grep -v security | awk '{print $2}' | head -n 1)"
if [ -z "$mirror" ]; then
  echo "debian_sources: no Debian mirror found in the apt configuration" >&2
  exit 1
fi
work="$(mktemp -d "$folder/.fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
apt="$work/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$work/download"
echo "deb-src $mirror $suite main" >"$apt/sources.list"
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
echo "debian_sources: fetching ${wanted[*]}" >&2
apt-get "${options[@]}" -qq update >&2
(cd "$work/download" && apt-get "${options[@]}" -qq source --download-only "${wanted[@]}" >/dev/null)
for name in "${wanted[@]}"; do
  archive="$(ls "$work/download"/${name}_*.orig.tar.* | head -n 1)"
  mkdir -p "$work/$name"
  tar -xf "$archive" -C "$work/$name" --strip-components=1
  # Another run may have put it there meanwhile; either copy is the same release.
  mv -T "$work/$name" "$folder/$name" 2>/dev/null || [ -d "$folder/$name" ]
done
echo "$folder"
