#!/usr/bin/env bash
# Installs what is missing, builds and starts the player.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
# A first build leaves the tests out (they need scripts/test.sh's packages); a build folder made
# before keeps its own choice.
if [ -e "${BUILD_DIR:-build}/CMakeCache.txt" ]; then scripts/build.sh; else scripts/build.sh -DONDELYS_TESTS=OFF; fi
exec "${BUILD_DIR:-build}/ondelys"
