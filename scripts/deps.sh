#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need, when any is missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5webkit5-dev qtmultimedia5-dev
  libqt5sql5-sqlite libqt5opengl5-dev
  libtinyxml-dev libssl-dev openssl python3-aiosmtpd libopencore-amrnb-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  portaudio19-dev xvfb xauth libxcb1-dev fonts-dejavu-core fonts-wqy-microhei
  libglib2.0-dev libqt5x11extras5-dev libxtst-dev libfreetype-dev libfontconfig-dev
  libjs-leaflet
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
