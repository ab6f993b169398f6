#!/usr/bin/env bash
# Pictures the sync task editor in the running program under Xvfb: a folder of the
# first demo cloud synced to a Google Drive folder, at step 1, at the settings and
# once the task-created panel shows (the demo service then holds the task).
#   scripts/screenshot-sync.sh [out-dir]   (default build-gallery/sync)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-gallery/sync}")
mkdir -p "$out"
# A sanitizer build reports the system libraries' leaks at exit; pictures are the point here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

for scene in sync-step1 sync-settings sync-created; do
  home=$(mktemp -d)
  if XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data NUBELINK_DEMO_SCENE=$scene \
     bash scripts/screenshot.sh "$out/$scene.png" >"$out/$scene.log" 2>&1; then
    echo "$scene: $out/$scene.png"
  else
    echo "$scene: failed (see $out/$scene.log)" >&2
  fi
  rm -rf "$home"
done
