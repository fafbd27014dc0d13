#!/usr/bin/env bash
# Installs what is missing, builds and starts the player.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
scripts/build.sh -DONDELYS_TESTS=OFF
exec build/ondelys
