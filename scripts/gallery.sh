#!/usr/bin/env bash
# Builds the gallery and renders every built control, in each of its states,
# offscreen into build-gallery/*.png with the bundled fonts (one sheet per family).
#   BUILD_DIR   build folder to use (default: build; configured when missing)
#   SCALE       device pixel ratio of the pictures (default: 2)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=${OUT:-build-gallery}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target nubelink_gallery
rm -rf "$OUT"
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=${SCALE:-2} "$BUILD_DIR/gallery/nubelink_gallery" "$OUT"
