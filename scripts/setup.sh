#!/usr/bin/env bash
# Installs the Debian packages the game needs, when any is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config clang ccache mold
          libsdl2-dev libcurl4-openssl-dev libssl-dev libmpg123-dev libmp3lame-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libjpeg62-turbo-dev
          libfreetype-dev fonts-dejavu-core libpng-dev libsamplerate0-dev
          xvfb xauth xdotool imagemagick iproute2
          # The benchmarks' peer of the mixer and of a clip's load and first play;
          # the game never uses it.
          libsdl2-mixer-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
