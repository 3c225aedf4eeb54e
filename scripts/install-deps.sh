#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libtiff-dev libtiff-tools netpbm imagemagick
  libcairo2-dev libcups2-dev cups-daemon cups-client poppler-utils fonts-dejavu-core
  clang libclang-rt-14-dev desktop-file-utils shared-mime-info appstream man-db librsvg2-bin python3 python3-xdg
  xvfb xauth xdotool x11-utils dbus-daemon systemd
  lintian file debootstrap
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
