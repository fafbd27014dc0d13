#!/usr/bin/env bash
# Installs the Debian 12 packages that Ondelys needs, as root or through sudo. Safe to run again.
#   scripts/deps.sh [run|test|package]
# run (the default): what building and running the player need; test: those and what the tests
# need; package: those of run and what building its Debian package needs.
set -euo pipefail

# Building and running the player.
run_packages=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-translations-l10n
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsdl2-dev libpulse-dev libpipewire-0.3-dev libtag1-dev libsqlite3-dev libcurl4-openssl-dev libebur128-dev
  librsvg2-bin
)

# The tests: their frameworks, the fixtures' makers, and the peers they run against.
test_packages=(
  clang qt6-qpa-plugins
  googletest libgtest-dev libbenchmark-dev
  ffmpeg sqlite3 xvfb xauth x11-xserver-utils dbus dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber orca openbox xclip icecast2 playerctl systemd
  dpkg-dev debhelper desktop-file-utils appstream lintian
)

# The Debian package (scripts/package.sh).
package_packages=(
  dpkg-dev debhelper
)

set_name=${1:-run}
case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  *) echo "usage: $0 [run|test|package]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
