#!/usr/bin/env bash
# Installs what is missing, builds the Debian package from debian/ with dpkg-buildpackage (the
# build-time tests left out: DEB_BUILD_OPTIONS=nocheck unless given) and leaves it as
# build/ondelys_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck}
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
