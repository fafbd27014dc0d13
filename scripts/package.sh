#!/usr/bin/env bash
# Installs what is missing, builds the Debian package from debian/ with dpkg-buildpackage and
# leaves it as build/ondelys_VERSION_ARCH.deb. The build-time tests are left out
# (DEB_BUILD_OPTIONS=nocheck) unless DEB_BUILD_OPTIONS is given: `DEB_BUILD_OPTIONS=
# scripts/package.sh` runs them, as a Debian build machine does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck}
profiles=()
case " $DEB_BUILD_OPTIONS " in
  *" nocheck "*) export DEB_BUILD_PROFILES=nocheck; profiles=(-P nocheck) ;;
esac
# The build dependencies, as debian/control lists them (those of the tests only when they run).
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq -o DPkg::Lock::Timeout=600 "${profiles[@]}" ./ >/dev/null
# dpkg-buildpackage writes its results beside the source folder: it works on a copy of the
# tracked files in build/package/, so the source folder keeps nothing of it.
work=build/package
rm -rf "$work"
mkdir -p "$work/ondelys"
git ls-files -co --exclude-standard -z 2>/dev/null | tar --null -T - -cf - | tar -C "$work/ondelys" -xf - ||
  tar --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$work/ondelys" -xf -
(cd "$work/ondelys" && dpkg-buildpackage -us -uc -b)
cp "$work"/ondelys_*.deb build/
ls build/ondelys_*.deb
