#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (ctest). SANITIZE=1 builds with ASan+UBSan into build-asan/;
# TSAN=1 builds the engine and its tests with ThreadSanitizer into build-tsan/; THREAD_SAFETY=1 builds
# everything with clang into build-tsa/, the engine's lock annotations checked as errors, and runs the
# engine's tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
if [ "${TSAN:-0}" = 1 ]; then
  # The engine and its tests only, with ThreadSanitizer.
  export BUILD_DIR=build-tsan
  scripts/build.sh -DONDELYS_TSAN=ON
elif [ "${THREAD_SAFETY:-0}" = 1 ]; then
  export BUILD_DIR=build-tsa
  scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DONDELYS_THREAD_SAFETY=ON
  set -- -L '^engine' "$@"
elif [ "${SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR=build-asan
  scripts/build.sh -DONDELYS_SANITIZE=ON
else
  export BUILD_DIR=${BUILD_DIR:-build}
  scripts/build.sh -DONDELYS_TESTS=ON
fi
cd "$BUILD_DIR"
# Most tests wait on real time (sound at its pace, servers, the screen reader), not on a core:
# four run at once; the screen-reader tests, which time Orca, run alone.
ctest --output-on-failure -j 4 --timeout 600 "$@"
