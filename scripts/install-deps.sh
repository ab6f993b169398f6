#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Non-interactive and idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-websockets-dev
  libqt6svg6 libqt6websockets6 qt6-qpa-plugins libgl-dev
  libssl-dev libcurl4-openssl-dev libsqlite3-dev libminizip-dev zlib1g-dev libicu-dev
  libplist-dev libplist++-dev libspdlog-dev libfmt-dev libsecret-1-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  python3 curl unzip xauth xvfb xdotool fonts-dejavu-core
  fonts-texgyre fonts-noto-core fonts-noto-cjk
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
