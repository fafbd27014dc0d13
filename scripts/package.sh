#!/usr/bin/env bash
# Installs what is missing, builds Ondelys and makes its Debian package build/ondelys_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
build=${BUILD_DIR:-build}
cd "$build"
cpack -G DEB
