#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running the player needs.
# Safe to run again: with everything installed it only asks dpkg once and starts nothing else.
# With --check it installs nothing and fails when a package still reads as missing, as a package
# that apt-get takes under another name (a virtual one) would on every run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-httpserver-dev qt6-websockets-dev qt6-image-formats-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev
  libmpv-dev ffmpeg
  libssl-dev zlib1g-dev libzxing-dev
  tesseract-ocr
  fonts-material-design-icons-iconfont fonts-dejavu-core fonts-noto-color-emoji
  gnome-keyring dbus dbus-x11 libsecret-tools
  xvfb xauth x11-utils libgl1-mesa-dri libxcb1-dev
)

# One query for all of them: a package is missing unless dpkg lists it as installed.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  echo "install-deps: not listed as installed after the install: ${missing[*]}" >&2
  exit 1
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
