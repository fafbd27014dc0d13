#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Ondelys need. Safe to run again.
set -euo pipefail
packages=(
  build-essential clang cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n qt6-qpa-plugins
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsdl2-dev libpulse-dev libpipewire-0.3-dev libtagc0-dev libsqlite3-dev libcurl4-openssl-dev
  googletest libgtest-dev libbenchmark-dev
  ffmpeg sqlite3 xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber orca openbox xclip icecast2 playerctl
  librsvg2-bin dpkg-dev desktop-file-utils appstream lintian
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
