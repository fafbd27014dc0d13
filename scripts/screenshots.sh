#!/usr/bin/env bash
# Takes the README's pictures of the main window again, under a private desktop:
# docs/screenshots/main-100.png, main-200.png (QT_SCALE_FACTOR=2), main-contrast.png and main-contrast-reverse.png.
# Usage: BUILD_DIR=build scripts/screenshots.sh   (after scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
shot="$root/${BUILD_DIR:-build}/tests/screenshots/main_window_shot"
out="$root/docs/screenshots"
mkdir -p "$out"
session="$root/scripts/test-env/desktop-session.sh"
"$session" "$shot" "$out/main-100.png"
QT_SCALE_FACTOR=2 "$session" "$shot" "$out/main-200.png"
"$session" "$shot" "$out/main-contrast.png" contrast
"$session" "$shot" "$out/main-contrast-reverse.png" reverse
echo "saved in $out"
