#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running the player needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-httpserver-dev libqt6websockets6-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  libmpv-dev ffmpeg
  libssl-dev zlib1g-dev libzxing-dev
  tesseract-ocr
  fonts-material-design-icons-iconfont fonts-dejavu-core
  gnome-keyring dbus dbus-x11 libsecret-tools
  xvfb xauth x11-utils libgl1-mesa-dri
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
